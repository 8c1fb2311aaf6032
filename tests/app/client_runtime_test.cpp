// The client's runtime against scripted servers (its life against the real local server, going
// away and coming back, is an end-to-end test: tests/e2e/connection_test.cpp).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/client_runtime.h"
#include "platform/desktop/desktop_paths.h"
#include "net/websocket.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/widgets.h"
#include "platform/services.h"
#include "tests/kit/static_state.h"
#include "ui/about_dialog.h"
#include "ui/game_version.h"
#include "tests/platform/ws/support/test_ws_server.h"

namespace {

// Frames of real time (the socket's thread needs it) until `done` or about `seconds` of it.
// A `dt` of 0 steps the engine by the real time each frame took.
template <class Pred>
bool RunUntil(Engine& engine, Pred done, double seconds, double dt = 1.0 / 60) {
    auto last = std::chrono::steady_clock::now();
    const auto end = last + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        const auto now = std::chrono::steady_clock::now();
        engine.Frame(dt > 0 ? dt : std::chrono::duration<double>(now - last).count());
        last = now;
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The runtime against a scripted server, its log lines recorded.
class ClientRuntimeScripted : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::Install(&assets);
        EngineLog::SetSink([this](LogLevel, const std::string& line) { lines.push_back(line); });
    }
    std::unique_ptr<ClientRuntime> Start(const std::string& url) {
        ClientRuntime::Options options;
        options.serverUrl = url;
        options.withAudio = false;
        auto runtime = std::make_unique<ClientRuntime>(engine, options);
        EXPECT_TRUE(runtime->Ok()) << runtime->Error();
        return runtime;
    }
    std::vector<std::string> NoConnectionLines() const {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l.starts_with("no connection to the game server; trying again in 5 s")) out.push_back(l);
        return out;
    }

    kit::StaticStateGuard statics;
    DesktopAssets assets{PAVORO_ASSET_DIR};
    std::vector<std::string> lines;
    Engine engine;
};

TEST_F(ClientRuntimeScripted, AFloodIsCutOffAndTheRetryFollowsFiveSecondsLater) {
    TestWsServer server;
    auto runtime = Start(server.Url());
    TovikManager* controller = runtime->Controller();
    ASSERT_TRUE(RunUntil(engine, [&] { return controller->ConnectPanel && !controller->ConnectPanel->ActiveSelf(); }, 10, 0));
    runtime->Socket()->SetInboundLimits(1000, 32u << 20);

    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3000; ++i) server.SendBinary({0xEE, 0xEE, 0, 0, 1, 2, 3, 4});
    // No frame runs until the client has hung up on the flood: frames drain what has arrived within
    // a time budget, so a flood that trickled in while they ran might never pass the bound.
    ASSERT_TRUE(server.WaitEnded(1));
    // Not after the 3000 frames it would take to drain the flood.
    ASSERT_TRUE(RunUntil(engine, [&] { return controller->ConnectPanel->ActiveSelf(); }, 3, 0));
    const double cut = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The retry runs on the engine's clock, stepped here by real time.
    ASSERT_TRUE(RunUntil(engine, [&] { return controller->ConnectPanel && !controller->ConnectPanel->ActiveSelf(); }, 10, 0));
    const double back = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("[flood] 3000 frames past a bound of 1000: overlay after %.3f s, connected again after %.3f s\n", cut,
                back);
    EXPECT_TRUE(server.WaitSessions(2, std::chrono::milliseconds(0)));
    EXPECT_EQ(NoConnectionLines(), (std::vector<std::string>{
                                       "no connection to the game server; trying again in 5 s (flooded: more than 1000 "
                                       "messages waiting)"}));
}

TEST_F(ClientRuntimeScripted, TheRefusalIsExplainedOncePerReason) {
    auto server = std::make_unique<TestWsServer>();
    // TLS asked of a server without it: every attempt is refused the same way.
    auto runtime = Start(server->Url("wss"));
    int downs = 0;
    engine.Frame(0);  // the controller takes the connection's events from its first frame
    auto inner = runtime->Socket()->ConnectionCallback;
    runtime->Socket()->ConnectionCallback = [&](bool up) {
        inner(up);
        if (!up) ++downs;
    };
    ASSERT_TRUE(RunUntil(engine, [&] { return downs >= 3; }, 10, 0.5));
    auto said = NoConnectionLines();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("(tls handshake: "), std::string::npos) << said[0];

    // Nobody there any more: a new reason, said once again.
    server.reset();
    ASSERT_TRUE(RunUntil(engine, [&] { return downs >= 6; }, 10, 0.5));
    said = NoConnectionLines();
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[1], "no connection to the game server; trying again in 5 s (connect: Connection refused)");
}

// One version everywhere: the build's (the project's), in the about screen's line and in
// `pavoro --version`, beside the protocol version of the client settings.
TEST_F(ClientRuntimeScripted, TheAboutScreenAndTheVersionOptionShowTheBuildsVersion) {
    GameVersion::ClientVersion = 99;  // the runtime takes it from the settings
    TestWsServer server;
    auto runtime = Start(server.Url());
    auto* about = static_cast<AboutDialog*>(runtime->Controller()->AboutDialog);
    about->Show();
    const std::string expected = std::string("v") + PAVORO_PROJECT_VERSION + " (client 2)";
    EXPECT_TRUE(RunUntil(engine, [&] { return about->Version->Text() == expected; }, 5)) << about->Version->Text();

    FILE* p = ::popen(PAVORO_EXE " --version", "r");
    ASSERT_NE(p, nullptr);
    char line[128] = {};
    const size_t n = std::fread(line, 1, sizeof line - 1, p);
    EXPECT_EQ(::pclose(p), 0);
    EXPECT_EQ(std::string(line, n), std::string("pavoro ") + PAVORO_PROJECT_VERSION + "\n");
}

TEST(ClientRuntime, RefusesAnAddressThatIsNotAWebSocket) {
    kit::StaticStateGuard statics;
    DesktopAssets assets(PAVORO_ASSET_DIR);
    Platform::Install(&assets);
    Engine engine;
    ClientRuntime::Options options;
    options.serverUrl = "http://127.0.0.1:1/";
    options.withAudio = false;
    ClientRuntime runtime(engine, options);
    EXPECT_FALSE(runtime.Ok());
    EXPECT_EQ(runtime.Socket(), nullptr);
}

}  // namespace
