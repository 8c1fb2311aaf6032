/*
 * Computes the orthographic size and position that put a world rectangle inside a screen
 * rectangle, and hands them to the camera. Frame stores what to show; Apply recomputes the fit
 * from the current layout and window size, on start, on resize and from Frame. When the framed
 * node is gone, the fit falls back to the reference world in the whole window.
 */
#include "ui/camera_config.h"

#include <algorithm>

#include "platform/engine/engine.h"

CameraConfig::Fit CameraConfig::FitFor(const Rect& world, const Rect& screenArea, int width, int height) {
    Fit fit{ReferenceWorld.height / 2, {}};
    if (width <= 0 || height <= 0 || world.width <= 0 || world.height <= 0 || screenArea.width <= 0 ||
        screenArea.height <= 0)
        return fit;
    // Pixels per world unit: the world's rectangle as large as the area takes it.
    const float k = std::min(screenArea.width / world.width, screenArea.height / world.height);
    // Half the visible height: 1000 pixels at k = 100 show 10 world units, a size of 5.
    fit.size = static_cast<float>(height) / (2 * k);
    const Vec2 screenCentre{width / 2.0f, height / 2.0f};
    // The camera moves against the area's offset: an area centred 100 pixels to the right, at k =
    // 50, puts it 2 units to the left.
    fit.position = world.Center() - (screenArea.Center() - screenCentre) * (1 / k);
    return fit;
}

CameraConfig* CameraConfig::Create(Engine& engine) {
    auto owned = Node::CreateDetached<CameraConfig>("CameraConfig");
    owned->theCamera = &engine.MainCamera();
    return engine.World()->Attach(std::move(owned));
}

float CameraConfig::GetCameraSize() const { return theCamera ? theCamera->OrthographicSize() : 0; }

void CameraConfig::OnCreated() {
    GetEngine()->OnResize(this, [this] { Apply(); });
}

void CameraConfig::OnBecameActive() { instance = this; }

void CameraConfig::OnStart() {
    Engine& engine = *GetEngine();
    engine.SetNeverSleep(true);
    engine.SetTargetFrameRate(60);
    Apply();
}

void CameraConfig::OnDestroyed() {
    if (instance == this) instance = nullptr;
}

void CameraConfig::Frame(const Node* area, const Rect& world) {
    mArea = NodeHandle<>(const_cast<Node*>(area));
    mFramed = area != nullptr;
    mWorld = area ? world : ReferenceWorld;
    // Before the node has an engine the values are just stored; OnStart applies them.
    if (GetEngine()) Apply();
}

void CameraConfig::Apply() {
    Engine& engine = *GetEngine();
    if (!theCamera) return;
    const int w = engine.ScreenWidth(), h = engine.ScreenHeight();
    Rect screenArea{0, 0, static_cast<float>(w), static_cast<float>(h)};
    const Node* area = mArea.Get();
    if (mFramed && area) {
        const Rect r = area->LayoutRect();
        const float k = engine.CanvasScale();
        screenArea = {r.x * k, r.y * k, r.width * k, r.height * k};
    }
    const Fit fit = FitFor(mFramed && area ? mWorld : ReferenceWorld, screenArea, w, h);
    theCamera->SetOrthographicSize(fit.size);
    theCamera->SetPosition(fit.position);
}
