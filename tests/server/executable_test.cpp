// The pavoro-server executable: prints one line naming its address, serves, stops on SIGTERM.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "server/store/open_storage.h"
#include "tests/kit/postgres_server.h"
#include "tests/server/proto.h"
#include "tests/server/test_client.h"

namespace {

// A pavoro-server child with its data in `dir` and at most `fileLimit` descriptors (0 = no
// limit of its own): the rest of its stdout in Out, the port its first line announced in Port.
struct Child {
    pid_t Pid = -1;
    FILE* Out = nullptr;
    uint16_t Port = 0;
    // A test that stops early leaves no server behind (it would hold the test's output open).
    ~Child() {
        if (Pid > 0 && waitpid(Pid, nullptr, WNOHANG) == 0) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
    }
};
void StartServer(const std::filesystem::path& dir, rlim_t fileLimit, Child* child,
                 const std::vector<std::string>& extra = {}) {
    std::filesystem::remove_all(dir);
    std::vector<std::string> args{PAVORO_SERVER_BIN, "--port", "0", "--data", dir.string(), "--bot-wait", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        // Only the server's own descriptors count against the limit.
        for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) close(fd);
        const rlimit limit{fileLimit, fileLimit};
        if (fileLimit && setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
        execv(PAVORO_SERVER_BIN, argv.data());
        _exit(127);
    }
    close(out[1]);
    child->Pid = pid;
    child->Out = fdopen(out[0], "r");
    ASSERT_NE(child->Out, nullptr);
    char line[256] = {};
    ASSERT_NE(fgets(line, sizeof line, child->Out), nullptr);
    std::cmatch m;
    ASSERT_TRUE(std::regex_match(line, m, std::regex("listening on ws://127\\.0\\.0\\.1:([0-9]+)/\n"))) << line;
    child->Port = static_cast<uint16_t>(std::stoi(m[1].str()));
}

TEST(ServerExecutable, AnnouncesItsPortServesAndStopsOnSignal) {
    const auto dir = std::filesystem::temp_directory_path() / ("pavoro-exe-" + std::to_string(::getpid()));
    Child child;
    ASSERT_NO_FATAL_FAILURE(StartServer(dir, 0, &child));
    const pid_t pid = child.Pid;
    FILE* f = child.Out;
    char line[256] = {};
    {
        TestClient c(child.Port);
        ASSERT_TRUE(c.Connected());
        c.Send(proto::SignInGuest("exe-dev", "Player1"));
        auto reply = c.Expect(C::CategoryAuth, C::FlagAuthSignIn);
        ASSERT_TRUE(reply);
        EXPECT_EQ(proto::ReadSignIn(*reply).Result, 0);
        kill(pid, SIGTERM);
        EXPECT_TRUE(c.WaitClosed());
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Nothing more on stdout than the one line.
    EXPECT_EQ(fgets(line, sizeof line, f), nullptr);
    fclose(f);
    EXPECT_TRUE(std::filesystem::exists(dir / "pavoro-server.db"));
    std::filesystem::remove_all(dir);
}

// Out of descriptors (a low limit and a flood of connections that never finish their
// handshake), the server waits and goes on accepting: once the flood is gone, a client is served.
TEST(ServerExecutable, KeepsAcceptingAfterRunningOutOfDescriptors) {
    constexpr rlim_t kLimit = 32;
    const auto dir = std::filesystem::temp_directory_path() / ("pavoro-fd-" + std::to_string(::getpid()));
    Child child;
    // The flood comes from one address: its connection ration is not what is tested here.
    ASSERT_NO_FATAL_FAILURE(StartServer(dir, kLimit, &child, {"--no-address-limits"}));
    const pid_t pid = child.Pid;
    const uint16_t port = child.Port;
    std::vector<int> flood;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (rlim_t i = 0; i < 2 * kLimit; ++i) {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(s, 0);
        ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        flood.push_back(s);
    }
    // Every descriptor of the server is taken.
    const auto fdDir = std::filesystem::path("/proc") / std::to_string(pid) / "fd";
    auto openFiles = [&] {
        std::error_code ec;
        auto it = std::filesystem::directory_iterator(fdDir, ec);
        return ec ? 0 : static_cast<rlim_t>(std::distance(it, std::filesystem::directory_iterator{}));
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (openFiles() < kLimit && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(openFiles(), kLimit);
    for (int s : flood) close(s);
    {
        TestClient c(port);
        ASSERT_TRUE(c.Connected());
        c.Send(proto::SignInGuest("fd-dev", "Player1"));
        auto reply = c.Expect(C::CategoryAuth, C::FlagAuthSignIn);
        ASSERT_TRUE(reply);
        EXPECT_EQ(proto::ReadSignIn(*reply).Result, 0);
    }
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    fclose(child.Out);
    std::filesystem::remove_all(dir);
}

// On a PostgreSQL store the server keeps its players there; against a server that cannot be
// reached it stops at once with the reason and a failure code, before it listens.
TEST(ServerExecutable, ServesFromAPostgresStoreAndRefusesToStartWithoutOne) {
    const auto dir = std::filesystem::temp_directory_path() / ("pavoro-exe-pg-" + std::to_string(::getpid()));
    {
        int out[2], err[2];
        ASSERT_EQ(pipe(out), 0);
        ASSERT_EQ(pipe(err), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) close(fd);
            execl(PAVORO_SERVER_BIN, PAVORO_SERVER_BIN, "--port", "0", "--data", dir.c_str(), "--store",
                  "postgresql://nobody@127.0.0.1:1/pavoro", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        auto readAll = [](int fd) {
            std::string text;
            char buf[512];
            for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
            close(fd);
            return text;
        };
        const std::string said = readAll(out[0]);
        const std::string why = readAll(err[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(said, "");  // never listened
        EXPECT_NE(why.find("cannot use the PostgreSQL store"), std::string::npos) << why;
        EXPECT_FALSE(std::filesystem::exists(dir / "pavoro-server.db"));
    }
    std::string error;
    testkit::PostgresServer* pg = testkit::SharedPostgres(&error);
    ASSERT_NE(pg, nullptr) << "no PostgreSQL for the tests: " << error;
    const std::string db = "exe_" + std::to_string(::getpid());
    ASSERT_TRUE(pg->CreateDatabase(db)) << pg->Error();
    Child child;
    ASSERT_NO_FATAL_FAILURE(StartServer(dir, 0, &child, {"--store", pg->Url(db)}));
    {
        TestClient c(child.Port);
        ASSERT_TRUE(c.Connected());
        c.Send(proto::SignInGuest("exe-pg-dev", "Player1"));
        auto reply = c.Expect(C::CategoryAuth, C::FlagAuthSignIn);
        ASSERT_TRUE(reply);
        EXPECT_EQ(proto::ReadSignIn(*reply).Result, 0);
    }
    kill(child.Pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child.Pid, &status, 0), child.Pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    fclose(child.Out);
    auto store = OpenStorage(pg->Url(db), &error);
    ASSERT_NE(store, nullptr) << error;
    EXPECT_TRUE(store->FindByProvider(PlayerKind::Guest, "exe-pg-dev"));
    EXPECT_FALSE(std::filesystem::exists(dir / "pavoro-server.db"));  // the SQLite file is not made
    std::filesystem::remove_all(dir);
}

}  // namespace
