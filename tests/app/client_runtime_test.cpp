// The client's runtime against the real local server: it connects, notices the server going
// away, and connects again by itself once the server is back.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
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
#include "tests/platform/ws/support/test_ws_server.h"

extern char** environ;

namespace {

// pavoro-server as a child process, announcing its address on its first line.
class LocalServer {
public:
    LocalServer(const std::string& dataDir, int port) {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<std::string> args{PAVORO_SERVER_EXE, "--port", std::to_string(port), "--data", dataDir,
                                      "--bot-wait", "0"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&mPid, argv[0], &actions, nullptr, argv.data(), environ) != 0) mPid = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        FILE* out = fdopen(fds[0], "r");
        char line[256] = {0};
        if (out && std::fgets(line, sizeof line, out)) {
            std::smatch m;
            std::string text(line);
            if (std::regex_search(text, m, std::regex(R"(ws://127\.0\.0\.1:(\d+)/)"))) {
                url = m[0];
                this->port = std::stoi(m[1]);
            }
        }
        if (out) std::fclose(out);
    }
    ~LocalServer() { Stop(); }
    void Stop() {
        if (mPid <= 0) return;
        kill(mPid, SIGTERM);
        int status = 0;
        waitpid(mPid, &status, 0);
        mPid = 0;
    }
    std::string url;
    int port = 0;

private:
    pid_t mPid = 0;
};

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

TEST(ClientRuntime, ConnectsNoticesTheServerGoneAndReconnects) {
    const auto data = std::filesystem::temp_directory_path() / ("pavoro-runtime-test-" + std::to_string(getpid()));
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    Platform::ResetToFakes();
    DesktopAssets assets(PAVORO_ASSET_DIR);
    Platform::Install(&assets);

    auto server = std::make_unique<LocalServer>(data.string(), 0);
    ASSERT_FALSE(server->url.empty());
    const int port = server->port;
    {
        Engine engine;
        ClientRuntime::Options options;
        options.serverUrl = server->url;
        options.withAudio = false;
        ClientRuntime runtime(engine, options);
        ASSERT_TRUE(runtime.Ok()) << runtime.Error();
        Label* status = runtime.StatusLabel();
        EXPECT_EQ(status->Text(), "Connecting...");

        EXPECT_TRUE(RunUntil(engine, [&] { return status->Text() == "Connected"; }, 10));

        server->Stop();
        EXPECT_TRUE(RunUntil(engine, [&] { return status->Text() == "Connecting..."; }, 10));

        // Back on the same port: the retry five seconds later finds it.
        server = std::make_unique<LocalServer>(data.string(), port);
        ASSERT_EQ(server->port, port);
        EXPECT_TRUE(RunUntil(engine, [&] { return status->Text() == "Connected"; }, 15, 0.1));
    }
    server.reset();
    Platform::ResetToFakes();
    std::filesystem::remove_all(data);
}

// The runtime against a scripted server, its log lines recorded.
class ClientRuntimeScripted : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::ResetToFakes();
        Platform::Install(&assets);
        EngineLog::SetSink([this](LogLevel, const std::string& line) { lines.push_back(line); });
    }
    void TearDown() override {
        EngineLog::SetSink(nullptr);
        Platform::ResetToFakes();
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

    DesktopAssets assets{PAVORO_ASSET_DIR};
    std::vector<std::string> lines;
    Engine engine;
};

TEST_F(ClientRuntimeScripted, AFloodIsCutOffAndTheRetryFollowsFiveSecondsLater) {
    TestWsServer server;
    auto runtime = Start(server.Url());
    Label* status = runtime->StatusLabel();
    ASSERT_TRUE(RunUntil(engine, [&] { return status->Text() == "Connected"; }, 10, 0));
    runtime->Socket()->SetInboundLimits(1000, 32u << 20);

    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3000; ++i) server.SendBinary({0xEE, 0xEE, 0, 0, 1, 2, 3, 4});
    // Not after the 3000 frames it would take to drain the flood.
    ASSERT_TRUE(RunUntil(engine, [&] { return status->Text() == "Connecting..."; }, 3, 0));
    const double cut = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The retry runs on the engine's clock, stepped here by real time.
    ASSERT_TRUE(RunUntil(engine, [&] { return status->Text() == "Connected"; }, 10, 0));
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

TEST(ClientRuntime, RefusesAnAddressThatIsNotAWebSocket) {
    Platform::ResetToFakes();
    DesktopAssets assets(PAVORO_ASSET_DIR);
    Platform::Install(&assets);
    Engine engine;
    ClientRuntime::Options options;
    options.serverUrl = "http://127.0.0.1:1/";
    options.withAudio = false;
    ClientRuntime runtime(engine, options);
    EXPECT_FALSE(runtime.Ok());
    EXPECT_EQ(runtime.Socket(), nullptr);
    Platform::ResetToFakes();
}

}  // namespace
