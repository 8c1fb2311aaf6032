/*
 * Drives a WebSocket client whose socket, read loop and write queue belong to one io thread, while
 * the test thread calls the public methods. Outgoing data is posted to that thread and written one
 * item at a time. Incoming messages go into an inbox under a mutex, and a condition variable wakes
 * the waiting calls. The constructor connects and shakes hands on the caller's own thread, and
 * starts the io thread only if both succeed. A failed read ends the loop and marks the client
 * closed, which also releases the waiters.
 */
#include "tests/server/test_client.h"

#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

struct TestClient::Impl {
    asio::io_context io;
    websocket::stream<beast::tcp_stream> ws{io};
    beast::flat_buffer buffer;
    enum class Kind { Binary, Text, Ping };
    // Touched only in handlers on the io thread, so it needs no lock. The front item is the one
    // being sent and stays here until its write completes.
    std::deque<std::pair<Kind, std::string>> writes;
    // Keeps the io thread running while nothing is being read.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    bool writing = false;
    std::thread thread;

    // Guards inbox, closed and closeReason, which the io thread writes and the test thread reads.
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<ReceivedMessage> inbox;
    bool closed = false;
    bool connected = false;
    std::string closeReason;
    std::atomic<size_t> pongs{0};

    void Read() {
        ws.async_read(buffer, [this](beast::error_code ec, size_t) {
            // Any read error counts as closed, not just a close frame. No further read is started,
            // so messages already in the inbox are the last ones.
            if (ec) {
                std::lock_guard lock(mutex);
                closed = true;
                closeReason = std::string(ws.reason().reason.c_str());
                cv.notify_all();
                return;
            }
            ReceivedMessage m;
            m.Text = ws.got_text();
            auto d = buffer.cdata();
            const auto* p = static_cast<const uint8_t*>(d.data());
            m.Bytes.assign(p, p + d.size());
            // async_read appends to the buffer, so without this the next message would begin with
            // the bytes of this one.
            buffer.consume(buffer.size());
            {
                std::lock_guard lock(mutex);
                inbox.push_back(std::move(m));
            }
            cv.notify_all();
            // Started only after the buffer is emptied, because a stream allows one pending read
            // at a time.
            Read();
        });
    }

    void Write() {
        if (writing || writes.empty()) return;
        writing = true;
        // async_ping completes with an error code alone and async_write also passes a size; the
        // default argument lets one handler serve both.
        auto done = [this](beast::error_code ec, size_t = 0) {
            writing = false;
            writes.pop_front();
            if (!ec) Write();
        };
        // A reference is enough: emplace_back on a deque leaves references to its elements valid,
        // and the item is popped only in done.
        const auto& [kind, payload] = writes.front();
        if (kind == Kind::Ping) return ws.async_ping({}, done);
        ws.text(kind == Kind::Text);
        ws.async_write(asio::buffer(payload), done);
    }

    void Queue(Kind kind, std::string payload) {
        // Callable from any thread. The lambda is mutable so that the payload can be moved out of
        // it.
        asio::post(io, [this, kind, payload = std::move(payload)]() mutable {
            writes.emplace_back(kind, std::move(payload));
            Write();
        });
    }
};

TestClient::TestClient(uint16_t port, const TestClientOptions& options) : mImpl(std::make_unique<Impl>()) {
    beast::error_code ec;
    tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), port);
    auto& socket = beast::get_lowest_layer(mImpl->ws).socket();
    socket.open(tcp::v4(), ec);
    // Set before connecting, because the TCP window is negotiated from the buffer size during the
    // connect.
    if (!ec && options.ReceiveBuffer > 0) socket.set_option(asio::socket_base::receive_buffer_size(options.ReceiveBuffer), ec);
    // Port 0 lets the system pick a free local port for the chosen address.
    if (!ec && !options.From.empty()) socket.bind(tcp::endpoint(asio::ip::make_address(options.From), 0), ec);
    if (ec) return;
    // Asynchronous, so the time limit holds for a server that never answers.
    auto& stream = beast::get_lowest_layer(mImpl->ws);
    stream.expires_after(std::chrono::seconds(5));
    // Holds unless a handler below overwrites it. The handlers capture locals by reference, which
    // works because run() returns only once they have finished.
    ec = asio::error::timed_out;
    stream.async_connect(ep, [&](beast::error_code connected) {
        if (connected) return (void)(ec = connected);
        stream.socket().set_option(tcp::no_delay(true), connected);
        mImpl->ws.async_handshake("127.0.0.1:" + std::to_string(port), "/",
                                  [&](beast::error_code shaken) { ec = shaken; });
    });
    mImpl->io.run();
    // run() leaves the context stopped when it runs out of work; without a restart the io thread's
    // run() would return at once.
    mImpl->io.restart();
    if (ec) return;
    // Otherwise the five-second limit would also cut off later reads and writes.
    stream.expires_never();
    mImpl->ws.binary(true);
    // Beast calls this only from within a read, so pongs are not counted while the client is not
    // reading.
    mImpl->ws.control_callback([impl = mImpl.get()](websocket::frame_type kind, beast::string_view) {
        if (kind == websocket::frame_type::pong) ++impl->pongs;
    });
    mImpl->connected = true;
    if (options.Read) mImpl->Read();
    mImpl->work.emplace(asio::make_work_guard(mImpl->io));
    mImpl->thread = std::thread([this] { mImpl->io.run(); });
}

TestClient::~TestClient() {
    // There is no thread to stop when the connection failed.
    if (mImpl->thread.joinable()) {
        asio::post(mImpl->io, [this] {
            beast::error_code ec;
            // Closing makes a pending read fail, so it is not started again; with the guard
            // released too, run() can return and the join ends.
            beast::get_lowest_layer(mImpl->ws).socket().close(ec);
            mImpl->work.reset();
        });
        mImpl->thread.join();
    }
}

bool TestClient::Connected() const { return mImpl->connected; }

void TestClient::Send(std::vector<uint8_t> frame) {
    mImpl->Queue(Impl::Kind::Binary, std::string(frame.begin(), frame.end()));
}
void TestClient::SendText(std::string text) { mImpl->Queue(Impl::Kind::Text, std::move(text)); }
void TestClient::Ping() { mImpl->Queue(Impl::Kind::Ping, {}); }

std::optional<std::vector<uint8_t>> TestClient::Expect(uint8_t cat, uint8_t flag, std::chrono::milliseconds wait) {
    std::unique_lock lock(mImpl->mutex);
    std::optional<std::vector<uint8_t>> found;
    // The inbox is searched before closed is looked at, so a message that arrived before the close
    // is still found. On a close or a timeout found stays empty.
    mImpl->cv.wait_for(lock, wait, [&] {
        for (auto it = mImpl->inbox.begin(); it != mImpl->inbox.end(); ++it) {
            if (!it->Text && it->Cat() == cat && it->Flag() == flag) {
                found = std::move(it->Bytes);
                mImpl->inbox.erase(it);
                return true;
            }
        }
        return mImpl->closed;
    });
    return found;
}

std::optional<std::string> TestClient::Query(const std::string& q, std::chrono::milliseconds wait) {
    SendText(q);
    std::unique_lock lock(mImpl->mutex);
    std::optional<std::string> found;
    mImpl->cv.wait_for(lock, wait, [&] {
        for (auto it = mImpl->inbox.begin(); it != mImpl->inbox.end(); ++it) {
            if (it->Text) {
                found = it->Str();
                mImpl->inbox.erase(it);
                return true;
            }
        }
        return mImpl->closed;
    });
    return found;
}

bool TestClient::Sync() { return Query("getLocationCode").has_value(); }

// Short messages read as zero in the missing places: the single byte 7 counts as cat 7, flag 0.
size_t TestClient::Count(uint8_t cat, uint8_t flag) {
    std::lock_guard lock(mImpl->mutex);
    size_t n = 0;
    for (const auto& m : mImpl->inbox)
        if (!m.Text && m.Cat() == cat && m.Flag() == flag) ++n;
    return n;
}

size_t TestClient::CountTexts() {
    std::lock_guard lock(mImpl->mutex);
    return static_cast<size_t>(std::count_if(mImpl->inbox.begin(), mImpl->inbox.end(), [](const auto& m) { return m.Text; }));
}

void TestClient::Clear() {
    std::lock_guard lock(mImpl->mutex);
    mImpl->inbox.clear();
}

// Only a failed read sets closed, so a client that is not reading waits the full time and gets
// false.
bool TestClient::WaitClosed(std::chrono::milliseconds wait) {
    std::unique_lock lock(mImpl->mutex);
    return mImpl->cv.wait_for(lock, wait, [&] { return mImpl->closed; });
}

void TestClient::Drop() {
    asio::post(mImpl->io, [this] {
        beast::error_code ec;
        beast::get_lowest_layer(mImpl->ws).socket().shutdown(tcp::socket::shutdown_both, ec);
        beast::get_lowest_layer(mImpl->ws).socket().close(ec);
    });
    WaitClosed();
}

size_t TestClient::Pongs() { return mImpl->pongs; }

void TestClient::SendRaw(std::vector<uint8_t> bytes) {
    asio::post(mImpl->io, [this, bytes = std::move(bytes)] {
        beast::error_code ec;
        asio::write(beast::get_lowest_layer(mImpl->ws).socket(), asio::buffer(bytes), ec);
    });
}

// Call it at most once, and only on a connected client made without reading, since a second read
// loop would overlap the first.
void TestClient::StartReading() {
    asio::post(mImpl->io, [this] { mImpl->Read(); });
}

std::string TestClient::CloseReason() {
    std::lock_guard lock(mImpl->mutex);
    return mImpl->closeReason;
}
