// The pavoro-server executable: prints one line naming its address, serves, stops on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "tests/server/proto.h"
#include "tests/server/test_client.h"

namespace {

TEST(ServerExecutable, AnnouncesItsPortServesAndStopsOnSignal) {
    const auto dir = std::filesystem::temp_directory_path() / ("pavoro-exe-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(PAVORO_SERVER_BIN, PAVORO_SERVER_BIN, "--port", "0", "--data", dir.c_str(), "--bot-wait", "0",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    ASSERT_NE(f, nullptr);
    char line[256] = {};
    ASSERT_NE(fgets(line, sizeof line, f), nullptr);
    std::cmatch m;
    ASSERT_TRUE(std::regex_match(line, m, std::regex("listening on ws://127\\.0\\.0\\.1:([0-9]+)/\n"))) << line;
    const int port = std::stoi(m[1].str());
    {
        TestClient c(static_cast<uint16_t>(port));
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

}  // namespace
