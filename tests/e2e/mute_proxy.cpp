/*
 * Relays TCP connections between local clients and a server on loopback, and can swallow all
 * traffic or just the server's WebSocket text messages. The constructor opens the listening socket
 * and starts one thread in Run, which polls every socket and owns all the pairs, so only the mode
 * and the accept count are atomics shared with callers. In each pair, bytes read from one side are
 * queued in a string for the other, with the server's bytes passing through TextFilter first. The
 * destructor wakes the thread through a pipe and joins it before closing the descriptors it polls.
 */
#include "tests/e2e/mute_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <list>
#include <vector>

namespace e2e {

namespace {

constexpr size_t kMaxPending = 4u << 20;  // bytes waiting for a slow reader before the pair is cut

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

void NonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// The server's byte stream, split into what is relayed and what is dropped: its HTTP answer to
// the upgrade passes as it is, then whole WebSocket frames, a text message's frames (its
// continuations among them) left out.
class TextFilter {
public:
    // What of `in` goes on, now that it has come; text messages only when `dropText` is false.
    // The stream is followed either way, so that the mode may change between two frames.
    std::string Feed(const char* in, size_t n, bool dropText) {
        // Reads need not end on frame boundaries, so an incomplete tail stays in the buffer until
        // a later call completes it.
        mBuffer.append(in, n);
        std::string out;
        if (!mFramed) {
            const size_t end = mBuffer.find("\r\n\r\n");
            if (end == std::string::npos) return out;
            // The 4 keeps the blank line with the answer; bytes that came after it in the same
            // read are already frames.
            out = mBuffer.substr(0, end + 4);
            mBuffer.erase(0, end + 4);
            mFramed = true;
        }
        for (;;) {
            const size_t size = FrameSize();
            // Even the smallest frame has a two-byte header, so 0 can't be mistaken for a real
            // size.
            if (size == 0 || mBuffer.size() < size) return out;
            const uint8_t b0 = static_cast<uint8_t>(mBuffer[0]);
            const uint8_t opcode = b0 & 0x0F;
            const bool fin = (b0 & 0x80) != 0;
            bool drop = false;
            if (opcode == 0x1) {
                drop = true;
                // An unfinished text frame marks the continuations after it as text too. Control
                // frames may come between them; they match neither branch, so they pass and leave
                // the mark alone.
                mDroppingMessage = !fin;
            } else if (opcode == 0x0) {
                drop = mDroppingMessage;
                if (fin) mDroppingMessage = false;
            }
            if (!drop || !dropText) out.append(mBuffer, 0, size);
            mBuffer.erase(0, size);
        }
    }

private:
    // Header and payload of the first frame, or 0 while its header is incomplete.
    size_t FrameSize() const {
        if (mBuffer.size() < 2) return 0;
        const auto* b = reinterpret_cast<const uint8_t*>(mBuffer.data());
        size_t header = 2;
        uint64_t length = b[1] & 0x7F;
        // 126 and 127 announce a 16-bit or 64-bit big-endian length. With 126 and then bytes 0x01
        // 0x2C, the payload is 300 and the whole frame 304 bytes.
        if (length == 126) {
            header += 2;
            if (mBuffer.size() < header) return 0;
            length = (uint64_t{b[2]} << 8) | b[3];
        } else if (length == 127) {
            header += 8;
            if (mBuffer.size() < header) return 0;
            length = 0;
            for (int i = 2; i < 10; ++i) length = (length << 8) | b[i];
        }
        // A masked frame carries a four-byte key between the length and the payload.
        if (b[1] & 0x80) header += 4;
        return header + static_cast<size_t>(length);
    }

    std::string mBuffer;
    bool mFramed = false;
    bool mDroppingMessage = false;
};

}  // namespace

struct MuteProxy::Pair {
    int Client = -1;
    int Server = -1;
    std::string ToClient, ToServer;
    TextFilter Filter;
    bool Dead = false;
    // Went silent once: stays so (its streams have lost bytes), as the connections of a server
    // that hung do; a server that comes back serves new ones.
    bool Muted = false;

    // Owns both sockets, so a pair must not be copied: the copy would close them a second time.
    ~Pair() {
        if (Client >= 0) close(Client);
        if (Server >= 0) close(Server);
    }
};

MuteProxy::MuteProxy(int serverPort) : mServerPort(serverPort) {
    if (pipe2(mWake, O_CLOEXEC | O_NONBLOCK) != 0) return;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    // Port 0 lets the system pick a free one; getsockname then reads back which.
    sockaddr_in a = Loopback(0);
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close(fd);
        return;
    }
    NonBlocking(fd);
    mListen = fd;
    mPort = ntohs(a.sin_port);
    // Started last, since Run uses the descriptors set above. After an earlier return there is no
    // thread and Listening() is false.
    mThread = std::thread([this] { Run(); });
}

MuteProxy::~MuteProxy() {
    if (mThread.joinable()) {
        const char stop = 0;
        (void)!write(mWake[1], &stop, 1);
        mThread.join();
    }
    if (mListen >= 0) close(mListen);
    for (int fd : mWake)
        if (fd >= 0) close(fd);
}

std::string MuteProxy::Url() const { return "ws://127.0.0.1:" + std::to_string(mPort) + "/"; }

void MuteProxy::Run() {
    std::list<Pair> pairs;
    char chunk[65536];
    for (;;) {
        // Rebuilt each round: the wake pipe, the listener, then client and server of each pair in
        // list order.
        std::vector<pollfd> fds{{mWake[0], POLLIN, 0}, {mListen, POLLIN, 0}};
        for (Pair& p : pairs) {
            // POLLOUT is asked for only with bytes queued; an idle socket is nearly always
            // writable and would keep poll from sleeping.
            fds.push_back({p.Client, static_cast<short>(POLLIN | (p.ToClient.empty() ? 0 : POLLOUT)), 0});
            fds.push_back({p.Server, static_cast<short>(POLLIN | (p.ToServer.empty() ? 0 : POLLOUT)), 0});
        }
        // SetMode doesn't wake the thread, so the 100 ms timeout is what lets quiet connections
        // notice a new mode.
        if (poll(fds.data(), fds.size(), 100) < 0 && errno != EINTR) return;
        if (fds[0].revents) return;
        if (fds[1].revents & POLLIN) {
            const int c = accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (c >= 0) {
                // Counted before the limit and the connect, so connections closed at once are
                // included.
                ++mAccepted;
                const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in a = Loopback(mServerPort);
                if (static_cast<int>(pairs.size()) >= MaxConnections || s < 0 ||
                    connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                    close(c);
                    if (s >= 0) close(s);
                } else {
                    NonBlocking(s);
                    const int one = 1;
                    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    Pair& p = pairs.emplace_back();
                    p.Client = c;
                    p.Server = s;
                }
            }
        }
        size_t i = 2;
        for (Pair& p : pairs) {
            // With two pairs polled there are six entries; a third, just accepted, would start at
            // index 6 and has none.
            if (i + 1 >= fds.size()) break;  // accepted in this round: polled from the next one
            const pollfd& cf = fds[i++];
            const pollfd& sf = fds[i++];
            const Mode mode = mMode;
            // Set before the reads, so bytes arriving in this round are already dropped.
            p.Muted = p.Muted || mode == Mode::Silent;
            auto pump = [&](int from, const pollfd& pf, std::string& to, bool fromServer) {
                // Hang-ups and errors are read as well, so that read reports them and the pair is
                // marked dead.
                if (!(pf.revents & (POLLIN | POLLHUP | POLLERR))) return;
                const ssize_t n = read(from, chunk, sizeof chunk);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                    p.Dead = true;
                    return;
                }
                if (n < 0) return;
                // Dropped only after the read: the sender never stalls on a full socket, and a
                // close is still noticed.
                if (p.Muted) return;
                if (fromServer) to += p.Filter.Feed(chunk, static_cast<size_t>(n), mode == Mode::DropText);
                else to.append(chunk, static_cast<size_t>(n));
            };
            auto flush = [&](int fd, const pollfd& pf, std::string& pending) {
                if (!(pf.revents & POLLOUT) || pending.empty()) return;
                const ssize_t n = write(fd, pending.data(), pending.size());
                // A short write leaves the rest queued for a later round.
                if (n > 0) pending.erase(0, static_cast<size_t>(n));
                else if (n < 0 && errno != EAGAIN && errno != EINTR) p.Dead = true;
            };
            pump(p.Client, cf, p.ToServer, false);
            pump(p.Server, sf, p.ToClient, true);
            flush(p.Client, cf, p.ToClient);
            flush(p.Server, sf, p.ToServer);
            if (p.ToClient.size() > kMaxPending || p.ToServer.size() > kMaxPending) p.Dead = true;
        }
        // Removed only after the walk, which relies on the list and the poll entries staying in
        // step.
        pairs.remove_if([](const Pair& p) { return p.Dead; });
    }
}

}  // namespace e2e
