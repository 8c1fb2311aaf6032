#include "tests/kit/postgres_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

namespace testkit {

uint16_t FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

namespace {

using Clock = std::chrono::steady_clock;

struct RunAs {
    bool Switch = false;  // root: become the server's own user first
    uid_t Uid = 0;
    gid_t Gid = 0;
};

// Starts `argv` as the server's user, its output appended to `log`, in a process group of its own
// (so that every process of the server can be signalled at once), dying with its parent.
pid_t Spawn(const RunAs& as, const std::vector<std::string>& argv, const std::string& log) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::setpgid(0, 0);
    int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::close(out);
    }
    int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) ::dup2(devnull, 0);
    // Nothing else of the test process (its sockets, pipes) lives on in the server.
    if (::close_range(3, ~0U, 0) != 0)
        for (long fd = 3, n = ::sysconf(_SC_OPEN_MAX); fd < n; ++fd) ::close(static_cast<int>(fd));
    if (as.Switch && (::setgid(as.Gid) != 0 || ::setuid(as.Uid) != 0)) ::_exit(126);
    ::prctl(PR_SET_PDEATHSIG, SIGINT);
    if (::getppid() != parent) ::_exit(125);
    ::execv(args[0], args.data());
    ::_exit(127);
}

// Waits for `pid` at most `limit`; its exit status, or -1 when it is still running.
int WaitFor(pid_t pid, std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    for (;;) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (r < 0) return 255;
        if (Clock::now() >= until) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string Tail(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string s = ss.str();
    return s.size() > 1500 ? s.substr(s.size() - 1500) : s;
}

// The processes whose parent is `parent`, from /proc.
std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(e.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid ...: the command may hold spaces and parentheses, so read after the last ')'.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        long ppid = 0;
        if (rest >> state >> ppid && ppid == parent) out.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return out;
}

// Running (not gone, and not a zombie waiting for its parent).
bool Alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

RunAs ServerUser(std::string* name) {
    RunAs as;
    if (::geteuid() == 0) {
        if (passwd* pw = ::getpwnam("postgres")) {
            as = {true, pw->pw_uid, pw->pw_gid};
            *name = "postgres";
        }
    } else if (passwd* pw = ::getpwuid(::geteuid())) {
        *name = pw->pw_name;
    }
    return as;
}

}  // namespace

PostgresServer::~PostgresServer() { Stop(); }

std::string PostgresServer::BinDir() {
    std::error_code ec;
    std::string best;
    for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
        const auto bin = e.path() / "bin";
        if (std::filesystem::exists(bin / "initdb") && std::filesystem::exists(bin / "postgres") && bin.string() > best)
            best = bin.string();
    }
    return best;
}

std::string PostgresServer::Url(const std::string& database) const {
    return "postgresql://" + mUser + "@127.0.0.1:" + std::to_string(mPort) + "/" + database;
}

bool PostgresServer::Start() {
    if (mPid > 0) return true;
    const std::string bin = BinDir();
    if (bin.empty()) {
        mError =
            "PostgreSQL is not installed (no initdb and postgres under /usr/lib/postgresql/*/bin); "
            "scripts/install-deps.sh installs it";
        return false;
    }
    const RunAs as = ServerUser(&mUser);
    if (mUser.empty() || (::geteuid() == 0 && !as.Switch)) {
        mError = "no user to run PostgreSQL as (as root it runs as \"postgres\", which does not exist)";
        return false;
    }
    if (mDir.empty()) {
        char tmpl[] = "/tmp/pavoro-pg-XXXXXX";
        if (!::mkdtemp(tmpl)) {
            mError = "cannot make a temporary folder";
            return false;
        }
        mDir = tmpl;
        if (as.Switch && ::chown(mDir.c_str(), as.Uid, as.Gid) != 0) {
            mError = "cannot hand " + mDir + " to the postgres user";
            return false;
        }
        const std::string log = mDir + "/initdb.log";
        pid_t pid = Spawn(as,
                          {bin + "/initdb", "-D", mDir + "/data", "-A", "trust", "-U", mUser, "-E", "UTF8",
                           "--no-locale", "--no-sync"},
                          log);
        int rc = pid > 0 ? WaitFor(pid, std::chrono::seconds(120)) : 255;
        if (rc != 0) {
            if (rc < 0) ::kill(pid, SIGKILL), ::waitpid(pid, nullptr, 0);
            mError = "initdb failed (" + std::to_string(rc) + "): " + Tail(log);
            return false;
        }
    }
    if (mPort != 0) return Launch() && WaitReady();  // back after Kill: on its own port, as its clients know it
    // A port taken between asking and binding: another one, a few times.
    for (int attempt = 0; attempt < 4; ++attempt) {
        mPort = FreePort();
        if (Launch() && WaitReady()) return true;
    }
    return false;
}

// Commits are written to the system before they are acknowledged (synchronous_commit stays on), so a
// killed server loses nothing it acknowledged; fsync is off, as no test survives a machine's crash.
bool PostgresServer::Launch() {
    std::string ignored;
    const RunAs as = ServerUser(&ignored);
    mPid = Spawn(as,
                 {BinDir() + "/postgres", "-D", mDir + "/data", "-p", std::to_string(mPort), "-k", mDir, "-c",
                  "listen_addresses=127.0.0.1", "-c", "fsync=off", "-c", "full_page_writes=off", "-c",
                  "max_connections=200", "-c", "shared_buffers=32MB"},
                 mDir + "/server.log");
    if (mPid <= 0) mError = "cannot start postgres";
    return mPid > 0;
}

bool PostgresServer::WaitReady() {
    const std::string conninfo =
        "host=127.0.0.1 port=" + std::to_string(mPort) + " user=" + mUser + " dbname=postgres connect_timeout=2";
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < until) {
        int status = 0;
        if (::waitpid(mPid, &status, WNOHANG) == mPid) {
            mPid = -1;
            mError = "postgres exited at start: " + Tail(mDir + "/server.log");
            return false;
        }
        if (PQping(conninfo.c_str()) == PQPING_OK) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    mError = "postgres did not take connections within 60 s: " + Tail(mDir + "/server.log");
    Kill();
    return false;
}

bool PostgresServer::CreateDatabase(const std::string& name) {
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) {
            mError = "database names here are [a-z0-9_]: " + name;
            return false;
        }
    const std::string conninfo =
        "host=127.0.0.1 port=" + std::to_string(mPort) + " user=" + mUser + " dbname=postgres connect_timeout=5";
    std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(conninfo.c_str()), &PQfinish);
    if (PQstatus(c.get()) != CONNECTION_OK) {
        mError = PQerrorMessage(c.get());
        return false;
    }
    // A name checked above; CREATE DATABASE takes no parameters.
    const std::string sql = "CREATE DATABASE " + name;
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), sql.c_str()), &PQclear);
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
        mError = PQerrorMessage(c.get());
        return false;
    }
    return true;
}

void PostgresServer::Kill() {
    if (mPid > 0) {
        // The server's processes each lead a session of their own, so they are found by parent: the
        // postmaster stopped first (it forks no more), then every child killed, then the postmaster.
        ::kill(mPid, SIGSTOP);
        const std::vector<pid_t> children = ChildrenOf(mPid);
        for (pid_t c : children) ::kill(c, SIGKILL);
        ::kill(mPid, SIGKILL);
        ::waitpid(mPid, nullptr, 0);
        // Gone, or dead and waiting to be reaped: either way its sockets are closed.
        const auto until = Clock::now() + std::chrono::seconds(10);
        for (pid_t c : children)
            while (Alive(c) && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    mPid = -1;
}

void PostgresServer::Stop() {
    if (mPid > 0) {
        ::kill(mPid, SIGINT);  // fast shutdown: sessions ended, no waiting for clients
        if (WaitFor(mPid, std::chrono::seconds(20)) < 0) Kill();
        mPid = -1;
    }
    if (!mDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(mDir, ec);
        mDir.clear();
    }
    mPort = 0;
}

PostgresServer* SharedPostgres(std::string* error) {
    static std::mutex mutex;
    static std::unique_ptr<PostgresServer> server;
    static std::string why;
    std::lock_guard lock(mutex);
    if (!server && why.empty()) {
        auto s = std::make_unique<PostgresServer>();
        if (s->Start()) server = std::move(s);
        else why = s->Error();
    }
    if (!server && error) *error = why;
    return server.get();
}

}  // namespace testkit
