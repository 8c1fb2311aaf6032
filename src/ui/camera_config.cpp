/*
 * Chooses an orthographic size and position from the window's shape and applies them to the
 * camera. FitFor does the arithmetic without touching any state; Apply uses its result at start
 * and when OnFrame sees a new window size.
 */
#include "ui/camera_config.h"

#include "platform/engine/engine.h"

namespace {

constexpr float kBaseSize = 6.7f;
constexpr float kLandscapeSize = 4.5f;
constexpr Vec2 kLandscapePosition{-1.65f, -0.42f};
// Screens at or below this ratio (16:10, 4:3, square) get room for the docks above and below.
constexpr double kShortRatio = 1.67;
constexpr float kShortExtra = 1.5f;

}  // namespace

CameraConfig::Fit CameraConfig::FitFor(int width, int height) {
    Fit fit;
    // An empty window gets the base size, which also avoids dividing by zero below.
    if (width <= 0 || height <= 0) {
        fit.size = kBaseSize;
        return fit;
    }
    const double ratio = static_cast<double>(height) / width;
    if (ratio < 1) {
        fit.landscape = true;
        fit.size = kLandscapeSize;
        fit.position = kLandscapePosition;
        return fit;
    }
    // Keeps the visible width constant: 750 x 1334 gives 6.7, while 1000 x 1600 gives about 6.03,
    // plus 1.5 as a short screen.
    double size = kBaseSize / SCREEN_HEIGHT * SCREEN_WIDTH / width * height;
    if (ratio <= kShortRatio) size += kShortExtra;
    fit.size = static_cast<float>(size);
    return fit;
}

CameraConfig* CameraConfig::Create(Engine& engine) {
    auto owned = Node::CreateDetached<CameraConfig>("CameraConfig");
    owned->theCamera = &engine.MainCamera();
    return engine.World()->Attach(std::move(owned));
}

float CameraConfig::GetCameraSize() const { return theCamera ? theCamera->OrthographicSize() : 0; }

void CameraConfig::OnBecameActive() { instance = this; }

void CameraConfig::OnStart() {
    Engine& engine = *GetEngine();
    engine.SetNeverSleep(true);
    engine.SetTargetFrameRate(60);
    Apply();
}

void CameraConfig::OnFrame(float) {
    // A desktop window can change shape at any time; the fit follows it.
    const Engine& engine = *GetEngine();
    if (engine.ScreenWidth() != mFittedW || engine.ScreenHeight() != mFittedH) Apply();
}

void CameraConfig::OnDestroyed() {
    // A newer instance may have taken the slot and must stay.
    if (instance == this) instance = nullptr;
}

void CameraConfig::Apply() {
    Engine& engine = *GetEngine();
    // Stored before the camera check, so OnFrame does not call Apply every frame when there is no
    // camera.
    mFittedW = engine.ScreenWidth();
    mFittedH = engine.ScreenHeight();
    if (!theCamera) return;
    // Read once, before a landscape fit can overwrite the scene's position.
    if (!mHavePortraitPosition) {
        mPortraitPosition = theCamera->Position();
        mHavePortraitPosition = true;
    }
    const Fit fit = FitFor(mFittedW, mFittedH);
    theCamera->SetOrthographicSize(fit.size);
    theCamera->SetPosition(fit.landscape ? fit.position : mPortraitPosition);
}
