#include "app/pavoro_app.h"

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <thread>

#include "ads/ad_manager.h"
#include "ads/admob_banner_listener.h"
#include "ads/house_ad_network.h"
#include "app/client_runtime.h"
#include "app/control_interface.h"
#include "game/board.h"
#include "game/game_ui.h"
#include "platform/desktop/desktop_paths.h"
#include "platform/desktop/file_preferences.h"
#include "platform/desktop/secret_credential_store.h"
#include "platform/desktop/system_services.h"
#include "platform/engine/log.h"
#include "platform/engine/widgets.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_clipboard.h"
#include "platform/services.h"
#include "ui/camera_config.h"

namespace {

volatile std::sig_atomic_t gStop = 0;
void OnStopSignal(int) { gStop = 1; }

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

std::string PavoroApp::PlacementText(const WindowPlacement& p) {
    return std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.width) + " " +
           std::to_string(p.height) + " " + (p.maximized ? "1" : "0");
}

std::optional<WindowPlacement> PavoroApp::ParsePlacement(const std::string& text) {
    WindowPlacement p;
    int maximized = 0;
    char rest = 0;
    if (std::sscanf(text.c_str(), "%d %d %d %d %d %c", &p.x, &p.y, &p.width, &p.height, &maximized, &rest) != 5)
        return std::nullopt;
    // The sizes --size takes.
    if (p.width < 100 || p.height < 100 || p.width > 8192 || p.height > 8192 || (maximized != 0 && maximized != 1))
        return std::nullopt;
    p.maximized = maximized == 1;
    return p;
}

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

bool PavoroApp::AdsOn(const AppOptions& options) {
    const std::string choice = options.ads.empty() ? Platform::Prefs().GetString(AdsPreference, "house") : options.ads;
    return choice != "none";
}

void PavoroApp::BuildScene(Engine& engine, bool adsOn) {
    CameraConfig::Create(engine);
    // Before the screens, so that what the banner would cover finds it when it becomes active.
    AdManager::Create(engine.Canvas(), adsOn ? std::make_unique<HouseAdNetwork>(engine.Canvas()) : nullptr);

    // The board and the game screen; the controller (built with the runtime) shows them when a table
    // is entered.
    // The camera frames the board in the game screen's board area, which the screen arranges for
    // the window (and above a banner).
    Board* board = Board::Create(engine.World());
    board->Init();
    GameUI* game = GameUI::Create(engine.Canvas(), board);
    game->AddComponent<AdmobBannerReserveListener>()->Reserve = WhileAlive(game, [](GameUI& g, float units) {
        g.SetBottomReserve(units);
    });
}

int PavoroApp::Run() {
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    EngineLog::Info("assets: " + Platform::Assets().Root());
    // A choice on the command line is kept for the runs after it.
    if (!mOptions.ads.empty()) {
        Platform::Prefs().SetString(AdsPreference, mOptions.ads);
        Platform::Prefs().Save();
    }
    BuildScene(mEngine, AdsOn(mOptions));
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
        control->SetClockMover([this](double s) { mServices->clock.MoveOn(s); });
    }
    auto done = [&] {
        const TovikManager* controller = runtime.Controller();
        return gStop || (mOptions.frames > 0 && frame >= mOptions.frames) || (controller && controller->QuitRequested()) ||
               (control && !control->Step());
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
    if (!mOptions.sizeGiven) so.placement = ParsePlacement(Platform::Prefs().GetString(WindowPreference));
    if (!window.Open(mEngine, so)) return 1;
    // The desktop's clipboard needs the window's video part; uninstalled before the window goes.
    SdlClipboard clipboard;
    Platform::Install(&clipboard);
    struct Uninstall {
        ~Uninstall() { Platform::Install(static_cast<IClipboard*>(nullptr)); }
    } uninstall;
    if (control) {
        control->SetShotWriter([&](const std::string& f) { return window.SaveScreenshot(f); });
        control->SetResizer([&](int w, int h) { window.Resize(mEngine, w, h); });
    }
    double dt = frameDt;
    // A counted run (a test or a tool) gets every frame; an open-ended one rests while nothing moves.
    const bool rest = mOptions.frames < 0;
    while (!done()) {
        if (!window.PumpEvents(mEngine)) break;
        mEngine.Frame(dt);
        ++frame;
        if (mEngine.KeyDown(Key::F11)) window.ToggleFullscreen();
        dt = rest ? window.WaitForFrame(mEngine) : window.Pace(mEngine.TargetFrameRate());
    }
    Platform::Prefs().SetString(WindowPreference, PlacementText(window.Placement()));
    Platform::Prefs().Save();
    mEngine.SetRenderer(nullptr);
    if (!mOptions.screenshotPath.empty() && !window.SaveScreenshot(mOptions.screenshotPath)) return 1;
    return 0;
}
