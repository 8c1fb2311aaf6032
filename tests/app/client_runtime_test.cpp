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
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/client_runtime.h"
#include "platform/desktop/desktop_paths.h"
#include "platform/engine/engine.h"
#include "platform/engine/widgets.h"
#include "platform/services.h"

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
template <class Pred>
bool RunUntil(Engine& engine, Pred done, double seconds, double dt = 1.0 / 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        engine.Frame(dt);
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
