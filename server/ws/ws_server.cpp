#include "server/ws/ws_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <csignal>
#include <deque>
#include <variant>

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

class Session : public Connection, public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket&& socket, GameServer& game, PgnExport& pgn) : mWs(std::move(socket)), mGame(game), mPgn(pgn) {}

    // The opening request decides: a WebSocket upgrade, or a plain GET of the game export.
    void Start() {
        beast::get_lowest_layer(mWs).expires_after(kHttpTimeout);
        http::async_read(mWs.next_layer(), mBuffer, mRequest,
                         [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRequest(ec); });
    }

    void SendBinary(std::vector<uint8_t> frame) override { Queue(std::move(frame)); }
    void SendText(std::string text) override { Queue(std::move(text)); }

    void Close() override {
        if (mClosing || !mOpen) return;
        mClosing = true;
        if (mWriting) return;  // closes once the queue has drained
        DoClose();
    }

private:
    using Message = std::variant<std::vector<uint8_t>, std::string>;

    void OnRequest(beast::error_code ec) {
        if (ec) return;
        if (!websocket::is_upgrade(mRequest)) return AnswerHttp();
        // The WebSocket keeps its own timeouts; the stream's must be off.
        beast::get_lowest_layer(mWs).expires_never();
        mWs.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        mWs.read_message_max(kHardMessageMax);
        mWs.async_accept(mRequest, [self = shared_from_this()](beast::error_code e) { self->OnAccept(e); });
    }

    void AnswerHttp() {
        beast::error_code ec;
        const std::string peer = beast::get_lowest_layer(mWs).socket().remote_endpoint(ec).address().to_string();
        const HttpReply reply = mPgn.Get(peer, std::string_view(mRequest.method_string()),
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
        mOpen = true;
        mId = mGame.OnOpen(shared_from_this());
        DoRead();
    }

    void DoRead() {
        mWs.async_read(mBuffer, [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec) {
        if (ec) return Gone();
        auto data = mBuffer.cdata();
        const auto* bytes = static_cast<const uint8_t*>(data.data());
        if (mWs.got_text())
            mGame.OnText(mId, std::string_view(reinterpret_cast<const char*>(bytes), data.size()));
        else
            mGame.OnBinary(mId, bytes, data.size());
        mBuffer.consume(mBuffer.size());
        if (!mGone) DoRead();
    }

    void Queue(Message m) {
        if (!mOpen || mGone || mClosing) return;
        mQueue.push_back(std::move(m));
        if (!mWriting) DoWrite();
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
        if (ec) return Gone();
        mQueue.pop_front();
        if (!mQueue.empty()) return DoWrite();
        if (mClosing) DoClose();
    }

    void DoClose() {
        mWs.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code) {});
    }

    // Reported once; the game drops its reference, which ends this session.
    void Gone() {
        if (mGone) return;
        mGone = true;
        mQueue.clear();
        if (mOpen) mGame.OnClose(mId);
    }

    websocket::stream<beast::tcp_stream> mWs;
    beast::flat_buffer mBuffer;
    http::request<http::empty_body> mRequest;
    GameServer& mGame;
    PgnExport& mPgn;
    std::deque<Message> mQueue;
    uint64_t mId = 0;
    bool mOpen = false;
    bool mWriting = false;
    bool mClosing = false;
    bool mGone = false;
};

}  // namespace

struct WsServer::Impl {
    Impl(const ServerSettings& settings, Storage& storage)
        : host(io),
          game(settings, storage, host, bots, &slowWork),
          pgn(storage, host, game.Settings()),
          acceptor(io),
          tick(io),
          signals(io),
          stopTimer(io) {}

    void Accept() {
        acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec) return;  // closed at shutdown
            // Moves are small frames that must leave at once.
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            std::make_shared<Session>(std::move(socket), game, pgn)->Start();
            Accept();
        });
    }

    void Tick() {
        tick.expires_after(kTickInterval);
        tick.async_wait([this](beast::error_code ec) {
            if (ec || stopping) return;
            game.Tick();
            Tick();
        });
    }

    void DoStop() {
        if (stopping) return;
        stopping = true;
        beast::error_code ec;
        acceptor.close(ec);
        signals.cancel(ec);
        tick.cancel();
        game.CloseAll();
        // A moment for the close handshakes, then out.
        stopTimer.expires_after(std::chrono::milliseconds(300));
        stopTimer.async_wait([this](beast::error_code) { io.stop(); });
    }

    asio::io_context io{1};
    AsioHost host;
    ThreadBotRunner bots;
    ThreadWork slowWork;  // password hashing
    GameServer game;
    PgnExport pgn;  // plain HTTP GETs on the same port
    tcp::acceptor acceptor;
    asio::steady_timer tick;
    asio::signal_set signals;
    asio::steady_timer stopTimer;
    bool stopping = false;
};

WsServer::WsServer(const ServerSettings& settings, Storage& storage)
    : mImpl(std::make_unique<Impl>(settings, storage)) {}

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
