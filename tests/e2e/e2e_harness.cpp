/*
 * Runs the game server and the client as child processes and drives them over pipes, for the
 * end-to-end tests. Process does the fork, the line-by-line reading and writing and the reaping;
 * Server and Client each build a command line, keep their files in temporary folders and hold one
 * Process. Server learns its address from the first line its process prints, so a restart can
 * reuse port and data. Client writes one command line and reads one JSON line back, and its
 * higher-level calls are built on that exchange. Failures come back as false, an empty optional or
 * a JSON object with "ok" false.
 */
#include "tests/e2e/e2e_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

extern char** environ;

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// The cast is needed because a duration counted in double does not convert implicitly to the
// clock's own integer ticks.
Clock::time_point After(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// The parent's environment with the changes laid over it. Names are compared up to the '=', so a
// change replaces the inherited entry instead of standing beside it.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> env;
    auto nameOf = [](const std::string& e) { return e.substr(0, e.find('=')); };
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const std::string& c : changes) replaced = replaced || nameOf(c) == nameOf(entry);
        if (!replaced) env.push_back(entry);
    }
    // An entry ending in '=' only removes: "DBUS_SESSION_BUS_ADDRESS=" drops the inherited
    // variable and adds nothing, so the child sees it unset, not empty.
    for (const std::string& c : changes)
        if (c.back() != '=') env.push_back(c);
    return env;
}

// The null-terminated array execve expects. The pointers lead into the given strings, which must
// stay alive and unchanged until the exec.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// A word of a command line in double quotes (the control interface reads \" and \\ inside).
std::string Quoted(const std::string& text) {
    std::string q = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + "\"";
}

// Shaped like a client's refusal, so callers test "ok" alone whether the client or the harness
// failed.
Json Failure(const std::string& why) { return Json{{"ok", false}, {"why", "harness: " + why}}; }

}  // namespace

// mkdtemp fills in the X's in place. If it fails, mPath stays empty and the destructor removes
// nothing.
TempFolder::TempFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data())) mPath = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    if (!mPath.empty()) std::filesystem::remove_all(mPath, ec);
}

Process::Process(const std::vector<std::string>& args, const std::vector<std::string>& env,
                 const std::string& errorLog)
    : mErrorLog(errorLog) {
    // Close-on-exec keeps these pipe ends out of other children: a stray copy of the write end
    // would stop a child from seeing its input end. The copies dup2 makes in the child lose the
    // flag and survive the exec.
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    const int err = open(errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Built before the fork, because allocating memory in the child is not async-signal-safe.
    std::vector<std::string> argStrings = args, envStrings = MergedEnvironment(env);
    std::vector<char*> argv = Pointers(argStrings), envp = Pointers(envStrings);
    const pid_t parent = getpid();
    mPid = fork();
    if (mPid == 0) {
        // Only async-signal-safe calls between fork and exec.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal would ever come; a changed
        // parent id shows that case.
        if (getppid() != parent) _exit(127);
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        if (err >= 0) dup2(err, STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The child's ends must be closed here: while the parent held out[1] itself, reading mOut
    // would never report the end of the output.
    close(in[0]);
    close(out[1]);
    if (err >= 0) close(err);
    mIn = in[1];
    mOut = out[0];
    if (mPid < 0) {
        CloseInput();
        close(mOut);
        mOut = -1;
    }
}

// An orderly end comes first: closed input and up to 2 s to leave, then Stop with SIGTERM and, if
// needed, SIGKILL.
Process::~Process() {
    if (mPid > 0 && !mStatus) {
        CloseInput();
        if (!Wait(2)) Stop(2);
    }
    CloseInput();
    if (mOut >= 0) close(mOut);
}

bool Process::WriteLine(const std::string& line) {
    if (mIn < 0) return false;
    // A child that died answers with a failed write (and its log), not with the test's end.
    static const bool ignorePipe = [] { return signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
    (void)ignorePipe;
    std::string data = line + "\n";
    const char* p = data.data();
    size_t left = data.size();
    // A pipe may take only part of the data, so the rest is written from where the last call
    // stopped.
    while (left > 0) {
        const ssize_t n = write(mIn, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// Takes one line from mBuffer, reading more only when it holds no complete line. If a read brings
// "a\nb\n", this call returns "a" and the next returns "b" without touching the pipe, even after
// the output has closed. The deadline covers the whole call, not each read.
std::optional<std::string> Process::ReadLine(double seconds) {
    const auto end = After(seconds);
    for (;;) {
        const size_t nl = mBuffer.find('\n');
        if (nl != std::string::npos) {
            std::string line = mBuffer.substr(0, nl);
            mBuffer.erase(0, nl + 1);
            return line;
        }
        if (mOut < 0) return std::nullopt;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return std::nullopt;
        pollfd fd{mOut, POLLIN, 0};
        const int r = poll(&fd, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return std::nullopt;
        char chunk[65536];
        const ssize_t n = read(mOut, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(mOut);
            mOut = -1;
            continue;  // a last line without its line break is not an answer
        }
        mBuffer.append(chunk, static_cast<size_t>(n));
    }
}

void Process::CloseInput() {
    if (mIn >= 0) close(mIn);
    mIn = -1;
}

// Polls every 5 ms, and at least once even with zero seconds. The status is kept because a child
// can be reaped only once; later calls return the stored value.
std::optional<int> Process::Wait(double seconds) {
    if (mStatus || mPid <= 0) return mStatus;
    const auto end = After(seconds);
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(mPid, &status, WNOHANG);
        if (r == mPid) {
            // Death by a signal is reported the way a shell does it: SIGKILL, 9, gives 137.
            mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return mStatus;
        }
        if (r < 0 && errno != EINTR) return mStatus = -1;
        if (Clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int Process::Stop(double seconds) {
    if (mPid <= 0) return -1;
    // A reaped process is never signalled, since its pid may already belong to another one.
    if (mStatus) return *mStatus;
    kill(mPid, SIGTERM);
    if (auto s = Wait(seconds)) return *s;
    kill(mPid, SIGKILL);
    return Wait(seconds).value_or(-1);
}

std::string Process::ErrorText() const {
    std::ifstream in(mErrorLog);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Server::Server(Options options) : mOptions(std::move(options)), mData("pavoro-e2e-server") {
    mPort = mOptions.port;
    Start();
}

Server::~Server() { Stop(); }

bool Server::Start() {
    // The old process must be gone first, as the new one uses the same port and data folder.
    Stop();
    std::ostringstream wait;
    wait << mOptions.botWait;
    std::vector<std::string> args{PAVORO_SERVER_EXE, "--port", std::to_string(mPort), "--data", mData.Path(),
                                  "--bot-wait", wait.str()};
    if (!mOptions.gift) args.insert(args.end(), {"--gift-hearts", "0"});
    args.insert(args.end(), mOptions.extraArgs.begin(), mOptions.extraArgs.end());
    // A log for each start (server-1.log, server-2.log), because Process truncates the file it
    // opens.
    const std::string log = mData.Path() + "/server-" + std::to_string(++mStarts) + ".log";
    mProcess = std::make_unique<Process>(args, std::vector<std::string>{}, log);
    // Its first line names the address it listens on.
    const std::optional<std::string> line = mProcess->ReadLine(15);
    std::smatch m;
    if (!line || !std::regex_search(*line, m, std::regex(R"(ws://127\.0\.0\.1:(\d+)/)"))) {
        mProcess.reset();
        return false;
    }
    mUrl = m[0];
    // Kept for the next Start, which then asks for the port this server really got.
    mPort = std::stoi(m[1]);
    return true;
}

void Server::Stop() {
    if (mProcess) mProcess->Stop();
    mProcess.reset();
}

Client::Client(Options options)
    : mOptions(std::move(options)), mData("pavoro-e2e-client"), mRuntime("pavoro-e2e-run") {
    std::vector<std::string> args;
    // The script goes first, so the client's whole command line becomes its arguments.
    if (mOptions.keyring) args = {"/bin/sh", PAVORO_E2E_DIR "/with_keyring.sh"};
    args.insert(args.end(), {PAVORO_EXE, "--control"});
    if (mOptions.width > 0 && mOptions.height > 0)
        args.insert(args.end(), {"--size", std::to_string(mOptions.width) + "x" + std::to_string(mOptions.height)});
    if (mOptions.headless) args.push_back("--headless");
    if (!mOptions.serverUrl.empty()) {
        args.push_back("--server");
        args.push_back(mOptions.serverUrl);
    }
    args.insert(args.end(), mOptions.extraArgs.begin(), mOptions.extraArgs.end());
    const std::string data = DataFolder();
    // Data, home and runtime folders all point into this client's temporary folders, so clients
    // share no saved state with each other or with the user's account.
    std::vector<std::string> env{"XDG_DATA_HOME=" + data, "HOME=" + data, "XDG_RUNTIME_DIR=" + mRuntime.Path(),
                                 "DBUS_SESSION_BUS_ADDRESS=", "SDL_AUDIODRIVER=dummy"};
    if (!mOptions.headless) env.push_back("SDL_VIDEODRIVER=offscreen");
    // Written before the process starts, so the preferences are there from its first read.
    if (!mOptions.preferencesText.empty()) {
        std::filesystem::create_directories(data + "/pavoro");
        std::ofstream(data + "/pavoro/preferences.txt") << mOptions.preferencesText;
    }
    mProcess = std::make_unique<Process>(args, env, data + "/client.log");
}

Client::~Client() = default;

// How long a command may itself take, so that SendRaw waits that much longer. The last word
// counts: "wait 0.05" gives 0.05, "frames 30" gives 0.5, and "until" with only a path gives 10.
double CommandSeconds(const std::string& command) {
    std::istringstream in(command);
    std::string verb, word, last;
    in >> verb;
    while (in >> word) last = word;
    char* end = nullptr;
    const double n = std::strtod(last.c_str(), &end);
    // The whole word must be a number: for a text ending in 5" the parse stops at the quote, and
    // the default applies.
    const bool number = !last.empty() && end && *end == 0 && n >= 0;
    if (verb == "wait") return number ? n : 0;
    if (verb == "until" || verb == "untiltext") return number ? n : 10;
    if (verb == "frames") return number ? n / 60 : 0;
    return 0;
}

// Commands and answers are paired by order alone, so each command must have its answer read before
// the next is sent.
Json Client::SendRaw(const std::string& line, double extraSeconds) {
    if (!mProcess->WriteLine(line)) return Failure("the client's input is closed");
    const std::optional<std::string> answer = mProcess->ReadLine(mOptions.answerSeconds + extraSeconds);
    if (!answer) return Failure("no answer to \"" + line + "\"; its log:\n" + mProcess->ErrorText());
    // With exceptions off, bad JSON comes back as a discarded value and is turned into a Failure.
    Json j = Json::parse(*answer, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return Failure("not a JSON object: " + *answer);
    return j;
}

Json Client::Send(const std::string& command) { return SendRaw(command, CommandSeconds(command)); }

bool Client::Until(const std::string& path, double seconds) {
    std::ostringstream s;
    s << seconds;
    return Send("until " + path + " " + s.str()).value("ok", false);
}

bool Client::UntilText(const std::string& text, double seconds) {
    std::ostringstream s;
    s << seconds;
    return Send("untiltext " + Quoted(text) + " " + s.str()).value("ok", false);
}

bool Client::Tap(const std::string& path) { return Send("tap " + path).value("ok", false); }

// Taps at least once, then again after each 0.05 s the client is told to wait; a failed wait ends
// the attempts early.
bool Client::TapWhenFree(const std::string& path, double seconds) {
    const auto end = After(seconds);
    for (;;) {
        if (Tap(path)) return true;
        if (Clock::now() >= end || !Send("wait 0.05").value("ok", false)) return false;
    }
}

// The condition is tested before the clock, so it is tried at least once, and each try gets a
// fresh scene.
bool Client::UntilScene(const std::function<bool(const Json& nodes)>& holds, double seconds) {
    const auto end = After(seconds);
    for (;;) {
        if (holds(Scene())) return true;
        if (Clock::now() >= end || !Send("wait 0.05").value("ok", false)) return false;
    }
}

Json Client::Scene() {
    Json j = Send("scene");
    // A failed request gives an empty array, the same as a scene without nodes.
    return j.contains("nodes") ? j["nodes"] : Json::array();
}

Json Client::SceneNode(const std::string& path) {
    for (const Json& n : Scene())
        if (n.value("path", "") == path) return n;
    // Becomes a JSON null, which callers test with is_null().
    return nullptr;
}

// The answer to "quit" is not checked; the exit status tells the outcome. Empty means the client
// is still running after the given time, and ending it is then left to Process's destructor.
std::optional<int> Client::Quit(double seconds) {
    Send("quit");
    mProcess->CloseInput();
    return mProcess->Wait(seconds);
}

}  // namespace e2e
