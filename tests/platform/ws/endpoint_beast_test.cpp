#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/websocket.h"
#include "platform/fakes.h"
#include "platform/ws/beast_web_socket.h"
#include "support/test_ws_server.h"

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

namespace {

// Turns a delivered message into a line of text, "frame flag:value", so that a test can compare
// both routing and order. It keeps a reference to the event list, which must outlive the endpoint
// that owns the handler.
class ProbeHandler : public Kesto::BaseHandler {
public:
    ProbeHandler(uint8_t category, uint8_t flag, std::vector<std::string>& events)
        : mAttr{category, flag}, mEvents(events) {}
    Kesto::HeaderAttr Header() const override { return mAttr; }
    void OnMessage(Kesto::RawBytes& b) override {
        // Reading starts after the four header bytes: {3, 3, 0, 0, 42, 0, 0, 0} gives 42. A
        // message that is only a header gives 0.
        int32_t v = b.GetInt();
        mEvents.push_back("frame " + std::to_string(mAttr.Flag) + ":" + std::to_string(v));
    }

private:
    Kesto::HeaderAttr mAttr;
    std::vector<std::string>& mEvents;
};

// The endpoint with its events recorded and its shared slots visible to the test.
class ProbeEndpoint : public Kesto::Websocket {
public:
    void OnOpen() override {
        Events.push_back("open");
        Websocket::OnOpen();
    }
    void OnError(const std::string& msg) override {
        Events.push_back("error");
        LastError = msg;
        Websocket::OnError(msg);
    }
    void OnClose(const std::string& msg) override {
        Events.push_back("close " + msg);
        Websocket::OnClose(msg);
    }
    // Waits, without delivering anything, until the client's thread has recorded what `pred` asks.
    bool WaitSlots(const std::function<bool(Kesto::SharedSlots&)>& pred, std::chrono::milliseconds timeout = 5s) {
        auto until = std::chrono::steady_clock::now() + timeout;
        // The condition is tested before the time, so a timeout of 0 ms still takes one look at
        // the slots.
        do {
            {
                // The inner block releases the lock before the sleep; held through it, the lock
                // would keep the client's thread from filing what is awaited.
                auto slots = Slots();
                std::lock_guard<std::mutex> lock(slots->Mutex);
                if (pred(*slots)) return true;
            }
            std::this_thread::sleep_for(1ms);
        } while (std::chrono::steady_clock::now() < until);
        return false;
    }
    // Runs frames until `pred` holds.
    bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = 5s) {
        auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            // Update comes before the check, so a condition met by the last delivery is seen in
            // the same pass. Several deliveries can be needed, as an Update hands over at most one
            // waiting message.
            Update();
            if (pred()) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
    bool Has(const std::string& e) const { return std::find(Events.begin(), Events.end(), e) != Events.end(); }

    std::vector<std::string> Events;
    std::string LastError;
};

class BeastEndpointTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::ResetToFakes();
        // The endpoint's quiet time is measured on this clock, which moves when a test advances
        // it, so 150 seconds pass at once.
        Platform::Install(&clock);
        Kesto::EndPoint::SetLogSink([](const std::string&) {});
    }
    void TearDown() override {
        // The endpoint goes first, while the clock and the log sink are still in place. The reset
        // below then makes Platform let go of the clock, a member of this fixture, before it is
        // destroyed.
        endpoint.reset();
        Kesto::EndPoint::SetLogSink(nullptr);
        Platform::ResetToFakes();
    }

    // Replaces any endpoint left by an earlier round of the same test. A failed ASSERT here leaves
    // this helper but not the test that called it.
    void StartAt(const std::string& url, BeastWebSocketOptions options = {}) {
        auto info = Kesto::ServerInfo::Parse(url);
        ASSERT_TRUE(info) << url;
        endpoint = std::make_unique<ProbeEndpoint>();
        endpoint->SetClientFactory(BeastWebSocketFactory(options));
        endpoint->IsDebug = true;
        endpoint->DevServer = *info;
        endpoint->EncriptKey = "Tk8$vQ3pWn+5rJ?x";
        // Two keys have handlers, (3, 3) and (3, 4). Both write to the same list, so it shows the
        // order across handlers as well.
        endpoint->SetHandlerSource([this] {
            std::vector<std::unique_ptr<Kesto::BaseHandler>> all;
            all.push_back(std::make_unique<ProbeHandler>(3, 3, frames));
            all.push_back(std::make_unique<ProbeHandler>(3, 4, frames));
            return all;
        });
        endpoint->ConnectionCallback = [this](bool up) { callbacks.push_back(up); };
        // Start begins the connection attempt and returns without its outcome, so the factory,
        // handlers and callback are set before it.
        endpoint->Start();
    }
    void StartAndOpen(TestWsServer& server) {
        StartAt(server.Url());
        // Both ends are awaited: the endpoint has delivered its open, and the server has counted
        // the session that the test is about to send to.
        ASSERT_TRUE(endpoint->PumpUntil([&] { return endpoint->IsConnected; }));
        ASSERT_TRUE(server.WaitSessions(1));
    }

    FakeClock clock;
    std::vector<std::string> frames;
    std::vector<bool> callbacks;
    std::unique_ptr<ProbeEndpoint> endpoint;
};

// Category 3, flag 3, two zero bytes, then v as the low byte of a little-endian 32-bit number:
// Turn(5) is recorded as "frame 3:5".
Bytes Turn(uint8_t v) { return {3, 3, 0, 0, v, 0, 0, 0}; }

}  // namespace

TEST_F(BeastEndpointTest, OpenComesBeforeFramesThatArriveWithIt) {
    TestWsServer::Options o;
    o.Greeting = {Turn(1), Turn(2)};
    TestWsServer server(o);
    StartAt(server.Url());
    endpoint->ConnectionCallback = [this](bool up) { frames.push_back(up ? "up" : "down"); };
    ASSERT_TRUE(endpoint->WaitSlots([](Kesto::SharedSlots& s) { return s.Open && s.Messages.size() == 2; }));
    endpoint->Update();
    EXPECT_EQ(endpoint->Events, (std::vector<std::string>{"open"}));
    EXPECT_EQ(frames, (std::vector<std::string>{"up", "frame 3:1", "frame 3:2"}));
}

TEST_F(BeastEndpointTest, TenFramesAndACloseArriveInOneFrameCloseLast) {
    TestWsServer server;
    StartAndOpen(server);
    endpoint->ConnectionCallback = [this](bool up) { frames.push_back(up ? "up" : "down"); };
    for (uint8_t i = 0; i < 10; ++i) server.SendBinary(Turn(i));
    server.CloseSession("done");
    ASSERT_TRUE(server.WaitIdle());
    ASSERT_TRUE(endpoint->WaitSlots([](Kesto::SharedSlots& s) { return s.Messages.size() == 10 && s.Close; }));
    endpoint->Update();
    std::vector<std::string> expected;
    for (int i = 0; i < 10; ++i) expected.push_back("frame 3:" + std::to_string(i));
    expected.push_back("down");
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(endpoint->Events.back(), "close done");
}

TEST_F(BeastEndpointTest, UnregisteredAndShortFramesAreDroppedAHeaderOnlyFrameIsNot) {
    TestWsServer server;
    StartAndOpen(server);
    // In order: empty, shorter than a header, a key without a handler, a bare header, and a whole
    // message.
    for (const Bytes& f : std::vector<Bytes>{{}, {3}, {9, 9, 0, 0, 1, 0, 0, 0}, {3, 4, 0, 0}, {3, 3, 0, 0, 42, 0, 0, 0}})
        server.SendBinary(f);
    // The last one sent is the one that completes the count. Messages are handled in order, so by
    // then the first three have been passed over.
    ASSERT_TRUE(endpoint->PumpUntil([&] { return frames.size() == 2; }));
    EXPECT_EQ(frames, (std::vector<std::string>{"frame 4:0", "frame 3:42"}));
}

TEST_F(BeastEndpointTest, TextRequestsOneAtATimeAndAStrayReplyIsDropped) {
    TestWsServer::Options o;
    o.AnswerText = [](const std::string& q) { return "re:" + q; };
    TestWsServer server(o);
    StartAndOpen(server);
    server.SendText("stray");
    // The stray text must be in the slots before the next Update. Arriving later, it could be
    // taken for the reply to the first request.
    ASSERT_TRUE(endpoint->WaitSlots([](Kesto::SharedSlots& s) { return s.RestMessages.size() == 1; }));
    endpoint->Update();  // nobody asked: dropped

    std::vector<std::string> replies;
    endpoint->Send("GetRecentMatch", [&](const std::string& r) { replies.push_back(r); });
    endpoint->Send("Ranking?board=elo&type=0", [&](const std::string& r) { replies.push_back(r); });
    ASSERT_TRUE(server.WaitReceived(1));
    // The first reply has arrived but no Update has delivered it, so the second request must still
    // be held on this side.
    ASSERT_TRUE(endpoint->WaitSlots([](Kesto::SharedSlots& s) { return s.RestMessages.size() == 1; }));
    EXPECT_EQ(server.Received().size(), 1u);  // the second waits for the first reply
    ASSERT_TRUE(endpoint->PumpUntil([&] { return replies.size() == 2; }));
    EXPECT_EQ(replies, (std::vector<std::string>{"re:GetRecentMatch", "re:Ranking?board=elo&type=0"}));
    auto got = server.Received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FALSE(got[0].Binary);
    EXPECT_EQ(got[1].Bytes, "Ranking?board=elo&type=0");
}

TEST_F(BeastEndpointTest, RequestsWaitingAtACloseAreAnsweredEmptyOnce) {
    TestWsServer server;  // never answers texts
    StartAndOpen(server);
    std::vector<std::string> replies;
    for (const char* q : {"a", "b", "c"}) {
        // The name q is captured by value because the loop variable changes; each reply then shows
        // which request it answers.
        endpoint->Send(q, [&replies, q](const std::string& r) { replies.push_back(std::string(q) + "=" + r); });
    }
    // Only "a" has gone out at this point, while "b" and "c" wait for its reply. The close must
    // answer sent and unsent requests alike, in the order they were made.
    ASSERT_TRUE(server.WaitReceived(1));
    server.CloseSession("");
    ASSERT_TRUE(endpoint->PumpUntil([&] { return !endpoint->IsConnected; }));
    EXPECT_EQ(replies, (std::vector<std::string>{"a=", "b=", "c="}));
    // Further frames would bring out a callback that had been answered but not removed.
    for (int i = 0; i < 20; ++i) endpoint->Update();
    EXPECT_EQ(replies.size(), 3u);
}

TEST_F(BeastEndpointTest, KeepAlivePingsAfter150SecondsWithoutASendOnTheFakeClock) {
    TestWsServer server;
    StartAndOpen(server);
    endpoint->SetLinkWatch({1e9, 1e9});  // only the keep-alive pings here
    clock.AdvanceSeconds(149.0);
    endpoint->Update();
    clock.AdvanceSeconds(1.0);
    endpoint->Update();
    ASSERT_TRUE(server.WaitPings(1));

    Kesto::RawBytes b = Kesto::RawBytes::Create(16);
    for (uint8_t v : {3, 2, 0, 0}) b.PutByte(v);
    clock.AdvanceSeconds(100.0);
    endpoint->Update();
    endpoint->Send(b);  // restarts the timer
    clock.AdvanceSeconds(149.0);
    endpoint->Update();
    endpoint->Send(b);
    ASSERT_TRUE(server.WaitReceived(2));
    EXPECT_EQ(server.Pings(), 1);
    clock.AdvanceSeconds(150.0);
    endpoint->Update();
    ASSERT_TRUE(server.WaitPings(2));
    EXPECT_EQ(server.Received()[0].Bytes, std::string("\x03\x02\x00\x00", 4));
}

TEST_F(BeastEndpointTest, AQuietLinkIsPingedItsPongKeepsItAndADeafServerIsDroppedOnTheFakeClock) {
    for (bool deaf : {false, true}) {
        SCOPED_TRACE(deaf ? "deaf server" : "live server");
        callbacks.clear();
        TestWsServer::Options o;
        o.Deaf = deaf;
        TestWsServer server(o);
        StartAt(server.Url());
        ASSERT_TRUE(endpoint->PumpUntil([&] { return endpoint->IsConnected; }));
        const auto watch = Kesto::EndPoint::GameWatch;
        endpoint->SetLinkWatch(watch);
        uint64_t heard = 0;
        ASSERT_TRUE(endpoint->WaitSlots([&](Kesto::SharedSlots& s) { return (heard = s.Heard) > 0; }));
        clock.AdvanceSeconds(watch.QuietSeconds);
        endpoint->Update();
        if (!deaf) {
            ASSERT_TRUE(server.WaitPings(1));
            // The pong is heard on the client's thread, then counts on the next frame.
            ASSERT_TRUE(endpoint->WaitSlots([&](Kesto::SharedSlots& s) { return s.Heard > heard; }));
        }
        clock.AdvanceSeconds(watch.AnswerSeconds);
        endpoint->Update();
        EXPECT_EQ(endpoint->IsConnected, !deaf);
        const std::vector<bool> expected = deaf ? std::vector<bool>{true, false} : std::vector<bool>{true};
        EXPECT_EQ(callbacks, expected);
        if (deaf) {
            EXPECT_NE(endpoint->FailureReason().find("not even an answer to a ping"), std::string::npos)
                << endpoint->FailureReason();
            // Reconnects as after any close.
            TestWsServer back;
            endpoint->connString = back.Url();
            endpoint->ReConnect();
            ASSERT_TRUE(endpoint->PumpUntil([&] { return endpoint->IsConnected; }));
        }
    }
}

TEST_F(BeastEndpointTest, ReconnectsAfterTheServerWentAwayAndCameBack) {
    auto server = std::make_unique<TestWsServer>();
    // Kept so that the later server can listen on the same port, where the endpoint's address
    // still points.
    uint16_t port = server->Port();
    StartAndOpen(*server);
    server.reset();
    ASSERT_TRUE(endpoint->PumpUntil([&] { return !endpoint->IsConnected; }));
    EXPECT_EQ(callbacks, (std::vector<bool>{true, false}));

    // Nobody listening: the attempt ends in an error, then a close.
    endpoint->Events.clear();
    endpoint->ReConnect();
    // The failed attempt reports a false of its own, though the link was already down.
    ASSERT_TRUE(endpoint->PumpUntil([&] { return callbacks.size() == 3; }));
    ASSERT_GE(endpoint->Events.size(), 2u);
    EXPECT_EQ(endpoint->Events[0], "error");
    EXPECT_EQ(endpoint->Events[1], "close OnClose");

    TestWsServer back(TestWsServer::Options(), port);
    endpoint->ReConnect();
    ASSERT_TRUE(endpoint->PumpUntil([&] { return endpoint->IsConnected; }));
    EXPECT_EQ(callbacks, (std::vector<bool>{true, false, false, true}));
    back.SendBinary(Turn(5));
    ASSERT_TRUE(endpoint->PumpUntil([&] { return !frames.empty(); }));
    EXPECT_EQ(frames.back(), "frame 3:5");
}

TEST_F(BeastEndpointTest, ASilentServerTimesOutWithoutHoldingUpTheFrame) {
    TestWsServer::Options o;
    o.Mute = true;
    TestWsServer server(o);
    BeastWebSocketOptions options;
    options.ConnectTimeoutSeconds = 0.5;
    StartAt(server.Url(), options);
    // Start came back while the attempt is still running: a connect that waited for its outcome
    // would have left the error and the close in the slots by now.
    EXPECT_TRUE(endpoint->WaitSlots([](Kesto::SharedSlots& s) { return !s.Error && !s.Close; }, 0ms));
    ASSERT_TRUE(endpoint->PumpUntil([&] { return endpoint->Has("close OnClose"); }));
    EXPECT_EQ(endpoint->Events[0], "error");
    EXPECT_NE(endpoint->LastError.find("timed out"), std::string::npos) << endpoint->LastError;
    // A connection that never opened is still reported once as down, so a caller waiting on the
    // callback gets an answer.
    EXPECT_EQ(callbacks, (std::vector<bool>{false}));
}

TEST_F(BeastEndpointTest, TlsToAServerWithoutTlsFailsAsErrorThenClose) {
    TestWsServer server;
    // The address asks for TLS from a server that speaks without it, so the connection breaks in
    // the handshake, before any open.
    StartAt(server.Url("wss"));
    ASSERT_TRUE(endpoint->PumpUntil([&] { return endpoint->Has("close OnClose"); }));
    EXPECT_EQ(endpoint->Events[0], "error");
    EXPECT_NE(endpoint->LastError.find("tls"), std::string::npos) << endpoint->LastError;
    EXPECT_FALSE(endpoint->IsConnected);
    // The refusal's reason is what the close is explained with, not the bare close.
    EXPECT_EQ(endpoint->FailureReason(), endpoint->LastError);
}

namespace {

// A frame of `size` bytes for a key no handler has.
Bytes Unhandled(size_t size) {
    // The size must be at least 2, as the key is written over the first two bytes.
    Bytes b(size, 0x55);
    b[0] = 9;
    b[1] = 9;
    return b;
}

// Measures real time, unaffected by the fake clock.
double SecondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

TEST_F(BeastEndpointTest, AFloodPastABoundIsCutOffItsQueueDroppedAndItsCloseDeliveredNext) {
    struct Case {
        size_t maxEvents, maxBytes;
        int frames;
        size_t frameBytes;
        std::string reason;
    };
    // Each case passes one bound and stays under the other. The first sends 3000 messages but only
    // 24,000 bytes; the second sends 100 messages of 65,536 bytes, where 16 fill the 1,048,576
    // exactly and the 17th exceeds it.
    for (const Case& c : {Case{1000, 32u << 20, 3000, 8, "flooded: more than 1000 messages waiting"},
                          Case{2048, 1u << 20, 100, 64 * 1024, "flooded: more than 1048576 bytes waiting"}}) {
        SCOPED_TRACE(c.reason);
        // The reconnect that ends a round leaves another true in the list.
        callbacks.clear();
        TestWsServer server;
        StartAndOpen(server);
        endpoint->SetInboundLimits(c.maxEvents, c.maxBytes);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < c.frames; ++i) server.SendBinary(Unhandled(c.frameBytes));
        // No frame runs meanwhile, so nothing leaves the queue but the cut.
        ASSERT_TRUE(endpoint->WaitSlots([](Kesto::SharedSlots& s) { return s.Close.has_value(); }, 10s));
        ASSERT_TRUE(server.WaitIdle(10s));
        // The rest of the flood went nowhere, and what had waited is gone.
        EXPECT_TRUE(endpoint->WaitSlots(
            [](Kesto::SharedSlots& s) { return s.Messages.empty() && s.RestMessages.empty() && s.QueuedBytes == 0; },
            0ms));
        // One Update is enough, since no message is left ahead of the close.
        endpoint->Update();
        EXPECT_EQ(endpoint->Events.back(), "close " + c.reason);
        EXPECT_EQ(callbacks, (std::vector<bool>{true, false}));
        EXPECT_EQ(endpoint->FailureReason(), c.reason);
        std::printf("[flood] %d frames of %zu bytes: close delivered %.3f s after the flood began\n", c.frames,
                    c.frameBytes, SecondsSince(start));

        // The server cut off is served again by the next connection.
        endpoint->ReConnect();
        ASSERT_TRUE(endpoint->PumpUntil([&] { return endpoint->IsConnected; }));
        ASSERT_TRUE(server.WaitSessions(2));
    }
}

TEST_F(BeastEndpointTest, AFullQueueStillDeliversEveryMessageInOrderThenTheClose) {
    TestWsServer server;
    StartAndOpen(server);
    endpoint->ConnectionCallback = [this](bool up) { frames.push_back(up ? "up" : "down"); };
    endpoint->SetInboundLimits(500, 500 * 8);
    for (int i = 0; i < 500; ++i) server.SendBinary({3, 3, 0, 0, static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 0, 0});
    server.CloseSession("done");
    ASSERT_TRUE(server.WaitIdle());
    ASSERT_TRUE(endpoint->WaitSlots([](Kesto::SharedSlots& s) { return s.Close.has_value(); }));
    int updates = 0;
    while (!endpoint->Has("close done") && updates < 1000) {
        endpoint->Update();
        ++updates;
    }
    std::printf("[burst] 500 queued frames and the close delivered in %d frame(s)\n", updates);
    ASSERT_EQ(frames.size(), 501u);
    for (int i = 0; i < 500; ++i) ASSERT_EQ(frames[static_cast<size_t>(i)], "frame 3:" + std::to_string(i));
    EXPECT_EQ(frames.back(), "down");
    EXPECT_EQ(endpoint->FailureReason(), "done");
}

TEST_F(BeastEndpointTest, APingWithoutAnswerClosesTheLinkAndAnAnsweredOneDoesNot) {
    for (bool deaf : {false, true}) {
        SCOPED_TRACE(deaf ? "deaf server" : "live server");
        callbacks.clear();
        TestWsServer::Options o;
        o.Deaf = deaf;
        TestWsServer server(o);
        BeastWebSocketOptions options;
        options.LinkTimeoutSeconds = 0.5;
        StartAt(server.Url(), options);
        ASSERT_TRUE(endpoint->PumpUntil([&] { return endpoint->IsConnected; }));
        // The jump makes the next Update ping. The half second allowed for the answer then passes
        // in real time.
        clock.AdvanceSeconds(150.0);  // the keep-alive ping
        const auto start = std::chrono::steady_clock::now();
        bool closed = endpoint->PumpUntil([&] { return !endpoint->IsConnected; }, 1500ms);
        EXPECT_EQ(closed, deaf);
        if (!deaf) {
            // The live link stayed up for the whole 1.5 s wait, and the count proves that a ping
            // was really sent and survived.
            EXPECT_EQ(server.Pings(), 1);
            EXPECT_EQ(callbacks, (std::vector<bool>{true}));
            continue;
        }
        std::printf("[dead link] unanswered ping closed after %.3f s\n", SecondsSince(start));
        EXPECT_EQ(endpoint->LastError, "read: no answer to ping in 0.5 s");
        EXPECT_EQ(endpoint->FailureReason(), endpoint->LastError);
        EXPECT_EQ(callbacks, (std::vector<bool>{true, false}));
    }
}

TEST_F(BeastEndpointTest, AMessageThatStopsComingMidwayClosesTheLink) {
    TestWsServer server;
    BeastWebSocketOptions options;
    options.LinkTimeoutSeconds = 0.5;
    StartAt(server.Url(), options);
    ASSERT_TRUE(endpoint->PumpUntil([&] { return endpoint->IsConnected; }));
    ASSERT_TRUE(server.WaitSessions(1));
    // A binary frame announcing 200 bytes, trickled a byte every 20 ms: it would take 4 s.
    const auto start = std::chrono::steady_clock::now();
    // The bytes 0x00 0xc8 are the announced 200; the last four are the message's own header.
    server.SendRaw(std::string("\x82\x7e\x00\xc8\x03\x03\x00\x00", 8));
    bool closed = false;
    // At most 150 more bytes follow the four already sent, so the message can't complete. Gaps of
    // about 20 ms are far below the limit, so a timer restarted by every byte would never close
    // the link.
    for (int i = 0; i < 150 && !closed; ++i) {
        server.SendRaw(std::string(1, '\x01'));
        closed = endpoint->PumpUntil([&] { return !endpoint->IsConnected; }, 20ms);
    }
    ASSERT_TRUE(closed);
    std::printf("[dead link] trickled message closed after %.3f s\n", SecondsSince(start));
    EXPECT_EQ(endpoint->LastError, "read: message incomplete after 0.5 s");
    EXPECT_TRUE(frames.empty());
    EXPECT_EQ(callbacks, (std::vector<bool>{true, false}));
}

TEST_F(BeastEndpointTest, MessagesUpToTheCapArriveWholeALargerOneIsRefused) {
    TestWsServer server;
    StartAndOpen(server);
    // Exactly 16 MiB, the largest size accepted; one byte more is refused below. Byte 4 is the low
    // byte of the value, hence "frame 3:7".
    Bytes cap(16u << 20, 0);
    cap[0] = 3;
    cap[1] = 3;
    cap[4] = 7;
    server.SendBinary(cap);
    ASSERT_TRUE(endpoint->PumpUntil([&] { return !frames.empty(); }, 10s));
    EXPECT_EQ(frames.back(), "frame 3:7");
    cap.push_back(0);
    server.SendBinary(cap);
    ASSERT_TRUE(endpoint->PumpUntil([&] { return !endpoint->IsConnected; }, 10s));
    // The refused message never reaches a handler, not even in part.
    EXPECT_EQ(frames.size(), 1u);
    EXPECT_NE(endpoint->LastError.find("read: "), std::string::npos) << endpoint->LastError;
}

TEST_F(BeastEndpointTest, TheServersCloseReasonIsLoggedEscaped) {
    std::vector<std::string> log;
    Kesto::EndPoint::SetLogSink([&](const std::string& line) { log.push_back(line); });
    TestWsServer server;
    StartAndOpen(server);
    server.CloseSession("bye\n[error] fake \x1b[31mred\r");
    ASSERT_TRUE(endpoint->PumpUntil([&] { return !endpoint->IsConnected; }));
    // Newline, escape and carriage return become visible text, while the brackets stay. Left raw,
    // the newline would split the entry and its second half would read as an error line of its
    // own.
    const std::string escaped = "bye\\n[error] fake \\x1B[31mred\\r";
    EXPECT_NE(std::find(log.begin(), log.end(), "OnClose " + escaped), log.end());
    for (const std::string& line : log) EXPECT_EQ(line.find_first_of("\n\r\x1b"), std::string::npos) << line;
    EXPECT_EQ(endpoint->FailureReason(), escaped);
    Kesto::EndPoint::SetLogSink([](const std::string&) {});
}
