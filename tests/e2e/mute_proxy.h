#pragma once
// A TCP relay on 127.0.0.1 between clients and a real server that can go quiet on command, as a
// server that hangs does: the connections stay open, but nothing comes back, not even the
// answer to a ping. Or it can lose only the server's text replies (the answers to queries) while
// everything else, pings among it, goes through.
//
//   e2e::MuteProxy proxy(server.Port());
//   e2e::Client client(proxy.Url());
//   proxy.SetMode(e2e::MuteProxy::Mode::Silent);
#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace e2e {

class MuteProxy {
public:
    enum class Mode {
        Pass,      // everything relayed both ways
        Silent,    // nothing relayed either way; what comes in is read and dropped
        DropText,  // the server's WebSocket text messages dropped, all else relayed
    };

    explicit MuteProxy(int serverPort);
    ~MuteProxy();
    MuteProxy(const MuteProxy&) = delete;
    MuteProxy& operator=(const MuteProxy&) = delete;

    bool Listening() const { return mListen >= 0; }
    std::string Url() const;
    // For the connections open now and the ones that come later; a connection that was silent
    // once stays silent.
    void SetMode(Mode mode) { mMode = mode; }
    // Connections accepted so far.
    int Accepted() const { return mAccepted; }

    // At most this many relayed at once; more are closed as they come.
    static constexpr int MaxConnections = 32;

private:
    struct Pair;
    void Run();

    const int mServerPort;
    int mListen = -1;
    int mPort = 0;
    int mWake[2] = {-1, -1};
    std::atomic<Mode> mMode{Mode::Pass};
    std::atomic<int> mAccepted{0};
    std::thread mThread;
};

}  // namespace e2e
