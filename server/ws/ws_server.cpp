#include "server/ws/ws_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <variant>

#include "server/core/address_ration.h"
#include "server/core/bot_player.h"
#include "server/core/game_server.h"
#include "server/core/pgn_export.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Beast's own cap: a frame past this closes the connection. Smaller oversized frames are
// dropped by the game logic's own, tighter limit.
constexpr size_t kHardMessageMax = 64 * 1024;
constexpr auto kTickInterval = std::chrono::milliseconds(100);
// How long the opening HTTP request (an upgrade, or a plain GET) and a plain answer may take.
constexpr auto kHttpTimeout = std::chrono::seconds(30);
// After a failed accept (out of descriptors, say), a pause before the next try.
constexpr auto kAcceptBackOff = std::chrono::milliseconds(50);
// A connection turned away (server full) gets this long for its close handshake.
constexpr auto kRefusalTimeout = std::chrono::seconds(5);
// After a connection refused by its address's ration, the pause before the next accept: a storm
// of reconnects costs the server at most a refusal a millisecond.
constexpr auto kRefusalPause = std::chrono::milliseconds(1);
// How often connections refused by the per-address ration are told in the log.
constexpr double kRefusalLogSeconds = 10.0;

class AsioHost : public ServerHost {
public:
    explicit AsioHost(asio::io_context& io) : mIo(io) {}
    double Now() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    int64_t UnixNow() override {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    void Post(std::function<void()> fn) override { asio::post(mIo, std::move(fn)); }

private:
    asio::io_context& mIo;
};

using Clock = std::chrono::steady_clock;

Clock::duration Seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

// One line on standard error: what an operator reads in the server's log.
void LogLine(const std::string& line) { std::fprintf(stderr, "pavoro-server: %s\n", line.c_str()); }

class Session : public Connection, public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket&& socket, GameServer& game, PgnExport& pgn, std::string peer, std::function<void()> onGone)
        : mWs(std::move(socket)), mGame(game), mPgn(pgn), mPeer(std::move(peer)), mIdleTimer(mWs.get_executor()),
          mLifeTimer(mWs.get_executor()), mOnGone(std::move(onGone)) {}
    ~Session() override {
        if (mOnGone) mOnGone();
    }

    // The opening request decides: a WebSocket upgrade, or a plain GET of the game export.
    void Start() {
        beast::get_lowest_layer(mWs).expires_after(kHttpTimeout);
        http::async_read(mWs.next_layer(), mBuffer, mRequest,
                         [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRequest(ec); });
    }

    void SendBinary(std::vector<uint8_t> frame) override { Queue(std::move(frame)); }
    void SendText(std::string text) override { Queue(std::move(text)); }

    void Drop(const std::string& why) override {
        if (mAborted || mGone) return;
        LogLine("dropped " + Who() + ": " + why);
        Abort();
    }

    void Close() override {
        if (mClosing || !mOpen || mAborted) return;
        mClosing = true;
        if (mWriting) return;  // closes once the queue has drained
        DoClose();
    }

private:
    using Message = std::variant<std::vector<uint8_t>, std::string>;

    void OnRequest(beast::error_code ec) {
        if (ec) return;
        if (!websocket::is_upgrade(mRequest)) return AnswerHttp();
        // The WebSocket keeps its own timeouts; the stream's must be off. Idle connections are
        // closed by our own timer, which only a whole message or a ping resets: Beast's would be
        // kept alive by a trickle of bytes or by answers to its pings.
        beast::get_lowest_layer(mWs).expires_never();
        auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
        timeouts.idle_timeout = websocket::stream_base::none();
        timeouts.keep_alive_pings = false;
        mWs.set_option(timeouts);
        mWs.read_message_max(kHardMessageMax);
        // Runs inside a read, which holds the session.
        mWs.control_callback([this](websocket::frame_type kind, beast::string_view) { OnControl(kind); });
        mWs.async_accept(mRequest, [self = shared_from_this()](beast::error_code e) { self->OnAccept(e); });
    }

    void AnswerHttp() {
        const HttpReply reply = mPgn.Get(mPeer, std::string_view(mRequest.method_string()),
                                         std::string_view(mRequest.target()));
        auto res = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(reply.Status),
                                                                       mRequest.version());
        res->set(http::field::content_type, reply.ContentType);
        res->keep_alive(false);
        res->body() = reply.Body;
        res->prepare_payload();
        http::async_write(mWs.next_layer(), *res, [self = shared_from_this(), res](beast::error_code, size_t) {
            beast::error_code ignored;
            beast::get_lowest_layer(self->mWs).socket().shutdown(tcp::socket::shutdown_send, ignored);
        });
    }

    void OnAccept(beast::error_code ec) {
        if (ec) return;
        const ServerSettings& settings = mGame.Settings();
        if (mGame.ConnectionCount() >= static_cast<size_t>(std::max(settings.MaxConnections, 0))) {
            auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
            timeouts.handshake_timeout = kRefusalTimeout;
            timeouts.idle_timeout = websocket::stream_base::none();
            mWs.set_option(timeouts);
            mWs.async_close(websocket::close_reason(websocket::close_code::try_again_later, "server full"),
                            [self = shared_from_this()](beast::error_code) {});
            return;
        }
        mOpen = true;
        mId = mGame.OnOpen(shared_from_this(), mPeer);
        Heard();
        Alive();
        WatchIdle();
        WatchLife();
        DoRead();
    }

    // A message or a ping: the client is using the connection.
    void Heard() { mLastHeard = Clock::now(); }
    // Anything at all, a pong too: the client is there.
    void Alive() { mLastAlive = Clock::now(); }

    std::string Who() const { return "connection " + std::to_string(mId) + " from " + mPeer; }

    // A connection silent for the quiet time is pinged; nothing within the answer time after
    // that, and it is dropped (its seat then has the table's reconnect grace, as after a close).
    void WatchLife() {
        const Clock::duration quiet = Seconds(mGame.Settings().PingQuietSeconds);
        const Clock::duration answer = Seconds(mGame.Settings().PingAnswerSeconds);
        mLifeTimer.expires_at(mPingedAt ? *mPingedAt + answer : mLastAlive + quiet);
        mLifeTimer.async_wait([self = shared_from_this(), quiet, answer](beast::error_code ec) {
            if (ec || self->mGone || self->mAborted) return;
            const Clock::time_point now = Clock::now();
            if (self->mPingedAt && self->mLastAlive < *self->mPingedAt) {
                if (now - *self->mPingedAt < answer) return self->WatchLife();
                char silent[32];
                std::snprintf(silent, sizeof silent, "%.1f",
                              std::chrono::duration<double>(now - self->mLastAlive).count());
                LogLine("dropped " + self->Who() + ": silent for " + silent + " s, no answer to a ping");
                return self->Abort();
            }
            self->mPingedAt.reset();
            if (now - self->mLastAlive >= quiet) self->Ping(now);
            self->WatchLife();
        });
    }

    void Ping(Clock::time_point now) {
        mPingedAt = now;
        if (mPinging || mClosing) return;  // one control write at a time; a close ends it anyway
        mPinging = true;
        mWs.async_ping({}, [self = shared_from_this()](beast::error_code) {
            self->mPinging = false;
            if (self->mCloseAfterPing) self->DoClose();
        });
    }

    void WatchIdle() {
        const auto idle = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(mGame.Settings().IdleSeconds));
        mIdleTimer.expires_at(mLastHeard + idle);
        mIdleTimer.async_wait([self = shared_from_this(), idle](beast::error_code ec) {
            if (ec || self->mGone) return;
            if (std::chrono::steady_clock::now() - self->mLastHeard >= idle) return self->Abort();
            self->WatchIdle();
        });
    }

    void OnControl(websocket::frame_type kind) {
        if (kind == websocket::frame_type::close || mAborted) return;
        Alive();
        if (kind == websocket::frame_type::ping) Heard();
        if (kind == websocket::frame_type::pong && !mPingedAt && !mStrayPongLogged) {
            // Allowed (a one-way heartbeat), but not what our client does: noted once.
            mStrayPongLogged = true;
            LogLine(Who() + ": a pong that answers no ping (further ones not logged)");
        }
        // Counted by the game after this read step, not inside it.
        asio::post(mWs.get_executor(), [self = shared_from_this()] {
            if (!self->mGone) self->mGame.OnControl(self->mId);
        });
    }

    void DoRead() {
        mWs.async_read(mBuffer, [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec) {
        if (ec) {
            // A peer that breaks the protocol (a control frame over 125 bytes, a frame past the
            // cap, bad framing) is told in the log; ordinary ends are not.
            if (ec == websocket::condition::protocol_violation || ec == websocket::error::buffer_overflow)
                LogLine("dropped " + Who() + ": " + ec.message());
            return Gone();
        }
        Heard();
        Alive();
        auto data = mBuffer.cdata();
        const auto* bytes = static_cast<const uint8_t*>(data.data());
        if (mWs.got_text())
            mGame.OnText(mId, std::string_view(reinterpret_cast<const char*>(bytes), data.size()));
        else
            mGame.OnBinary(mId, bytes, data.size());
        mBuffer.consume(mBuffer.size());
        if (!mGone) DoRead();
    }

    static size_t SizeOf(const Message& m) {
        return std::visit([](const auto& v) { return v.size(); }, m);
    }

    void Queue(Message m) {
        if (!mOpen || mGone || mClosing || mAborted) return;
        mQueuedBytes += SizeOf(m);
        mQueue.push_back(std::move(m));
        // A client that does not read: dropped rather than buffered without end.
        if (mQueuedBytes > mGame.Settings().SendQueueMaxBytes) return Abort();
        if (!mWriting) DoWrite();
    }

    // Ends the connection without a close handshake and frees what waits to be sent. The
    // failing reads and writes report Gone later, so the game never hears of it while it calls
    // into this session.
    void Abort() {
        if (mAborted) return;
        mAborted = true;
        DropQueue();
        beast::error_code ignored;
        beast::get_lowest_layer(mWs).socket().close(ignored);
    }

    // All but a message being written, whose bytes the write still uses.
    void DropQueue() {
        while (mQueue.size() > (mWriting ? 1u : 0u)) {
            mQueuedBytes -= SizeOf(mQueue.back());
            mQueue.pop_back();
        }
    }

    void DoWrite() {
        mWriting = true;
        Message& m = mQueue.front();
        auto done = [self = shared_from_this()](beast::error_code ec, size_t) { self->OnWrite(ec); };
        if (auto* bin = std::get_if<std::vector<uint8_t>>(&m)) {
            mWs.binary(true);
            mWs.async_write(asio::buffer(*bin), std::move(done));
        } else {
            mWs.text(true);
            mWs.async_write(asio::buffer(std::get<std::string>(m)), std::move(done));
        }
    }

    void OnWrite(beast::error_code ec) {
        mWriting = false;
        mQueuedBytes -= SizeOf(mQueue.front());
        mQueue.pop_front();
        if (ec) return Gone();
        if (!mQueue.empty()) return DoWrite();
        if (mClosing) DoClose();
    }

    void DoClose() {
        // A close may not overlap a ping: it follows when the ping is out.
        if (mPinging) {
            mCloseAfterPing = true;
            return;
        }
        mCloseAfterPing = false;
        mWs.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code) {});
    }

    // Reported once; the game drops its reference, which ends this session.
    void Gone() {
        if (mGone) return;
        mGone = true;
        mIdleTimer.cancel();
        mLifeTimer.cancel();
        DropQueue();
        // A write still waiting on a peer that does not read would hold the session forever.
        if (mWriting) Abort();
        if (mOpen) mGame.OnClose(mId);
    }

    websocket::stream<beast::tcp_stream> mWs;
    beast::flat_buffer mBuffer;
    http::request<http::empty_body> mRequest;
    GameServer& mGame;
    PgnExport& mPgn;
    const std::string mPeer;
    asio::steady_timer mIdleTimer;
    asio::steady_timer mLifeTimer;
    Clock::time_point mLastHeard;
    Clock::time_point mLastAlive;
    std::optional<Clock::time_point> mPingedAt;  // our ping, not answered yet
    bool mPinging = false;
    bool mCloseAfterPing = false;
    bool mStrayPongLogged = false;
    std::function<void()> mOnGone;
    std::deque<Message> mQueue;
    size_t mQueuedBytes = 0;
    uint64_t mId = 0;
    bool mOpen = false;
    bool mWriting = false;
    bool mClosing = false;
    bool mGone = false;
    bool mAborted = false;
};

}  // namespace

struct WsServer::Impl {
    Impl(const ServerSettings& settings, Storage& storage, Presence* presence)
        : host(io),
          slowWork(settings.PwHashThreads, static_cast<size_t>(std::max(settings.PwHashQueueMax, 0))),
          game(settings, storage, host, bots, &slowWork, presence),
          pgn(storage, host, game.Settings()),
          connects(settings.ConnectBurst, settings.ConnectPerSecond),
          acceptor(io),
          acceptRetry(io),
          tick(io),
          signals(io),
          stopTimer(io) {}

    void Accept() {
        acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (stopping || ec == asio::error::operation_aborted) return;  // closed at shutdown
            if (ec) {
                // Out of descriptors or memory, or a connection gone before it was taken: all
                // pass. Waiting a moment keeps a full descriptor table from spinning the loop.
                acceptRetry.expires_after(kAcceptBackOff);
                acceptRetry.async_wait([this](beast::error_code wait) {
                    if (!wait && !stopping) Accept();
                });
                return;
            }
            beast::error_code ignored;
            auto peer = socket.remote_endpoint(ignored).address().to_string();
            // The address's ration, before anything is read: a refused connection costs its accept
            // and a reset (no lingering close), whatever it meant to send.
            const std::string key = AddressRation::KeyOf(peer);
            const int32_t most = game.Settings().MaxConnectionsPerAddress;
            auto held = open->find(key);
            if ((most > 0 && held != open->end() && held->second >= most) || !connects.Take(key, host.Now())) {
                ++refused[key];
                socket.set_option(asio::socket_base::linger(true, 0), ignored);
                socket.close(ignored);
                // A storm of them waits in the kernel's queue meanwhile instead of taking the
                // thread from the tables; everyone's next connection is taken a moment later.
                acceptRetry.expires_after(kRefusalPause);
                acceptRetry.async_wait([this](beast::error_code wait) {
                    if (!wait && !stopping) Accept();
                });
                return;
            }
            ++(*open)[key];
            // Moves are small frames that must leave at once.
            socket.set_option(tcp::no_delay(true), ignored);
            auto release = [open = open, key] {
                auto it = open->find(key);
                if (it != open->end() && --it->second <= 0) open->erase(it);
            };
            std::make_shared<Session>(std::move(socket), game, pgn, std::move(peer), std::move(release))->Start();
            Accept();
        });
    }

    // Once in a while: what the rations refused, one line per address (a few at most), and the
    // connection ration's table cleared of addresses gone quiet.
    void Watch() {
        const double now = host.Now();
        if (now - lastRefusalLog < kRefusalLogSeconds) return;
        lastRefusalLog = now;
        connects.Prune(now);
        int shown = 0;
        for (const auto& [address, count] : refused)
            if (shown++ < 5) LogLine("refused " + std::to_string(count) + " new connections from " + address + " over its ration");
        if (shown > 5) LogLine("... and from " + std::to_string(shown - 5) + " more addresses");
        refused.clear();
    }

    void Tick() {
        // On a steady beat: a tick handled late does not push every later one back (the bot's
        // answers wait for a tick).
        const auto now = asio::steady_timer::clock_type::now();
        const auto next = tick.expiry() + kTickInterval;
        tick.expires_at(next > now ? next : now + kTickInterval);
        tick.async_wait([this](beast::error_code ec) {
            if (ec || stopping) return;
            game.Tick();
            Watch();
            if (onTick) onTick();
            Tick();
        });
    }

    void DoStop() {
        if (stopping) return;
        stopping = true;
        beast::error_code ec;
        acceptor.close(ec);
        acceptRetry.cancel();
        signals.cancel(ec);
        tick.cancel();
        game.CloseAll();
        // A moment for the close handshakes, then out.
        stopTimer.expires_after(std::chrono::milliseconds(300));
        stopTimer.async_wait([this](beast::error_code) { io.stop(); });
    }

    asio::io_context io{1};
    AsioHost host;
    // Connections open per address key; sessions hold it (they may outlive these members).
    std::shared_ptr<std::unordered_map<std::string, int32_t>> open =
        std::make_shared<std::unordered_map<std::string, int32_t>>();
    ThreadBotRunner bots;
    ThreadWork slowWork;  // password hashing
    GameServer game;
    PgnExport pgn;  // plain HTTP GETs on the same port
    AddressRation connects;
    std::map<std::string, int> refused;  // since the last log line
    double lastRefusalLog = 0;
    tcp::acceptor acceptor;
    asio::steady_timer acceptRetry;
    asio::steady_timer tick;
    asio::signal_set signals;
    asio::steady_timer stopTimer;
    bool stopping = false;
    std::function<void()> onTick;
};

WsServer::WsServer(const ServerSettings& settings, Storage& storage, Presence* presence)
    : mImpl(std::make_unique<Impl>(settings, storage, presence)) {}

WsServer::~WsServer() {
    // Sessions hold the io_context's sockets: let the game drop them before the context goes.
    mImpl->io.stop();
}

uint16_t WsServer::Listen(uint16_t port, std::string* error) {
    beast::error_code ec;
    tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), port);
    auto& a = mImpl->acceptor;
    a.open(ep.protocol(), ec);
    if (!ec) a.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) a.bind(ep, ec);
    if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        if (error) *error = ec.message();
        return 0;
    }
    mImpl->Accept();
    return a.local_endpoint().port();
}

void WsServer::StopOnSignals() {
    mImpl->signals.add(SIGINT);
    mImpl->signals.add(SIGTERM);
    mImpl->signals.async_wait([this](beast::error_code ec, int) {
        if (!ec) mImpl->DoStop();
    });
}

void WsServer::Run() {
    mImpl->Tick();
    mImpl->io.run();
}

void WsServer::Stop() {
    asio::post(mImpl->io, [this] { mImpl->DoStop(); });
}

GameServer& WsServer::Game() { return mImpl->game; }

ServerHost& WsServer::Host() { return mImpl->host; }

void WsServer::OnTick(std::function<void()> fn) { mImpl->onTick = std::move(fn); }
