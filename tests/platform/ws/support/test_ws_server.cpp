/*
 * Runs a WebSocket endpoint on a background thread that tests drive from their own. A send is
 * counted as pending, posted to the io thread and put in the current session's queue, which writes
 * one entry at a time; its completion lowers the count again. What arrives is recorded under one
 * mutex, and each change wakes the waits, which test a counter or a list until it fits or time
 * runs out. Sessions and their queues belong to the io thread. Teardown closes the sockets there,
 * then joins the thread.
 */
#include "test_ws_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

struct Out {
    enum Kind { Binary, Text, Close, Raw } kind;
    std::string bytes;
};

}  // namespace

struct TestWsServer::Impl : std::enable_shared_from_this<TestWsServer::Impl> {
    struct Session : std::enable_shared_from_this<Session> {
        Session(tcp::socket s, Impl& owner) : ws(std::move(s)), owner(owner) {}
        websocket::stream<beast::tcp_stream> ws;
        Impl& owner;
        beast::flat_buffer buffer;
        // The front entry is the one being written. It stays until Done, because asio::buffer only
        // points at its bytes, and push_back on a deque does not move them.
        std::deque<Out> queue;
        bool open = false;
        bool closed = false;

        void Start() {
            auto self = shared_from_this();
            // Held by the stream itself, so no shared pointer (that would be a cycle).
            Impl* impl = &owner;
            // Beast calls this from within a read, so a Deaf session, which never reads, counts no
            // pings.
            ws.control_callback([impl](websocket::frame_type kind, beast::string_view) {
                if (kind == websocket::frame_type::ping) impl->Note([&] { ++impl->pings; });
            });
            ws.async_accept([self](beast::error_code ec) {
                if (ec) {
                    // Not a WebSocket client: hang up, as a real server would.
                    beast::error_code ignored;
                    beast::get_lowest_layer(self->ws).socket().close(ignored);
                    return;
                }
                self->open = true;
                self->owner.Note([&] { ++self->owner.sessions; });
                for (const auto& g : self->owner.options.Greeting) {
                    self->owner.Note([&] { ++self->owner.pending; });
                    self->Push({Out::Binary, std::string(g.begin(), g.end())});
                }
                if (!self->owner.options.Deaf) self->Read();
            });
        }
        void Read() {
            auto self = shared_from_this();
            // One completion is one whole message, however many frames carried it. An error counts
            // the session as ended and starts no further read, so a session is counted at most
            // once.
            ws.async_read(buffer, [self](beast::error_code ec, size_t) {
                if (ec) {
                    self->closed = true;
                    self->owner.Note([&] { ++self->owner.ended; });
                    return;
                }
                std::string data = beast::buffers_to_string(self->buffer.data());
                // Without this the next message would be appended to the one just copied out.
                self->buffer.consume(self->buffer.size());
                bool binary = self->ws.got_binary();
                self->owner.Note([&] { self->owner.received.push_back({binary, data}); });
                if (!binary && self->owner.options.AnswerText) {
                    self->owner.Note([&] { ++self->owner.pending; });
                    self->Push({Out::Text, self->owner.options.AnswerText(data)});
                }
                self->Read();
            });
        }
        // The caller has counted it in `pending` already.
        void Push(Out o) {
            queue.push_back(std::move(o));
            // A size above one means a write is under way, and its Done will reach this entry.
            // Starting here too would overlap two writes on the stream, which Beast forbids.
            if (queue.size() == 1) WriteNext();
        }
        // Runs on success and failure alike, so a failed write still lowers `pending` and WaitIdle
        // does not wait for it in vain.
        void Done() {
            queue.pop_front();
            owner.Note([&] { --owner.pending; });
            if (!queue.empty()) WriteNext();
        }
        void WriteNext() {
            auto self = shared_from_this();
            Out& o = queue.front();
            if (closed) {
                // Nothing more goes out; count everything as done.
                while (!queue.empty()) {
                    queue.pop_front();
                    owner.Note([&] { --owner.pending; });
                }
                return;
            }
            if (o.kind == Out::Close) {
                ws.async_close(websocket::close_reason(websocket::close_code::normal, o.bytes),
                               [self](beast::error_code) {
                                   self->closed = true;
                                   self->Done();
                               });
                return;
            }
            if (o.kind == Out::Raw) {
                // Goes to the TCP stream beneath, so no frame header is added and the bytes must
                // bring their own.
                asio::async_write(beast::get_lowest_layer(ws), asio::buffer(o.bytes),
                                  [self](beast::error_code, size_t) { self->Done(); });
                return;
            }
            ws.binary(o.kind == Out::Binary);
            ws.async_write(asio::buffer(o.bytes), [self](beast::error_code, size_t) { self->Done(); });
        }
    };

    explicit Impl(Options o) : options(std::move(o)), acceptor(ioc) {}

    // Every change to the shared counters and `received` goes through here. `f` runs under the
    // mutex, which is not recursive, so it must not call Note or Wait. Waiters are woken after the
    // unlock and test their condition again.
    template <class F>
    void Note(F&& f) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            f();
        }
        cv.notify_all();
    }

    // Returns the value of `pred` once it turns true or time is up. `pred` runs with the mutex
    // held, so it reads the fields directly.
    template <class P>
    bool Wait(std::chrono::milliseconds timeout, P pred) {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, timeout, pred);
    }

    void Accept() {
        auto self = shared_from_this();
        acceptor.async_accept([self](beast::error_code ec, tcp::socket s) {
            if (ec) return;
            if (self->options.Mute) {
                // Keeping the socket holds the connection open. Letting it go out of scope would
                // close it, and the client would see a hang-up instead of silence.
                self->muted.push_back(std::move(s));
            } else {
                // The newest client becomes the target of the sends; an earlier session lives on
                // only through its own pending operations.
                self->current = std::make_shared<Session>(std::move(s), *self);
                self->current->Start();
            }
            self->Accept();
        });
    }

    // Counted as pending at once, so WaitIdle covers what was just asked for.
    void OnSession(std::function<void(Session&)> f) {
        Note([&] { ++pending; });
        auto self = shared_from_this();
        asio::post(ioc, [self, f = std::move(f)] {
            // `current` is read when the post runs, not at the call. With no client nothing is
            // kept for later: the request is dropped and its count taken back.
            if (self->current) f(*self->current);
            else self->Note([&] { --self->pending; });
        });
    }

    Options options;
    asio::io_context ioc;
    tcp::acceptor acceptor;
    std::thread thread;
    std::shared_ptr<Session> current;
    std::vector<tcp::socket> muted;

    mutable std::mutex mutex;
    std::condition_variable cv;
    int sessions = 0;
    int pings = 0;
    int ended = 0;
    int pending = 0;
    bool finished = false;
    std::vector<Frame> received;
};

TestWsServer::TestWsServer() : TestWsServer(Options()) {}

TestWsServer::TestWsServer(Options options, uint16_t port) : mImpl(std::make_shared<Impl>(std::move(options))) {
    // Port 0 lets the system pick a free port, which Port() then reads back. Opening, binding or
    // listening throws on failure.
    tcp::endpoint at(asio::ip::make_address("127.0.0.1"), port);
    mImpl->acceptor.open(at.protocol());
    mImpl->acceptor.set_option(asio::socket_base::reuse_address(true));
    mImpl->acceptor.bind(at);
    mImpl->acceptor.listen();
    // Armed before the thread starts, because run() returns at once when it has no work.
    mImpl->Accept();
    mImpl->thread = std::thread([impl = mImpl.get()] {
        impl->ioc.run();
        impl->Note([&] { impl->finished = true; });
    });
}

TestWsServer::~TestWsServer() {
    // Posted, because the sockets are in use on the io thread and closing them from here would
    // race with its handlers.
    asio::post(mImpl->ioc, [impl = mImpl.get()] {
        beast::error_code ignored;
        impl->acceptor.close(ignored);
        if (impl->current) beast::get_lowest_layer(impl->current->ws).socket().close(ignored);
        for (auto& s : impl->muted) s.close(ignored);
        impl->current.reset();
        impl->muted.clear();
    });
    // With every socket closed the pending operations finish as aborted and run() returns by
    // itself, releasing what they hold; stop() only if that does not happen in time.
    if (!mImpl->Wait(std::chrono::seconds(2), [&] { return mImpl->finished; })) mImpl->ioc.stop();
    mImpl->thread.join();
}

uint16_t TestWsServer::Port() const { return mImpl->acceptor.local_endpoint().port(); }

std::string TestWsServer::Url(const std::string& scheme) const {
    return scheme + "://127.0.0.1:" + std::to_string(Port()) + "/test";
}

void TestWsServer::SendBinary(std::vector<uint8_t> bytes) {
    std::string s(bytes.begin(), bytes.end());
    mImpl->OnSession([s](Impl::Session& session) { session.Push({Out::Binary, s}); });
}

void TestWsServer::SendText(std::string text) {
    mImpl->OnSession([text](Impl::Session& session) { session.Push({Out::Text, text}); });
}

void TestWsServer::SendRaw(std::string bytes) {
    mImpl->OnSession([bytes](Impl::Session& session) { session.Push({Out::Raw, bytes}); });
}

void TestWsServer::CloseSession(std::string reason) {
    mImpl->OnSession([reason](Impl::Session& session) { session.Push({Out::Close, reason}); });
}

bool TestWsServer::WaitSessions(int n, std::chrono::milliseconds timeout) {
    return mImpl->Wait(timeout, [&] { return mImpl->sessions >= n; });
}

bool TestWsServer::WaitEnded(int n, std::chrono::milliseconds timeout) {
    return mImpl->Wait(timeout, [&] { return mImpl->ended >= n; });
}

bool TestWsServer::WaitReceived(size_t n, std::chrono::milliseconds timeout) {
    return mImpl->Wait(timeout, [&] { return mImpl->received.size() >= n; });
}

bool TestWsServer::WaitPings(int n, std::chrono::milliseconds timeout) {
    return mImpl->Wait(timeout, [&] { return mImpl->pings >= n; });
}

bool TestWsServer::WaitIdle(std::chrono::milliseconds timeout) {
    return mImpl->Wait(timeout, [&] { return mImpl->pending == 0; });
}

std::vector<TestWsServer::Frame> TestWsServer::Received() const {
    // Copied under the lock, since the io thread may still be appending.
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    return mImpl->received;
}

int TestWsServer::Pings() const {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    return mImpl->pings;
}
