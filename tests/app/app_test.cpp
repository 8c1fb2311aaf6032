/*
 * Tests the app from the outside in: option parsing, the choice of ads, the saved window
 * placement, the layout of the built scene, and the picture the finished program draws. The option
 * tests call the parser and the app's static helpers directly. The scene tests build the scene on
 * an Engine in this process and step frames by hand, since rectangles are measured only after
 * layout has run. The last test starts the real program as a child through RunPavoro and judges
 * the pixels of its PNG. Platform services are shared by the whole process, so the ads and banner
 * tests put the fakes back at both ends.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "app/app_options.h"
#include "app/pavoro_app.h"
#include "ads/ad_manager.h"
#include "game/board.h"
#include "game/game_ui.h"
#include "platform/engine/widgets.h"
#include "platform/services.h"

// POSIX leaves the declaration of this variable to the program; RunPavoro copies the child's
// environment from it.
extern char** environ;

namespace {

// A command line and its expected outcome. `ok` says whether options come back, and `exitCode` is
// checked either way, because having no options is not necessarily an error.
struct OptionCase {
    std::vector<std::string> args;
    bool ok;
    int exitCode;
};

class Options : public ::testing::TestWithParam<OptionCase> {};

TEST_P(Options, ParseOrRefuse) {
    const auto r = ParseAppOptions(GetParam().args);
    EXPECT_EQ(r.options.has_value(), GetParam().ok);
    EXPECT_EQ(r.exitCode, GetParam().exitCode);
}

// Refused lines carry exit code 2. `--help` and `--version` also yield no options but carry 0, so
// a caller must look at the code to tell a finished request from a mistake.
INSTANTIATE_TEST_SUITE_P(Cases, Options, ::testing::Values(
    OptionCase{{}, true, 0},
    OptionCase{{"--headless", "--frames", "120"}, true, 0},
    OptionCase{{"--screenshot", "/tmp/x.png", "--frames", "30", "--server", "ws://127.0.0.1:9000/ws"}, true, 0},
    OptionCase{{"--frames"}, false, 2},
    OptionCase{{"--frames", "0"}, false, 2},
    OptionCase{{"--frames", "12x"}, false, 2},
    OptionCase{{"--server", "http://example.org"}, false, 2},
    OptionCase{{"--headless", "--screenshot", "/tmp/x.png"}, false, 2},
    OptionCase{{"--size", "600x900"}, true, 0},
    OptionCase{{"--size", "600"}, false, 2},
    OptionCase{{"--bogus"}, false, 2},
    OptionCase{{"--headless", "--control"}, true, 0},
    OptionCase{{"--control", "--frames", "3"}, false, 2},
    OptionCase{{"--help"}, false, 0},
    OptionCase{{"--version"}, false, 0},
    OptionCase{{"--ads", "none"}, true, 0},
    OptionCase{{"--ads", "house", "--headless"}, true, 0},
    OptionCase{{"--ads"}, false, 2},
    OptionCase{{"--ads", "admob"}, false, 2}));

// `rfind(prefix, 0) == 0` is a starts-with test; the size check then makes sure that something
// follows the prefix.
TEST(Options, VersionLine) {
    const auto r = ParseAppOptions({"--version"});
    EXPECT_EQ(r.message, AppVersionLine() + "\n");
    EXPECT_EQ(AppVersionLine().rfind("pavoro ", 0), 0u);
    EXPECT_GT(AppVersionLine().size(), std::string("pavoro ").size());
}

// Each step sets the option against the preference, so the result shows which one won: the
// preference counts only while `ads` is unset.
TEST(Options, AdsFollowTheOptionThenThePreference) {
    Platform::ResetToFakes();
    AppOptions o;
    EXPECT_TRUE(PavoroApp::AdsOn(o));  // unset: the house network
    Platform::Prefs().SetString(PavoroApp::AdsPreference, "none");
    EXPECT_FALSE(PavoroApp::AdsOn(o));
    o.ads = "house";
    EXPECT_TRUE(PavoroApp::AdsOn(o));
    Platform::Prefs().SetString(PavoroApp::AdsPreference, "house");
    o.ads = "none";
    EXPECT_FALSE(PavoroApp::AdsOn(o));
    Platform::ResetToFakes();
}

TEST(Options, ValuesAreKept) {
    const auto r = ParseAppOptions({"--headless", "--frames", "7", "--server", "wss://h:1/p", "--size", "300x500"});
    ASSERT_TRUE(r.options);
    EXPECT_TRUE(r.options->headless);
    EXPECT_EQ(r.options->frames, 7);
    EXPECT_EQ(r.options->serverUrl, "wss://h:1/p");
    EXPECT_EQ(r.options->width, 300);
    EXPECT_EQ(r.options->height, 500);
}

// The text is x, y, width, height and a 0 or 1 flag. A negative position is accepted, while a
// width of 50, a height of 99999, a flag of 2, a missing field or trailing text is refused.
TEST(Options, TheWindowPlacementIsKeptAsTextAndOnlyASoundOneIsTakenBack) {
    const WindowPlacement p{-40, 25, 1280, 800, true};
    EXPECT_EQ(PavoroApp::PlacementText(p), "-40 25 1280 800 1");
    EXPECT_EQ(PavoroApp::ParsePlacement("-40 25 1280 800 1"), p);
    EXPECT_EQ(PavoroApp::ParsePlacement("10 20 450 800 0"), (WindowPlacement{10, 20, 450, 800, false}));
    EXPECT_FALSE(ParseAppOptions({}).options->sizeGiven);
    EXPECT_TRUE(ParseAppOptions({"--size", "300x500"}).options->sizeGiven);
    for (const char* bad : {"", "10 20 450 800", "10 20 450 800 2", "10 20 50 800 0", "10 20 450 99999 0",
                            "10 20 450 800 0 x", "a b c d e"})
        EXPECT_FALSE(PavoroApp::ParsePlacement(bad)) << bad;
}

TEST(Scene, ShowsTheWholeBoardBetweenTheSeatBands) {
    Engine engine;
    PavoroApp::BuildScene(engine);
    ASSERT_NE(engine.World()->Find<Board>("Board"), nullptr);
    auto* board = engine.World()->Find<Image>("Board/BoardSprite/Frame");
    ASSERT_NE(board, nullptr);
    EXPECT_FALSE(board->IsInterface());
    for (int i = 0; i < 5; ++i) engine.Frame(1.0 / 60);
    // The camera shows the whole board, between the seat panels' bands.
    const Rect r = board->LayoutRect();
    const Camera& cam = engine.MainCamera();
    const Vec2 a = cam.WorldToScreen({r.x, r.y}), b = cam.WorldToScreen({r.XMax(), r.YMax()});
    // (Within rounding: a board as wide as the window meets both of its edges.)
    EXPECT_GE(a.x, -0.01f);
    EXPECT_GE(a.y, -0.01f);
    EXPECT_LE(b.x, cam.ScreenWidth() + 0.01f);
    EXPECT_LE(b.y, cam.ScreenHeight() + 0.01f);
    // The 250 is in canvas units and is scaled to pixels before it is compared with the gap above
    // the board; the 1 allows a pixel of rounding.
    EXPECT_GE(cam.ScreenHeight() - b.y, 250 * engine.CanvasScale() - 1);
}

// A tall window under the house banner: the local seat and both bottom bars stand above it, the
// board with its docks keeps between the seat panels, and a bar shown again later (the review)
// lands where the first showing put it, not higher.
TEST(Scene, UnderTheBannerTheBottomMovesUpOnceAndTheBoardKeepsBetweenTheSeats) {
    Platform::ResetToFakes();
    Engine engine;
    engine.SetScreenSize(1080, 1920);
    PavoroApp::BuildScene(engine, true);
    Node* banner = nullptr;
    // The banner node does not have to be there after the first frame, so this waits for up to 600
    // frames, ten seconds of engine time, and stops as soon as it is found.
    for (int i = 0; i < 600 && !banner; ++i) {
        engine.Frame(1.0 / 60);
        banner = engine.Canvas()->Find<Node>("HouseBanner");
    }
    ASSERT_NE(banner, nullptr);
    ASSERT_TRUE(AdManager::instance && AdManager::instance->IsBannerShown());
    GameUI* ui = engine.Canvas()->Find<GameUI>("GameUI");
    ASSERT_NE(ui, nullptr);
    ui->SetActive(true);
    for (int i = 0; i < 5; ++i) engine.Frame(1.0 / 60);
    // Canvas rectangles have y going up from the bottom edge.
    const float bannerTop = banner->LayoutRect().YMax();
    // The cast gives the list one element type, which the deduction of a braced list requires.
    for (Node* n : {static_cast<Node*>(ui->Me), ui->MyFlag, ui->BottomPlaying})
        EXPECT_GE(n->LayoutRect().y, bannerTop) << n->Name();
    EXPECT_GE(ui->Me->LayoutRect().y, ui->BottomPlaying->LayoutRect().YMax());

    // The board's trays, on the canvas (screen points have y going up as well).
    const Camera& cam = engine.MainCamera();
    // Takes a world node's rectangle through the camera to the screen and on to the canvas, and
    // returns its lower and upper edge in that order, whichever corner came out higher.
    auto onCanvas = [&](const char* path) {
        const Rect r = engine.World()->Find<Node>(path)->LayoutRect();
        const float a = engine.ScreenToCanvas(cam.WorldToScreen({r.x, r.y})).y;
        const float b = engine.ScreenToCanvas(cam.WorldToScreen({r.XMax(), r.YMax()})).y;
        return std::pair{std::min(a, b), std::max(a, b)};
    };
    const auto top = onCanvas("Board/BoardSprite/TopTray"), bottom = onCanvas("Board/BoardSprite/BottomTray");
    EXPECT_LE(top.second, ui->Opp->LayoutRect().y + 1);
    EXPECT_GE(bottom.first, ui->Me->LayoutRect().YMax() - 1);

    // The review bar, shown for the first time after the banner, and the game's bar again.
    const float playingY = ui->BottomPlaying->LayoutRect().y;
    ui->BottomPlaying->SetActive(false);
    ui->BottomReviewing->SetActive(true);
    for (int i = 0; i < 3; ++i) engine.Frame(1.0 / 60);
    EXPECT_NEAR(ui->BottomReviewing->LayoutRect().y, playingY, 0.01);
    ui->BottomReviewing->SetActive(false);
    ui->BottomPlaying->SetActive(true);
    for (int i = 0; i < 3; ++i) engine.Frame(1.0 / 60);
    EXPECT_NEAR(ui->BottomPlaying->LayoutRect().y, playingY, 0.01);
    Platform::ResetToFakes();
}

// Runs the program to its end and returns its exit code, or -1 if it could not be started, could
// not be waited for, or was ended by a signal. A crash therefore cannot pass for exit code 0.
int RunPavoro(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
    std::vector<std::string> all{PAVORO_EXE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of `all`, which must not grow or change until the spawn
    // is done. The same holds for `env` and `envp`.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    // An inherited video driver is dropped, so the only one the child can see is the one the
    // caller passes.
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("SDL_VIDEODRIVER=", 0) != 0) env.push_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns an error number instead of setting errno, and does not search PATH, so
    // PAVORO_EXE has to be a usable path.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Executable, ScreenshotShowsTheConnectingOverlayOverTheMenu) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("pavoro-shot-" + std::to_string(::getpid()) + ".png")).string();
    const std::string home = path + ".home";
    // A picture left by an earlier process with the same id must not pass for this run's.
    std::filesystem::remove(path);
    // Nothing listens on port 9: the client stays on its connecting overlay.
    ASSERT_EQ(RunPavoro({"--screenshot", path, "--frames", "30", "--size", "450x800", "--server", "ws://127.0.0.1:9/"},
                        {"SDL_VIDEODRIVER=offscreen", "HOME=" + home, "XDG_DATA_HOME=" + home,
                         "DBUS_SESSION_BUS_ADDRESS="}),
              0);
    int w = 0, h = 0, n = 0;
    // The 4 asks for RGBA whatever the file holds, which the four-byte step in `at` relies on; `n`
    // receives the file's own channel count.
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 450);
    EXPECT_EQ(h, 800);
    // Rows run from the top without padding: at a width of 450, pixel (0, 1) starts at byte 1800.
    auto at = [&](int x, int y) { return px + (static_cast<size_t>(y) * w + x) * 4; };
    // Strong red and green with weak blue; white fails on its blue.
    auto gold = [&](int x, int y) { return at(x, y)[0] > 200 && at(x, y)[1] > 150 && at(x, y)[2] < 150; };
    // The overlay's heading in gold across the middle of the window, in separate strokes.
    int strokes = 0, goldPixels = 0;
    for (int y = 405; y < 432; ++y) {
        bool in = false;
        for (int x = 60; x < w - 60; ++x) {
            const bool g = gold(x, y);
            goldPixels += g;
            // Counts the changes from other colours to gold along row 418 alone. A row reading
            // gold, gold, dark, gold gives 2, and a solid gold bar gives 1, so asking for 8 tells
            // lettering from a filled band.
            if (g && !in && y == 418) ++strokes;
            in = g;
        }
    }
    EXPECT_GT(goldPixels, 300);
    EXPECT_GE(strokes, 8);
    // The menu's summary card shows under the overlay's dimmed backdrop: its gold trim is there,
    // darker than the overlay's own.
    const unsigned char* corner = at(5, h - 5);
    const unsigned char* card = at(w / 2, 60);
    // Only a difference in some channel is asked for: the card's spot must not look the same as
    // the bottom-left corner.
    EXPECT_FALSE(card[0] == corner[0] && card[1] == corner[1] && card[2] == corner[2]);
    stbi_image_free(px);
    std::filesystem::remove(path);
    std::filesystem::remove_all(home);
}

}  // namespace
