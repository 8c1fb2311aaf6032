/*
 * Runs one WebSocket connection, plain or TLS, on an io thread owned by the client. Public calls
 * only post work to that thread, so the session needs no locks; the one value shared across
 * threads is the atomic alive flag. A session goes through resolve, connect, TLS handshake if
 * needed and WebSocket handshake, then keeps one read pending and writes its queue one message at
 * a time. Its end is reported once, from whichever of failure or close comes first, and messages
 * still queued are then answered with false.
 */
#include "platform/ws/beast_web_socket.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <thread>
#include <variant>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

using PlainStream = websocket::stream<beast::tcp_stream>;
using TlsStream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

struct Address {
    bool Tls = false;
    std::string Host;
    std::string Port;
    std::string Target;
};

std::optional<Address> ParseUrl(std::string_view url) {
    Address a;
    if (url.starts_with("wss://")) {
        a.Tls = true;
        url.remove_prefix(6);
    } else if (url.starts_with("ws://")) {
        url.remove_prefix(5);
    } else {
        return std::nullopt;
    }
    size_t slash = url.find('/');
    std::string_view authority = url.substr(0, slash);
    a.Target = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
    size_t colon = authority.rfind(':');
    if (colon == std::string_view::npos) {
        a.Host = std::string(authority);
        a.Port = a.Tls ? "443" : "80";
    } else {
        a.Host = std::string(authority.substr(0, colon));
        a.Port = std::string(authority.substr(colon + 1));
        int port = 0;
        auto [end, ec] = std::from_chars(a.Port.data(), a.Port.data() + a.Port.size(), port);
        // The whole text after the colon must be a number: "80x" stops early at the x, an empty
        // port fails to parse, and 0 and 65536 are out of range.
        if (ec != std::errc() || end != a.Port.data() + a.Port.size() || port < 1 || port > 65535) return std::nullopt;
    }
    if (a.Host.empty()) return std::nullopt;
    return a;
}

// Fractions of a millisecond are cut off: 2.5 becomes 2500 ms, 0.0004 becomes 0.
std::chrono::milliseconds Millis(double seconds) {
    return std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
}

// %g drops trailing zeros, so 20.0 reads "20 s" and 2.5 reads "2.5 s".
std::string SecondsText(double seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g s", seconds);
    return buf;
}

struct Outgoing {
    bool Binary = true;
    std::string Bytes;
    IWebSocketClient::Completion Done;
};

// Everything below runs on the client's io thread.
class Session : public std::enable_shared_from_this<Session> {
public:
    // The TLS context and the alive flag are kept by reference, so both must outlive the session.
    // The stream type is settled here, once, by the address's scheme.
    Session(asio::io_context& ioc, ssl::context& tls, Address address, std::string subProtocol,
            IWebSocketClient::Events events, std::atomic<bool>& alive, const BeastWebSocketOptions& options)
        : mTlsContext(tls), mAddress(std::move(address)), mSubProtocol(std::move(subProtocol)),
          mEvents(std::move(events)), mAlive(alive), mResolver(ioc), mTimer(ioc), mPongTimer(ioc),
          mMessageTimer(ioc), mTimeout(Millis(options.ConnectTimeoutSeconds)),
          mLinkTimeoutSeconds(options.LinkTimeoutSeconds) {
        if (mAddress.Tls) mStream.emplace<TlsStream>(ioc, mTlsContext);
        else mStream.emplace<PlainStream>(ioc);
    }

    // Needs a shared_ptr owner already, as shared_from_this is used; hence it is separate from the
    // constructor. Each handler holds `self`, which keeps the session alive while an operation is
    // pending.
    void Start() {
        auto self = shared_from_this();
        // One deadline covers everything from resolving to the end of the WebSocket handshake;
        // OnOpen cancels it.
        mTimer.expires_after(mTimeout);
        mTimer.async_wait([self](beast::error_code ec) {
            // Cancelling cannot recall a handler that is already queued with success, so the flags
            // are checked as well as the error.
            if (ec || self->mOpened || self->mFinished) return;
            self->Abort("timed out");
        });
        mResolver.async_resolve(mAddress.Host, mAddress.Port,
                                [self](beast::error_code ec, tcp::resolver::results_type results) {
                                    self->OnResolve(ec, results);
                                });
    }

    void Send(Outgoing out) {
        if (!mOpened || mFinished) {
            if (out.Done) out.Done(false);
            return;
        }
        mQueue.push_back(std::move(out));
        // The front of the queue is the message being written. Only the step from 0 to 1 starts a
        // write; later messages are picked up by the completion handler in WriteNext, so two
        // writes never overlap.
        if (mQueue.size() == 1) WriteNext();
    }

    // mPinging covers only the sending of the ping, not the wait for its pong. A further ping sent
    // before the answer restarts the pong timer, because expires_after cancels the earlier wait.
    void Ping() {
        if (!mOpened || mFinished || mPinging || mClosing || mCloseAfterPing) return;
        mPinging = true;
        auto self = shared_from_this();
        // Timed from now, not from when the ping is out: a write that never completes is as dead.
        mPongTimer.expires_after(Millis(mLinkTimeoutSeconds));
        mPongTimer.async_wait([self](beast::error_code ec) {
            if (ec || self->mFinished) return;
            self->Abort("no answer to ping in " + SecondsText(self->mLinkTimeoutSeconds));
        });
        Visit([&](auto& ws) {
            ws.async_ping({}, [self](beast::error_code) {
                self->mPinging = false;
                if (self->mCloseAfterPing) {
                    self->mCloseAfterPing = false;
                    self->Close();
                }
            });
        });
    }

    // Before the connection is open this abandons the attempt; during a ping it is put off;
    // otherwise it starts the closing handshake. OnClose is not called here but by the pending
    // operation when it ends.
    void Close() {
        if (mFinished || mClosing) return;
        if (!mOpened) {
            // Still connecting: abandon the attempt; its handlers report error then close.
            mClosing = true;
            mResolver.cancel();
            Lowest().close();
            return;
        }
        // A close may not overlap a ping: it follows when the ping is done.
        if (mPinging) {
            mCloseAfterPing = true;
            return;
        }
        mClosing = true;
        auto self = shared_from_this();
        // Limits the closing handshake: socket operations started from here on have five seconds,
        // so a silent peer cannot hold the session open.
        Lowest().expires_after(std::chrono::seconds(5));
        Visit([&](auto& ws) {
            ws.async_close(websocket::close_code::normal, [self](beast::error_code ec) {
                // Closing the socket makes the pending read fail, and that read reports the end.
                if (ec) self->Lowest().close();
            });
        });
    }

    // The owner is going away: no further events.
    void Silence() {
        // Set first, so that Fail and Closed return without calling any event. The client calls
        // this after joining the io thread, the one place where the session is touched from
        // another thread.
        mFinished = true;
        mAlive = false;
        beast::error_code ignored;
        CancelTimers();
        mResolver.cancel();
        Lowest().socket().close(ignored);
    }

private:
    // The callback must be generic, since it is compiled for both stream types. std::get would
    // throw on the empty state, but the constructor has always filled the variant by now.
    template <class F>
    void Visit(F&& f) {
        if (auto* p = std::get_if<PlainStream>(&mStream)) f(*p);
        else f(std::get<TlsStream>(mStream));
    }

    beast::tcp_stream& Lowest() {
        if (auto* p = std::get_if<PlainStream>(&mStream)) return beast::get_lowest_layer(*p);
        return beast::get_lowest_layer(std::get<TlsStream>(mStream));
    }

    void CancelTimers() {
        mTimer.cancel();
        mPongTimer.cancel();
        mMessageTimer.cancel();
    }

    // Drops the connection at once (a dead peer would never finish a close handshake); the
    // operations in progress then fail and report `why`.
    void Abort(std::string why) {
        // The first reason wins: a ping timeout after "timed out" does not replace it.
        if (mFinished || !mAbortReason.empty()) return;
        mAbortReason = std::move(why);
        mResolver.cancel();
        Lowest().close();
    }

    // Ends the session with an error: OnError, then false for each queued message, then OnClose.
    // An abort reason replaces the system's text, as in "read: no answer to ping in 20 s".
    void Fail(beast::error_code ec, const char* stage) {
        if (mFinished) return;
        mFinished = true;
        mAlive = false;
        CancelTimers();
        std::string what = mAbortReason.empty() ? ec.message() : mAbortReason;
        if (mEvents.OnError) mEvents.OnError(std::string(stage) + ": " + what);
        FailQueue();
        if (mEvents.OnClose) mEvents.OnClose("");
    }

    // Ends the session without OnError, for a close by the peer or one asked for here.
    void Closed(const std::string& reason) {
        if (mFinished) return;
        mFinished = true;
        mAlive = false;
        CancelTimers();
        FailQueue();
        if (mEvents.OnClose) mEvents.OnClose(reason);
    }

    void FailQueue() {
        std::deque<Outgoing> queue;
        // mQueue is emptied before any completion is called, so a write handler that arrives later
        // finds nothing to answer a second time.
        queue.swap(mQueue);
        for (auto& o : queue)
            if (o.Done) o.Done(false);
    }

    void OnResolve(beast::error_code ec, const tcp::resolver::results_type& results) {
        if (ec) return Fail(ec, "resolve");
        auto self = shared_from_this();
        // Turns off the TCP stream's own timeout; mTimer already limits this phase, and the
        // WebSocket layer sets its own limits later.
        Lowest().expires_never();
        Lowest().async_connect(results, [self](beast::error_code ec, const tcp::endpoint&) { self->OnConnect(ec); });
    }

    void OnConnect(beast::error_code ec) {
        if (ec) return Fail(ec, "connect");
        // The connect may have succeeded just before Close ran, with its handler still queued.
        // Without this check the handshake would go ahead on an abandoned attempt.
        if (mClosing) return Fail(asio::error::operation_aborted, "connect");
        auto self = shared_from_this();
        if (auto* tls = std::get_if<TlsStream>(&mStream)) {
            auto& stream = tls->next_layer();
            // SNI (never for an address literal), and the certificate must name the host we asked for.
            beast::error_code notAnAddress;
            asio::ip::make_address(mAddress.Host, notAnAddress);
            if (notAnAddress && !SSL_set_tlsext_host_name(stream.native_handle(), mAddress.Host.c_str())) {
                return Fail(beast::error_code(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category()),
                            "tls");
            }
            // The chain is checked against the authorities loaded into the client's context, and
            // the callback on the next line adds the host name check. If either fails, so does the
            // handshake.
            stream.set_verify_mode(ssl::verify_peer);
            stream.set_verify_callback(ssl::host_name_verification(mAddress.Host));
            stream.async_handshake(ssl::stream_base::client, [self](beast::error_code ec) {
                if (ec) return self->Fail(ec, "tls handshake");
                self->Handshake();
            });
            return;
        }
        Handshake();
    }

    void Handshake() {
        auto self = shared_from_this();
        Visit([&](auto& ws) {
            websocket::stream_base::timeout opt{};
            opt.handshake_timeout = mTimeout;
            // A quiet link is not dropped by the stream itself. Dead peers are found through Ping
            // and its timer instead, so someone has to call Ping for that to happen.
            opt.idle_timeout = websocket::stream_base::none();
            opt.keep_alive_pings = false;
            ws.set_option(opt);
            // The decorator is stored in the stream and outlives this call, so it captures its own
            // copy.
            std::string sub = mSubProtocol;
            ws.set_option(websocket::stream_base::decorator([sub](websocket::request_type& req) {
                req.set(beast::http::field::user_agent, "pavoro");
                if (!sub.empty()) req.set(beast::http::field::sec_websocket_protocol, sub);
            }));
            // The stream keeps this callback: a shared pointer here would keep the session alive forever.
            // It runs only inside a read, which holds the session.
            Session* raw = this;
            ws.control_callback([raw](websocket::frame_type kind, beast::string_view) {
                if (kind == websocket::frame_type::ping && raw->mEvents.OnPing) raw->mEvents.OnPing();
                if (kind == websocket::frame_type::pong) {
                    // Any pong stops the timer; it is not matched to a particular ping.
                    raw->mPongTimer.cancel();
                    if (raw->mEvents.OnPong) raw->mEvents.OnPong();
                }
            });
            // 16 MiB, or 16,777,216 bytes. A larger message makes the read fail, which ends the
            // session through Fail.
            ws.read_message_max(16 * 1024 * 1024);
            std::string host = mAddress.Host + ":" + mAddress.Port;
            ws.async_handshake(host, mAddress.Target, [self](beast::error_code ec) {
                if (ec) return self->Fail(ec, "handshake");
                self->OnOpen();
            });
        });
    }

    void OnOpen() {
        // Close was called while connecting, yet the handshake still completed. mClosing is
        // cleared because Close would otherwise return at its first check; OnOpen is not reported
        // and the alive flag stays false.
        if (mClosing) {
            mOpened = true;
            mClosing = false;
            mTimer.cancel();
            Close();
            // The read must run even now: its error is what leads to OnClose.
            Read();
            return;
        }
        mOpened = true;
        // Set before the event, so IsAlive already answers true inside OnOpen.
        mAlive = true;
        mTimer.cancel();
        if (mEvents.OnOpen) mEvents.OnOpen();
        Read();
    }

    // A message is read in pieces, so that one that stops coming midway is noticed.
    void Read() {
        // One read is pending at a time, and OnRead starts the next. Pings, pongs and the peer's
        // close are handled only inside a read, so ending this chain early would also stop pongs
        // from being noticed.
        auto self = shared_from_this();
        Visit([&](auto& ws) {
            ws.async_read_some(mBuffer, ReadPiece, [self](beast::error_code ec, size_t) { self->OnRead(ec); });
        });
    }

    void OnRead(beast::error_code ec) {
        if (ec) {
            std::string reason;
            Visit([&](auto& ws) { reason = std::string(ws.reason().reason.c_str()); });
            // After our own Close any read error counts as a normal end, as does a close frame
            // from the peer. An abort goes to Fail even so, so that its reason is reported.
            if (mAbortReason.empty() && (ec == websocket::error::closed || mClosing)) return Closed(reason);
            return Fail(ec, "read");
        }
        bool binary = false;
        bool done = false;
        Visit([&](auto& ws) {
            binary = ws.got_binary();
            done = ws.is_message_done();
        });
        if (!done) {
            // The timer starts at the first incomplete piece and is not restarted by later ones,
            // so it limits the whole message. A 200,000-byte message needs at least four pieces of
            // up to 65,536 bytes, all within that one period.
            if (!mInMessage) {
                mInMessage = true;
                auto self = shared_from_this();
                mMessageTimer.expires_after(Millis(mLinkTimeoutSeconds));
                mMessageTimer.async_wait([self](beast::error_code ec) {
                    if (ec || self->mFinished || !self->mInMessage) return;
                    self->Abort("message incomplete after " + SecondsText(self->mLinkTimeoutSeconds));
                });
            }
            return Read();
        }
        if (mInMessage) {
            mInMessage = false;
            mMessageTimer.cancel();
        }
        // The pieces have gathered in mBuffer, whose storage is contiguous, so the message can be
        // copied out in one go.
        auto data = mBuffer.data();
        const auto* begin = static_cast<const uint8_t*>(data.data());
        if (binary) {
            std::vector<uint8_t> bytes(begin, begin + data.size());
            if (mEvents.OnBinary) mEvents.OnBinary(std::move(bytes));
        } else {
            std::string text(reinterpret_cast<const char*>(begin), data.size());
            if (mEvents.OnText) mEvents.OnText(std::move(text));
        }
        // Without this the next message would be appended to the one just delivered.
        mBuffer.consume(mBuffer.size());
        // A large message's buffer is not kept for the small ones that follow.
        if (mBuffer.capacity() > KeptBufferBytes) mBuffer.shrink_to_fit();
        Read();
    }

    void WriteNext() {
        auto self = shared_from_this();
        // The write reads directly from the front element; pushing more messages onto the back of
        // a deque leaves this reference valid.
        Outgoing& out = mQueue.front();
        Visit([&](auto& ws) {
            // The text or binary kind is a setting of the stream, so it is set again before each
            // message.
            ws.binary(out.Binary);
            ws.async_write(asio::buffer(out.Bytes), [self](beast::error_code ec, size_t) {
                // Empty when FailQueue has already answered this message.
                if (self->mQueue.empty()) return;
                Outgoing done = std::move(self->mQueue.front());
                self->mQueue.pop_front();
                if (done.Done) done.Done(!ec);
                if (!ec && !self->mQueue.empty()) self->WriteNext();
                else if (ec) self->FailQueue();
            });
        });
    }

    static constexpr size_t ReadPiece = 64 * 1024;
    static constexpr size_t KeptBufferBytes = 256 * 1024;

    ssl::context& mTlsContext;
    Address mAddress;
    std::string mSubProtocol;
    IWebSocketClient::Events mEvents;
    // Owned by the client, and atomic because IsAlive reads it from other threads.
    std::atomic<bool>& mAlive;
    tcp::resolver mResolver;
    asio::steady_timer mTimer;
    asio::steady_timer mPongTimer;
    asio::steady_timer mMessageTimer;
    std::chrono::milliseconds mTimeout;
    double mLinkTimeoutSeconds;
    // Empty only until the constructor's body runs, since both streams need the io_context to be
    // built.
    std::variant<std::monostate, PlainStream, TlsStream> mStream;
    beast::flat_buffer mBuffer;
    std::deque<Outgoing> mQueue;
    bool mOpened = false;
    // Set once and never cleared; from then on no event is reported.
    bool mFinished = false;
    bool mClosing = false;
    bool mInMessage = false;
    // Set when the connection was dropped on purpose; what the failure reports.
    std::string mAbortReason;
    bool mPinging = false;
    bool mCloseAfterPing = false;
};

// The public face of a session: it owns the io_context, its thread and the TLS settings, and
// touches mSession only on that thread until the thread has been joined.
class BeastWebSocket : public IWebSocketClient {
public:
    explicit BeastWebSocket(const BeastWebSocketOptions& options)
        : mOptions(options), mTls(ssl::context::tls_client), mWork(asio::make_work_guard(mIoc)) {
        beast::error_code ignored;
        mTls.set_default_verify_paths(ignored);
        // The extra file adds to the system's default authorities rather than replacing them.
        if (!mOptions.ExtraCaFile.empty()) mTls.load_verify_file(mOptions.ExtraCaFile, ignored);
        mTls.set_verify_mode(ssl::verify_peer);
        // Started in the body, when all members have been built, including those declared after
        // mThread.
        mThread = std::thread([this] { mIoc.run(); });
    }

    // Must not run on the io thread, for example inside an event, because a thread cannot join
    // itself. stop() leaves queued work undone, so calls posted just before may have no effect.
    ~BeastWebSocket() override {
        mWork.reset();
        mIoc.stop();
        if (mThread.joinable()) mThread.join();
        // The io thread is gone: nothing else touches the session now.
        if (mSession) mSession->Silence();
        mSession.reset();
    }

    void Connect(const std::string& url, const std::string& subProtocol, Events events) override {
        asio::post(mIoc, [this, url, subProtocol, events = std::move(events)]() mutable {
            // mSession is never cleared while the client lives, so a second Connect is ignored
            // without any event, even after the first connection ended. After an invalid address
            // no session exists, and Connect may be tried again.
            if (mSession) return;  // one connection per client
            auto address = ParseUrl(url);
            if (!address) {
                if (events.OnError) events.OnError("invalid address");
                if (events.OnClose) events.OnClose("");
                return;
            }
            mSession = std::make_shared<Session>(mIoc, mTls, std::move(*address), subProtocol, std::move(events),
                                                 mAlive, mOptions);
            mSession->Start();
        });
    }

    void SendBinary(std::vector<uint8_t> bytes, Completion done) override {
        Post(Outgoing{true, std::string(bytes.begin(), bytes.end()), std::move(done)});
    }

    void SendText(std::string text, Completion done) override { Post(Outgoing{false, std::move(text), std::move(done)}); }

    void Ping() override {
        asio::post(mIoc, [this] {
            if (mSession) mSession->Ping();
        });
    }

    // True from just before OnOpen until the session ends; it stays true during a closing
    // handshake.
    bool IsAlive() const override { return mAlive.load(); }

    void Close() override {
        asio::post(mIoc, [this] {
            if (mSession) mSession->Close();
        });
    }

private:
    // Messages are not held back for a later connection: sent before the session is open, they are
    // answered with false, on the io thread.
    void Post(Outgoing out) {
        asio::post(mIoc, [this, out = std::move(out)]() mutable {
            if (mSession) mSession->Send(std::move(out));
            else if (out.Done) out.Done(false);
        });
    }

    BeastWebSocketOptions mOptions;
    // Declared before the io_context, so handlers still queued in it die before the TLS context.
    ssl::context mTls;
    asio::io_context mIoc;
    asio::executor_work_guard<asio::io_context::executor_type> mWork;
    std::thread mThread;
    std::shared_ptr<Session> mSession;
    std::atomic<bool> mAlive{false};
};

}  // namespace

std::unique_ptr<IWebSocketClient> MakeBeastWebSocket(const BeastWebSocketOptions& options) {
    return std::make_unique<BeastWebSocket>(options);
}

WebSocketClientFactory BeastWebSocketFactory(const BeastWebSocketOptions& options) {
    // The options are copied into the factory, so it may outlive the caller's object. Each call
    // makes a separate client with its own thread.
    return [options] { return MakeBeastWebSocket(options); };
}
