#include "app/pavoro_app.h"

#include <algorithm>
#include <csignal>
#include <chrono>
#include <thread>

#include "app/client_runtime.h"
#include "app/control_interface.h"
#include "platform/desktop/desktop_paths.h"
#include "platform/desktop/file_preferences.h"
#include "platform/desktop/secret_credential_store.h"
#include "platform/desktop/system_services.h"
#include "platform/engine/log.h"
#include "platform/engine/widgets.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/services.h"

namespace {

volatile std::sig_atomic_t gStop = 0;
void OnStopSignal(int) { gStop = 1; }

// Board geometry in world units: nine files and ten ranks, one unit apart.
constexpr float kBoardWidth = 9.0f, kBoardHeight = 10.0f, kBoardMargin = 0.6f;
// Canvas units at the top kept for the title and subtitle.
constexpr float kTitleBand = 320.0f;

// Keeps the whole board in view below the title, whatever the window's shape.
class CameraFit : public Node {
protected:
    void OnStart() override { Fit(); }
    void OnFrame(float) override { Fit(); }

private:
    void Fit() {
        Engine& engine = *GetEngine();
        Camera& cam = engine.MainCamera();
        const float screenW = cam.ScreenWidth(), screenH = cam.ScreenHeight();
        const float titlePx = kTitleBand * engine.CanvasScale();
        const float available = std::max(screenH - titlePx, screenH * 0.3f);
        const float padded = 1.05f;
        const float ppu = std::min(screenW / ((kBoardWidth + 2 * kBoardMargin) * padded),
                                   available / ((kBoardHeight + 2 * kBoardMargin) * padded));
        cam.SetOrthographicSize(screenH / (2 * ppu));
        // The board's centre (world origin) at the middle of the space under the title.
        cam.SetPosition({0, (screenH / 2 - available / 2) / ppu});
    }
};

}  // namespace

struct PavoroApp::Services {
    DesktopDataFolder dataFolder;
    DesktopAssets assets;
    FilePreferences prefs;
    SecretCredentialStore credentials;
    SystemClock clock;
    SystemRandom random;
    DesktopDeviceId deviceId;
    XdgUrlOpener urlOpener;
    explicit Services(const std::string& assetRoot)
        : assets(DesktopAssets::FromEnvironment(assetRoot)),
          prefs(DesktopDataFolder::DefaultPath() + "/preferences.txt"),
          deviceId(DesktopDataFolder::DefaultPath()) {}
};

PavoroApp::PavoroApp(AppOptions options)
    : mOptions(std::move(options)), mServices(std::make_unique<Services>(mOptions.assetRoot)) {
    Platform::Install(&mServices->dataFolder);
    Platform::Install(&mServices->assets);
    Platform::Install(&mServices->prefs);
    Platform::Install(&mServices->credentials);
    Platform::Install(&mServices->clock);
    Platform::Install(&mServices->random);
    Platform::Install(&mServices->deviceId);
    Platform::Install(&mServices->urlOpener);
}

PavoroApp::~PavoroApp() { Platform::ResetToFakes(); }

void PavoroApp::BuildScene(Engine& engine) {
    engine.World()->AddChild<CameraFit>("CameraFit");

    // Each part is built whole off the tree and attached once, so its hooks see all of it.
    auto board = Node::CreateDetached<Image>("Board");
    board->SetSizeDelta({kBoardWidth + 2 * kBoardMargin, kBoardHeight + 2 * kBoardMargin});
    board->SetColor(Color::FromRgb(0xE3B873));
    board->SetSortingOrder(0);
    // The grid: ten ranks and nine files, the river left open between the fifth and sixth rank.
    const Color ink = Color::FromRgb(0x5A3A1A);
    for (int r = 0; r < 10; ++r) {
        auto* line = board->AddChild<Image>("Rank" + std::to_string(r));
        line->SetLocalPosition({0, r - 4.5f});
        line->SetSizeDelta({kBoardWidth - 1, 0.05f});
        line->SetColor(ink);
        line->SetSortingOrder(1);
    }
    for (int f = 0; f < 9; ++f) {
        for (int half = 0; half < 2; ++half) {
            const bool edge = f == 0 || f == 8;
            auto* line = board->AddChild<Image>("File" + std::to_string(f) + (half ? "b" : "a"));
            const float len = edge ? 9.0f : 4.0f;
            line->SetLocalPosition({f - 4.0f, edge ? 0.0f : (half ? 2.5f : -2.5f)});
            line->SetSizeDelta({0.05f, len});
            line->SetColor(ink);
            line->SetSortingOrder(1);
            if (edge) break;
        }
    }
    engine.World()->Attach(std::move(board));

    auto title = Node::CreateDetached<Label>("Title");
    title->SetAnchors({0, 1}, {1, 1});
    title->SetPivot({0.5f, 1});
    title->SetAnchoredPosition({0, -70});
    title->SetSizeDelta({0, 170});
    title->SetFontSize(96);
    title->SetColor(Color::White());
    title->SetText("象棋 暗棋");
    engine.Canvas()->Attach(std::move(title));

    auto subtitle = Node::CreateDetached<Label>("Subtitle");
    subtitle->SetAnchors({0, 1}, {1, 1});
    subtitle->SetPivot({0.5f, 1});
    subtitle->SetAnchoredPosition({0, -240});
    subtitle->SetSizeDelta({0, 60});
    subtitle->SetFontSize(34);
    subtitle->SetColor(Color::FromRgb(0xD0D0D0));
    subtitle->SetText("Chinese Chess · <color=#F0B050>Dark Chess</color>");
    engine.Canvas()->Attach(std::move(subtitle));
}

int PavoroApp::Run() {
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    BuildScene(mEngine);
    ClientRuntime::Options ro;
    ro.serverUrl = mOptions.serverUrl;
    ro.withAudio = !mOptions.headless;
    ClientRuntime runtime(mEngine, ro);
    if (!runtime.Ok()) {
        EngineLog::Error(runtime.Error());
        return 2;
    }

    const double frameDt = 1.0 / mEngine.TargetFrameRate();
    long frame = 0;
    std::unique_ptr<ControlInterface> control;
    if (mOptions.control) {
        std::signal(SIGPIPE, SIG_IGN);  // a controller that went away ends the run, not a signal
        control = std::make_unique<ControlInterface>(mEngine, ControlInterface::Options{});
    }
    auto done = [&] {
        return gStop || (mOptions.frames > 0 && frame >= mOptions.frames) || (control && !control->Step());
    };

    if (mOptions.headless) {
        mEngine.SetScreenSize(mOptions.width, mOptions.height);
        auto next = std::chrono::steady_clock::now();
        while (!done()) {
            mEngine.Frame(frameDt);
            ++frame;
            // A counted run is a test or a tool: as fast as possible. An open-ended one keeps time.
            if (mOptions.frames < 0) {
                next += std::chrono::microseconds(static_cast<long>(frameDt * 1e6));
                std::this_thread::sleep_until(next);
            }
        }
        return 0;
    }

    SdlBackend window;
    SdlOptions so;
    so.width = mOptions.width;
    so.height = mOptions.height;
    so.capture = !mOptions.screenshotPath.empty() || mOptions.control;
    if (!window.Open(mEngine, so)) return 1;
    if (control) control->SetShotWriter([&](const std::string& f) { return window.SaveScreenshot(f); });
    double dt = frameDt;
    // A counted run (a test or a tool) gets every frame; an open-ended one rests while nothing moves.
    const bool rest = mOptions.frames < 0;
    while (!done()) {
        if (!window.PumpEvents(mEngine)) break;
        mEngine.Frame(dt);
        ++frame;
        dt = rest ? window.WaitForFrame(mEngine) : window.Pace(mEngine.TargetFrameRate());
    }
    mEngine.SetRenderer(nullptr);
    if (!mOptions.screenshotPath.empty() && !window.SaveScreenshot(mOptions.screenshotPath)) return 1;
    return 0;
}
