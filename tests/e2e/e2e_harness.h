#pragma once
// End-to-end tests: a real pavoro-server and real client processes driven through `--control`.
// Every process gets its own temporary folder, every wait has a time-out, and everything started
// is killed when its object goes, so tests run in parallel and leave nothing behind.
//
//   e2e::Server server;                          // free port, fresh data folder
//   e2e::Client client(server.Url());
//   ASSERT_TRUE(client.UntilText("Connected"));
//   EXPECT_TRUE(client.Send("tap Canvas/Menu/Play")["ok"]);
#include <sys/types.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using Json = nlohmann::json;

// A fresh folder under the system's temporary one, removed with everything in it.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "pavoro-e2e");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

// A child process with its standard input and output on pipes and its standard error in a file.
// It dies with the test process (PR_SET_PDEATHSIG) and is killed when the object goes.
class Process {
public:
    // `env` entries ("NAME=value") replace or add to the test's environment; "NAME=" removes it.
    Process(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& errorLog);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Started() const { return mPid > 0; }
    bool WriteLine(const std::string& line);
    // The next line of its standard output, waiting at most `seconds`; nullopt on time-out or end.
    std::optional<std::string> ReadLine(double seconds);
    void CloseInput();
    // Waits at most `seconds` for it to exit: its exit code, 128 + the signal that ended it, or
    // nullopt while it still runs.
    std::optional<int> Wait(double seconds);
    // SIGTERM, then SIGKILL after `seconds`; the exit status as Wait gives it.
    int Stop(double seconds = 5);
    const std::string& ErrorLog() const { return mErrorLog; }
    // The standard error written so far (for failure messages).
    std::string ErrorText() const;

private:
    pid_t mPid = -1;
    int mIn = -1, mOut = -1;
    std::string mBuffer;
    std::string mErrorLog;
    std::optional<int> mStatus;
};

// pavoro-server on 127.0.0.1 with a fresh data folder.
class Server {
public:
    struct Options {
        int port = 0;           // 0: a free one, chosen by the server
        double botWait = 0;     // seconds a lone player waits for the bot (0: no bot)
        // The gift offered at sign-in (a dialog over the menu); off, a sign-in lands on the menu.
        bool gift = false;
        std::vector<std::string> extraArgs;
    };
    Server() : Server(Options{}) {}
    explicit Server(Options options);
    ~Server();

    // Starts it again on the same port and data folder (after Stop); false when it does not answer.
    bool Start();
    void Stop();
    bool Running() const { return mProcess != nullptr; }
    const std::string& Url() const { return mUrl; }
    int Port() const { return mPort; }
    const std::string& DataFolder() const { return mData.Path(); }

private:
    Options mOptions;
    TempFolder mData;
    std::unique_ptr<Process> mProcess;
    std::string mUrl;
    int mPort = 0;
    int mStarts = 0;
};

// A pavoro client under --control, with its own data folder (preferences, cache) and no access to
// the desktop's keyring.
class Client {
public:
    struct Options {
        std::string serverUrl;          // empty: the settings file's server
        bool headless = true;           // false: a window on SDL's offscreen driver
        int width = 450, height = 800;  // 0: no --size (a window opens as the last run left it)
        std::vector<std::string> extraArgs;
        double answerSeconds = 30;      // longest wait for one answer beyond the command's own
        // The folder of its preferences and cache; empty: a fresh one of its own. A client started
        // again on the folder of one that quit finds what that one saved.
        std::string dataFolder;
        // A private session bus with the desktop's keyring (kept in the data folder) instead of
        // none: the saved password has a credential store to live in.
        bool keyring = false;
        std::string preferencesText;    // the preferences file it starts with (none when empty)
    };
    Client() : Client(Options{}) {}
    explicit Client(Options options);
    // Headless, against the server at `serverUrl`.
    explicit Client(const std::string& serverUrl) : Client(WithServer(serverUrl)) {}
    ~Client();

    // Sends one command line and returns its answer; {"ok":false,"why":"harness: ..."} when none
    // comes (the process died or stayed silent) or it is not JSON.
    Json Send(const std::string& command);
    // A line sent as is (no check that it is one line), for malformed input.
    Json SendRaw(const std::string& line, double extraSeconds = 0);
    bool Until(const std::string& path, double seconds = 10);
    bool UntilText(const std::string& text, double seconds = 10);
    bool Tap(const std::string& path);
    // Taps `path` as soon as a touch reaches it (an overlay still up, the node not there yet),
    // trying again for at most `seconds`.
    bool TapWhenFree(const std::string& path, double seconds = 10);
    // Until `holds` is true of the scene's nodes, looking again every 50 ms for at most `seconds`.
    bool UntilScene(const std::function<bool(const Json& nodes)>& holds, double seconds = 10);
    // The `scene` answer's nodes; the node at `path` (null when absent from the scene).
    Json Scene();
    Json SceneNode(const std::string& path);
    // `quit`, then its exit code (nullopt when it did not exit in time).
    std::optional<int> Quit(double seconds = 10);
    Process& GetProcess() { return *mProcess; }
    const std::string& DataFolder() const { return mOptions.dataFolder.empty() ? mData.Path() : mOptions.dataFolder; }

private:
    static Options WithServer(const std::string& url) {
        Options o;
        o.serverUrl = url;
        return o;
    }
    Options mOptions;
    TempFolder mData;
    // The runtime folder (sockets, the keyring daemon's control folder) apart from the data
    // folder: what the daemon adds and removes there as it comes and goes is no test's concern.
    TempFolder mRuntime;
    std::unique_ptr<Process> mProcess;
};

// The number in a command such as "until PATH 12" or "wait 3": how long it may run by itself.
double CommandSeconds(const std::string& command);

}  // namespace e2e
