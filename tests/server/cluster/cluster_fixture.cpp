/*
 * Runs real server nodes, with Redis and a Postgres database when asked, as child processes of a
 * test. Spawn starts each child with its output in a log file, and a Process owns the pid until it
 * is killed and reaped. StartStore and StartRedis come before StartNode, which builds the node's
 * command line from StoreUrl and RedisPort. Readiness is found by polling through WaitFor, or by
 * reading a node's first output line.
 */
#include "tests/server/cluster/cluster_fixture.h"

#include "tests/kit/postgres_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace cluster_test {

// The condition is tested before the clock, so it runs at least once even with a zero wait.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Returns the child's pid, or -1 if the pipe or fork fails. With stdoutPipe only stderr goes to
// the log and the caller owns the read end; without it both streams go to the log.
pid_t Spawn(const std::vector<std::string>& argv, const std::filesystem::path& log, int* stdoutPipe) {
    int out[2] = {-1, -1};
    if (stdoutPipe && pipe(out) != 0) return -1;
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) dup2(fd, STDERR_FILENO);
        if (stdoutPipe) dup2(out[1], STDOUT_FILENO);
        else if (fd >= 0) dup2(fd, STDOUT_FILENO);
        // Runs after the dup2 calls, so the child keeps just its three standard streams and
        // inherits none of the test's sockets or pipes below 1024.
        for (int i = STDERR_FILENO + 1; i < 1024; ++i) close(i);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only if execv fails. _exit skips the exit handlers and stdio buffers copied from
        // the parent.
        _exit(127);
    }
    if (stdoutPipe) {
        // With the parent's write end closed, a reader sees end of file if the child dies without
        // printing.
        close(out[1]);
        *stdoutPipe = out[0];
    }
    return pid;
}

Process::~Process() {
    if (Pid > 0) {
        Kill(SIGKILL);
        Wait();
    }
    if (Out) fclose(Out);
}

void Process::Kill(int signal) {
    // The guard matters: kill() with pid 0 or -1 would signal a whole group, or every process it
    // may reach.
    if (Pid > 0) ::kill(Pid, signal);
}

// Gives the exit code, or 128 plus the signal number, so SIGKILL (9) yields 137. It returns -1 on
// timeout, leaving Pid set for another try, and also when there is no process.
int Process::Wait(std::chrono::milliseconds wait) {
    if (Pid <= 0) return -1;
    int status = 0;
    const bool done = WaitFor([&] { return waitpid(Pid, &status, WNOHANG) == Pid; }, wait);
    if (!done) return -1;
    // The pid has been reaped and the system may reuse it, so it must not be signalled again.
    Pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Spawn opens logs for appending, so a restarted node's text follows that of its earlier runs.
std::string Process::LogText() const {
    std::ifstream in(Log);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

Cluster::Cluster(const std::string& name) {
    Dir = std::filesystem::temp_directory_path() / ("pavoro-cluster-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir / "data");
    // Slot 0 stays empty, as WaitMeshed counts node ids from 1.
    mNodes.resize(1);
    mPorts.resize(1);
}

Cluster::~Cluster() {
    for (auto& n : mNodes)
        if (n && n->Running()) {
            n->Kill(SIGKILL);
            n->Wait();
        }
    // Nodes and Redis are stopped before their directory is removed. The error_code overload keeps
    // remove_all from throwing in a destructor.
    StopRedis();
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
}

bool Cluster::StartStore(std::string* error) {
    testkit::PostgresServer* pg = testkit::SharedPostgres(error);
    if (!pg) return false;
    // With the pid, this gives each call its own database on the shared Postgres server.
    static int serial = 0;
    const std::string db = "cluster_" + std::to_string(::getpid()) + "_" + std::to_string(++serial);
    if (!pg->CreateDatabase(db)) {
        if (error) *error = pg->Error();
        return false;
    }
    StoreUrl = pg->Url(db);
    return true;
}

bool Cluster::StartRedis() {
    // The port is picked once and kept, so Redis comes back at the address running nodes already
    // have. It saves nothing to disk, so its data does not survive a restart.
    if (RedisPort == 0) RedisPort = testkit::FreePort();
    mRedis = std::make_unique<Process>();
    mRedis->Log = Dir / "redis.log";
    mRedis->Pid = Spawn({"/usr/bin/redis-server", "--port", std::to_string(RedisPort), "--bind", "127.0.0.1",
                         "--save", "", "--appendonly", "no", "--dir", Dir.string(), "--daemonize", "no"},
                        mRedis->Log);
    const std::string ping = "timeout 2 redis-cli -h 127.0.0.1 -p " + std::to_string(RedisPort) + " ping >/dev/null 2>&1";
    return mRedis->Pid > 0 && WaitFor([&] { return Run(ping) == 0; });
}

void Cluster::StopRedis() {
    if (!mRedis || !mRedis->Running()) return;
    mRedis->Kill(SIGKILL);
    mRedis->Wait();
}

// Returns the port the node listens on, or 0 if it did not start. A non-empty extra replaces the
// Redis cluster arguments rather than adding to them.
uint16_t Cluster::StartNode(int id, const std::vector<std::string>& extra) {
    if (mNodes.size() <= static_cast<size_t>(id)) {
        mNodes.resize(static_cast<size_t>(id) + 1);
        mPorts.resize(static_cast<size_t>(id) + 1);
    }
    auto p = std::make_unique<Process>();
    p->Log = Dir / ("node" + std::to_string(id) + ".log");
    // Another build of the server may be named (the bench runs old and new side by side).
    const char* bin = std::getenv("PAVORO_SERVER_BIN");
    std::vector<std::string> argv{bin && *bin ? bin : PAVORO_SERVER_BIN, "--port", "0", "--data", (Dir / "data").string(),
                                  "--bot-wait", "0"};
    if (!StoreUrl.empty()) argv.insert(argv.end(), {"--store", StoreUrl});
    if (extra.empty()) {
        argv.insert(argv.end(), {"--cluster", "redis://127.0.0.1:" + std::to_string(RedisPort), "--node-id",
                                 std::to_string(id)});
    } else {
        argv.insert(argv.end(), extra.begin(), extra.end());
    }
    argv.insert(argv.end(), NodeOptions.begin(), NodeOptions.end());
    int out = -1;
    p->Pid = Spawn(argv, p->Log, &out);
    uint16_t port = 0;
    if (p->Pid > 0) {
        FILE* f = fdopen(out, "r");
        char line[256] = {};
        std::cmatch m;
        // The node is started with port 0, so its real port is known only from this line; one
        // ending in ":40123/" gives 40123. fgets blocks until a line or end of file arrives.
        if (f && fgets(line, sizeof line, f) &&
            std::regex_match(line, m, std::regex("listening on ws://127\\.0\\.0\\.1:([0-9]+)/\n")))
            port = static_cast<uint16_t>(std::stoi(m[1].str()));
        p->Out = f;  // kept open: a node that writes to a closed pipe would die of it
    }
    mPorts[static_cast<size_t>(id)] = port;
    // Destroys any earlier Process for this id, which kills it if it still runs.
    mNodes[static_cast<size_t>(id)] = std::move(p);
    return port;
}

// Each node must have logged every other one, so three nodes need six lines. The word after the
// number keeps node 1 from matching node 11.
bool Cluster::WaitMeshed(int nodes) {
    return WaitFor([&] {
        for (int i = 1; i <= nodes; ++i) {
            const std::string log = Node(i).LogText();
            for (int j = 1; j <= nodes; ++j)
                if (j != i && log.find("cluster: node " + std::to_string(j) + " joined") == std::string::npos)
                    return false;
        }
        return true;
    });
}

// Blocks until the shell command ends; -1 means it did not exit normally.
int Cluster::Run(const std::string& command) {
    const int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace cluster_test
