/*
 * Drives a websocket endpoint by hand through a fake socket and a fake clock, to pin down how it
 * orders, dispatches, times out and recovers. A test raises events on the fake client, and the
 * endpoint holds them until Update delivers them to handlers, request callbacks and connection
 * hooks. What is delivered is noted as strings in a shared Probe or a list of replies; what is
 * sent is read from the factory's log. The fixture starts the endpoint but leaves the link
 * unopened, so tests that need a live one call Open first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/kit/fake_web_socket.h"
#include "net/websocket.h"
#include "platform/fakes.h"

using Kesto::RawBytes;
using Bytes = std::vector<uint8_t>;

namespace {

// Records every frame it is given and the first int of its payload.
struct Probe {
    // Handlers, hooks and the connection callback all append here, so comparing the whole list
    // checks their relative order and catches extra events too.
    std::vector<std::string> Events;
};

// Takes its category and flag from the constructor, so one class can fill several registry slots.
// It only borrows the Probe, which must outlive the endpoint that owns the handler.
class ProbeHandler : public Kesto::BaseHandler {
public:
    ProbeHandler(uint8_t category, uint8_t flag, Probe& probe) : mAttr{category, flag}, mProbe(probe) {}
    Kesto::HeaderAttr Header() const override { return mAttr; }
    void OnMessage(RawBytes& b) override {
        // Reading starts after the four header bytes, low byte first: {30, 1, 1, 0, 5, 0, 0, 0}
        // gives 5. A frame with no payload gives 0.
        int32_t value = b.GetInt();
        mProbe.Events.push_back("frame " + std::to_string(mAttr.Category) + "/" + std::to_string(mAttr.Flag) + " " +
                                std::to_string(value));
        // A string read past the end stops the handler here.
        if (mAttr.Flag == 9) {
            b.GetString();
            // Noted only if GetString returned, so a missing entry shows that the handler was cut
            // short.
            mProbe.Events.push_back("after string");
        }
    }

private:
    Kesto::HeaderAttr mAttr;
    Probe& mProbe;
};

// Each hook is noted before the base version runs, so whatever the base call sets off appears
// after the note. The base call must stay, or the endpoint's own handling of the event would be
// skipped.
class ProbeEndpoint : public Kesto::Websocket {
public:
    explicit ProbeEndpoint(Probe& probe) : mProbe(probe) {}
    void OnOpen() override {
        mProbe.Events.push_back("open");
        Websocket::OnOpen();
    }
    void OnError(const std::string& msg) override {
        mProbe.Events.push_back("error " + msg);
        Websocket::OnError(msg);
    }
    void OnClose(const std::string& msg) override {
        mProbe.Events.push_back("close " + msg);
        Websocket::OnClose(msg);
    }

private:
    Probe& mProbe;
};

class EndPointTest : public ::testing::Test {
protected:
    // A text request whose reply is noted as "query=reply".
    void Ask(const std::string& q, std::vector<std::string>& replies) {
        // The callback runs in a later Update, so q is captured by value. The replies list is held
        // by reference and must live until the answer has come.
        endpoint.Send(q, [&replies, q](const std::string& r) { replies.push_back(q + "=" + r); });
    }
    std::string LastSent() const {
        // Needs at least one logged send, since back() on an empty list is undefined.
        const auto& b = factory.Log->Sent.back().Bytes;
        return std::string(b.begin(), b.end());
    }
    void SetUp() override {
        // The fake platform goes in first and this test's own clock on top of it, so the
        // endpoint's timers follow clock.AdvanceSeconds.
        Platform::ResetToFakes();
        Platform::Install(&clock);
        Kesto::EndPoint::SetLogSink([this](const std::string& line) { log.push_back(line); });
        endpoint.SetClientFactory(factory.Make());
        endpoint.DevServer = {Kesto::WebsocketProtocol::WS, "127.0.0.1", 9001, "/game"};
        endpoint.LiveServer = {Kesto::WebsocketProtocol::WSS, "live.example", 443, "/ws"};
        endpoint.EncriptKey = "Tk8$vQ3pWn+5rJ?x";
        endpoint.IsDebug = true;
        // Two handlers share category 3 and differ in flag, the third has another category, so
        // dispatch has to look at both bytes. Each call of the source builds new handlers and
        // hands over their ownership.
        endpoint.SetHandlerSource([this] {
            std::vector<std::unique_ptr<Kesto::BaseHandler>> all;
            all.push_back(std::make_unique<ProbeHandler>(3, 3, probe));
            all.push_back(std::make_unique<ProbeHandler>(3, 9, probe));
            all.push_back(std::make_unique<ProbeHandler>(30, 1, probe));
            return all;
        });
        endpoint.ConnectionCallback = [this](bool up) { probe.Events.push_back(up ? "callback up" : "callback down"); };
        // Comes last because Start chooses the server, connects and registers handlers from what
        // was set above.
        endpoint.Start();
    }
    void TearDown() override {
        // The sink is static and captures this fixture, so it has to be cleared before the fixture
        // is destroyed.
        Kesto::EndPoint::SetLogSink(nullptr);
        Platform::ResetToFakes();
    }

    // Follows the newest connection. After a ReConnect it returns a different fake, so call it
    // again rather than keep the reference.
    FakeWebSocket& Client() { return *factory.Latest; }
    // The open event waits for an Update like the others. Clearing the Probe afterwards lets a
    // test list just the events it causes itself.
    void Open() {
        Client().RaiseOpen();
        endpoint.Update();
        probe.Events.clear();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) endpoint.Update();
    }

    // The endpoint is declared last and therefore destroyed first, while the probe, log and
    // factory that its callbacks refer to still exist.
    FakeClock clock;
    FakeWebSocketFactory factory;
    Probe probe;
    std::vector<std::string> log;
    ProbeEndpoint endpoint{probe};
};

}  // namespace

TEST_F(EndPointTest, StartPicksTheRecordAndConnects) {
    EXPECT_EQ(Kesto::Websocket::instance, &endpoint);
    EXPECT_EQ(endpoint.connString, "ws://127.0.0.1:9001/game");
    ASSERT_EQ(factory.Log->Urls.size(), 1u);
    EXPECT_EQ(factory.Log->Urls[0], "ws://127.0.0.1:9001/game");
    EXPECT_EQ(Kesto::EndPoint::KEY, "Tk8$vQ3pWn+5rJ?x");
    EXPECT_EQ(endpoint.HandlerCount(), 3u);

    // This endpoint shares the factory, so its addresses end up in the same log. With IsDebug off
    // it takes LiveServer, and ReConnect must use the same address again.
    Probe other;
    ProbeEndpoint live(other);
    live.SetClientFactory(factory.Make());
    live.IsDebug = false;
    live.LiveServer = {Kesto::WebsocketProtocol::WS, "live.example", 8080, ""};
    live.Start();
    // No trailing slash when the path is empty.
    EXPECT_EQ(live.connString, "ws://live.example:8080");
    live.ReConnect();
    EXPECT_EQ(factory.Log->Urls.back(), "ws://live.example:8080");
}

TEST_F(EndPointTest, QueuedEventsArriveInOrderInOneFrameOpenFirstCloseLast) {
    for (int i = 0; i < 10; ++i) {
        Bytes frame{3, 3, 0, 0, static_cast<uint8_t>(i), 0, 0, 0};
        Client().Ev.OnBinary(std::move(frame));
    }
    Client().Ev.OnClose("bye");
    Client().RaiseOpen();  // raised last, delivered first

    // Quick handlers: the whole burst and the close within one frame's budget.
    endpoint.Update();
    // The open must come before the frames although it was raised after them, and the close must
    // wait for all ten, so that data received before a disconnect still reaches its handler.
    std::vector<std::string> expected{"open", "callback up"};
    for (int i = 0; i < 10; ++i) expected.push_back("frame 3/3 " + std::to_string(i));
    expected.insert(expected.end(), {"close bye", "callback down"});
    EXPECT_EQ(probe.Events, expected);
    EXPECT_FALSE(endpoint.IsConnected);
    EXPECT_EQ(log, (std::vector<std::string>{"OnOpen", "OnClose bye"}));
}

// A handler slower than the budget: one event a frame, still in order, the close after them.
class SlowHandler : public Kesto::BaseHandler {
public:
    explicit SlowHandler(Probe& probe) : mProbe(probe) {}
    Kesto::HeaderAttr Header() const override { return {30, 7}; }
    void OnMessage(RawBytes& b) override {
        // One and a half budgets in a single call, so each event overruns the budget on its own.
        // The sleep takes real time; the fake clock stands still here.
        std::this_thread::sleep_for(std::chrono::duration<double>(Kesto::EndPoint::DeliveryBudgetSeconds * 1.5));
        mProbe.Events.push_back("slow " + std::to_string(b.GetInt()));
    }

private:
    Probe& mProbe;
};

TEST_F(EndPointTest, AFrameSpendsNoMoreThanItsBudgetOnDelivery) {
    ASSERT_TRUE(endpoint.RegisterHandler(std::make_unique<SlowHandler>(probe)));
    Open();
    for (uint8_t i = 0; i < 3; ++i) Client().Ev.OnBinary(Bytes{30, 7, 0, 0, i, 0, 0, 0});
    Client().Ev.OnClose("bye");
    // The budget is checked between events, not inside one, so even an overrun frame delivers one
    // event and the queue cannot stall. After the first Update there is one entry, after the
    // second two, and the close needs a fourth.
    for (int i = 0; i < 3; ++i) {
        endpoint.Update();
        ASSERT_EQ(probe.Events.size(), static_cast<size_t>(i + 1));
        EXPECT_EQ(probe.Events.back(), "slow " + std::to_string(i));
    }
    endpoint.Update();
    EXPECT_EQ(probe.Events, (std::vector<std::string>{"slow 0", "slow 1", "slow 2", "close bye", "callback down"}));
}

TEST_F(EndPointTest, ErrorBeforeCloseAndLatestTextWins) {
    Client().Ev.OnError("first");
    Client().Ev.OnError("second");
    // An empty reason is reported as "OnClose". The two errors before it collapse into one event
    // with the later text, and that event precedes the close.
    Client().Ev.OnClose("");
    Frames(3);
    EXPECT_EQ(probe.Events, (std::vector<std::string>{"error second", "close OnClose", "callback down"}));
}

TEST_F(EndPointTest, DispatchesByCategoryAndFlagAndDropsTheRest) {
    Open();
    // In turn: an empty frame, one too short to have a flag, an unknown flag in a known category,
    // an unknown category, and key zero. None may reach a handler or disturb the frames that
    // follow.
    const std::vector<Bytes> dropped = {{}, {3}, {3, 4, 0, 0, 1, 0, 0, 0}, {2, 3, 0, 0}, {0, 0, 0, 0}};
    for (const Bytes& f : dropped) Client().Ev.OnBinary(Bytes(f));
    Frames(static_cast<int>(dropped.size()));
    EXPECT_TRUE(probe.Events.empty());

    // Header only, or even shorter than a header: the handler reads zeros.
    Client().Ev.OnBinary(Bytes{3, 3, 0, 0});
    Client().Ev.OnBinary(Bytes{3, 3});
    // Byte 2 says encrypted: inbound frames are read as they are.
    Client().Ev.OnBinary(Bytes{30, 1, 1, 0, 5, 0, 0, 0});
    Frames(3);
    EXPECT_EQ(probe.Events, (std::vector<std::string>{"frame 3/3 0", "frame 3/3 0", "frame 30/1 5"}));
}

TEST_F(EndPointTest, AHandlerStoppedByABadStringLeavesTheEndpointServing) {
    Open();
    Client().Ev.OnBinary(Bytes{3, 9, 0, 0, 1, 0, 0, 0, 0x10, 0x00, 'x'});  // length 16, one byte there
    Client().Ev.OnBinary(Bytes{3, 9, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF});       // negative length
    // Here the length matches the one byte present, so the read succeeds. That also shows the two
    // stopped handlers before it left nothing behind that would spoil a later frame.
    Client().Ev.OnBinary(Bytes{3, 9, 0, 0, 3, 0, 0, 0, 0x01, 0x00, 'x'});
    Frames(3);
    EXPECT_EQ(probe.Events, (std::vector<std::string>{"frame 3/9 1", "frame 3/9 2", "frame 3/9 3", "after string"}));
}

TEST_F(EndPointTest, TextRequestsGoOutOneAtATimeInOrder) {
    Open();
    std::vector<std::string> replies;
    Client().Ev.OnText("stray");  // nobody asked: dropped
    Frames(1);
    endpoint.Send("PlayerInfo?id=1", [&](const std::string& r) { replies.push_back("a:" + r); });
    endpoint.Send("GetRecentMatch", [&](const std::string& r) { replies.push_back("b:" + r); });
    // The second request stays queued until the first is answered. A text reply carries nothing
    // that names its request, so order alone pairs them, and two in flight could get each other's
    // answers.
    ASSERT_EQ(factory.Log->Sent.size(), 1u);
    EXPECT_FALSE(factory.Log->Sent[0].Binary);
    EXPECT_EQ(std::string(factory.Log->Sent[0].Bytes.begin(), factory.Log->Sent[0].Bytes.end()), "PlayerInfo?id=1");

    Client().Ev.OnText("{\"id\":1}");
    Frames(1);
    ASSERT_EQ(factory.Log->Sent.size(), 2u);
    EXPECT_EQ(std::string(factory.Log->Sent[1].Bytes.begin(), factory.Log->Sent[1].Bytes.end()), "GetRecentMatch");
    Client().Ev.OnText("[]");
    // No request is left for this text once "[]" has answered the second one, so it is dropped
    // like the stray one above.
    Client().Ev.OnText("late");
    Frames(2);
    EXPECT_EQ(replies, (std::vector<std::string>{"a:{\"id\":1}", "b:[]"}));
    EXPECT_EQ(endpoint.restApiCalling, nullptr);
}

TEST_F(EndPointTest, AFailedTextSendAnswersEmptyAndMovesOn) {
    Open();
    std::vector<std::string> replies;
    endpoint.Send("A", [&](const std::string& r) { replies.push_back("A=" + r); });
    endpoint.Send("B", [&](const std::string& r) { replies.push_back("B=" + r); });
    // No reply can come for a text that was not sent. The failure therefore has to finish A with
    // an empty answer, or B would wait behind it for good.
    factory.Log->Sent[0].Done(false);
    Frames(1);
    EXPECT_EQ(replies, (std::vector<std::string>{"A="}));
    ASSERT_EQ(factory.Log->Sent.size(), 2u);
    Client().Ev.OnText("ok");
    Frames(1);
    EXPECT_EQ(replies, (std::vector<std::string>{"A=", "B=ok"}));
}

TEST_F(EndPointTest, CloseAnswersTheRequestInFlightAndTheQueuedOnesOnce) {
    Open();
    std::vector<std::string> replies;
    for (const char* q : {"one", "two", "three"}) {
        endpoint.Send(q, [&, q](const std::string& r) { replies.push_back(std::string(q) + "=" + r); });
    }
    // The fake is marked dead before the close is raised. One Update must then answer "one", which
    // was sent, and "two" and "three", which were still queued, all with empty text and in order,
    // so that no caller is left waiting.
    Client().Alive = false;
    Client().Ev.OnClose("gone");
    Frames(1);
    EXPECT_EQ(replies, (std::vector<std::string>{"one=", "two=", "three="}));
    EXPECT_EQ(endpoint.restApiCalling, nullptr);
    EXPECT_TRUE(endpoint.restApi.empty());
    // A reply that would straggle in afterwards has nobody to go to.
    Client().Ev.OnText("orphan");
    Frames(3);
    EXPECT_EQ(replies.size(), 3u);

    // After a reconnect the queue works again from scratch.
    endpoint.ReConnect();
    Open();
    endpoint.Send("four", [&](const std::string& r) { replies.push_back("four=" + r); });
    Client().Ev.OnText("4");
    Frames(1);
    EXPECT_EQ(replies.back(), "four=4");
}

TEST_F(EndPointTest, ARequestInFlightWhenTheConnectionIsReplacedIsAnsweredOnce) {
    Open();
    std::vector<std::string> replies;
    auto ask = [&](const std::string& q) { Ask(q, replies); };
    auto lastSent = [&] { return LastSent(); };

    // Replaced before its reply came: the old connection's events are dropped, so it can never come.
    ask("A");
    ask("B");
    // A is in flight and B queued at this point. A must be given up with an empty answer, while B
    // is kept and sent over the new link.
    endpoint.ReConnect();
    Open();
    Frames(1);
    EXPECT_EQ(replies, (std::vector<std::string>{"A="}));
    EXPECT_EQ(lastSent(), "B");  // the queue goes on over the new connection
    Client().Ev.OnText("b");
    Frames(1);
    EXPECT_EQ(replies, (std::vector<std::string>{"A=", "B=b"}));

    // Its reply was taken already but not yet delivered: it still goes to it, and nothing else does.
    ask("C");
    Client().Ev.OnText("c");
    endpoint.ReConnect();
    Open();
    Frames(2);
    ask("D");
    Client().Ev.OnText("d");
    Frames(2);
    EXPECT_EQ(replies, (std::vector<std::string>{"A=", "B=b", "C=c", "D=d"}));

    // Replaced from the callback of a reply: that request has its answer, the next one is its own.
    endpoint.Send("E", [&](const std::string& r) {
        replies.push_back("E=" + r);
        // The connection is replaced while the endpoint is still delivering E's reply. E counts as
        // answered by then, so the reconnect must not call it again with an empty text, nor take F
        // for the request in flight.
        endpoint.ReConnect();
    });
    ask("F");
    Client().Ev.OnText("e");
    Frames(1);
    // F is already in the send log although the replacement link has not been opened yet.
    EXPECT_EQ(lastSent(), "F");
    Open();
    Client().Ev.OnText("f");
    Frames(2);
    EXPECT_EQ(replies, (std::vector<std::string>{"A=", "B=b", "C=c", "D=d", "E=e", "F=f"}));
}

TEST_F(EndPointTest, KeepAlivePingsAfter150SecondsWithoutASendWhileTheServerTalks) {
    Open();
    // The server sends something every 4 s: the link is alive, only the keep-alive pings.
    auto talk = [&](double seconds) {
        // The last step is shortened to fit the total, and the small tolerance keeps rounding from
        // adding an extra one. For 148 seconds this makes 37 steps of 4.
        for (double t = 0; t < seconds - 1e-9; t += 4.0) {
            clock.AdvanceSeconds(std::min(4.0, seconds - t));
            Client().Ev.OnBinary(Bytes{3, 3, 0, 0, 1, 0, 0, 0});
            endpoint.Update();
        }
    };
    talk(148.0);
    EXPECT_EQ(factory.Log->Pings, 0);
    // Brings the time without a send to 152 seconds, so the ping falls in the step that passes
    // 150.
    talk(4.0);
    EXPECT_EQ(factory.Log->Pings, 1);
    talk(148.0);
    EXPECT_EQ(factory.Log->Pings, 1);  // the timer restarted at the ping

    // A binary send restarts the timer as well. It happens 148 seconds after the ping, so without
    // the restart the next step would ping; with it, the ping is due only once 150 seconds have
    // passed since this send.
    RawBytes b = RawBytes::Create(16);
    for (uint8_t v : {3, 2, 0, 0}) b.PutByte(v);
    endpoint.Send(b);
    talk(100.0);
    EXPECT_EQ(factory.Log->Pings, 1);  // 248 s since the ping, 100 since the send
    talk(52.0);
    EXPECT_EQ(factory.Log->Pings, 2);
    EXPECT_TRUE(endpoint.IsConnected);

    // No pings while disconnected.
    Client().Alive = false;
    Client().Ev.OnClose("");
    endpoint.Update();
    clock.AdvanceSeconds(1000.0);
    endpoint.Update();
    EXPECT_EQ(factory.Log->Pings, 2);
}

TEST_F(EndPointTest, ASilentLinkIsPingedThenClosedAndAnythingReceivedCountsAsLife) {
    // Both watches go through the same steps, with the times taken from the watch itself, so the
    // checks hold for whatever limits it carries.
    for (const Kesto::EndPoint::LinkWatch watch : {Kesto::EndPoint::MenuWatch, Kesto::EndPoint::GameWatch}) {
        SCOPED_TRACE(watch.QuietSeconds);
        endpoint.SetLinkWatch(watch);
        // The previous round ends with the socket dropped, so the second round has to connect
        // again. The first still uses the connection from Start.
        if (!endpoint.socket) endpoint.ReConnect();
        Open();
        // The log keeps counting over both rounds, so pings are compared with this value.
        const int pings = factory.Log->Pings;
        RawBytes b = RawBytes::Create(16);
        for (uint8_t v : {3, 2, 0, 0}) b.PutByte(v);
        // Sending keeps nothing alive: the quiet is measured from the last thing received.
        clock.AdvanceSeconds(watch.QuietSeconds - 0.5);
        endpoint.Send(b);
        endpoint.Update();
        EXPECT_EQ(factory.Log->Pings, pings);
        clock.AdvanceSeconds(0.5);
        endpoint.Update();
        EXPECT_EQ(factory.Log->Pings, pings + 1);
        // Its pong is life; so is a ping of the server's, a frame, a text.
        using Raise = std::function<void(FakeWebSocket&)>;
        for (const Raise& raise : std::vector<Raise>{
                 [](FakeWebSocket& c) { c.Ev.OnPong(); }, [](FakeWebSocket& c) { c.Ev.OnPing(); },
                 [](FakeWebSocket& c) { c.Ev.OnBinary(Bytes{3, 3, 0, 0, 2, 0, 0, 0}); },
                 [](FakeWebSocket& c) { c.Ev.OnText("unasked"); }}) {
            // Half a second before the pending ping counts as unanswered. Each kind of event ends
            // that wait, and the full quiet time after it brings a new ping, so four kinds take
            // the count from pings + 1 to pings + 5.
            clock.AdvanceSeconds(watch.AnswerSeconds - 0.5);
            raise(Client());
            endpoint.Update();
            EXPECT_TRUE(endpoint.IsConnected);
            clock.AdvanceSeconds(watch.QuietSeconds);
            endpoint.Update();
        }
        EXPECT_EQ(factory.Log->Pings, pings + 5);
        // No answer at all: closed as a lost connection, the request in flight answered empty.
        std::vector<std::string> replies;
        // The fifth ping is still unanswered here. Sending this request must not put off its
        // deadline, which passes after AnswerSeconds in the two steps below.
        endpoint.Send("GetRank", [&](const std::string& r) { replies.push_back("rank=" + r); });
        probe.Events.clear();
        clock.AdvanceSeconds(watch.AnswerSeconds - 0.5);
        endpoint.Update();
        EXPECT_TRUE(endpoint.IsConnected);
        clock.AdvanceSeconds(0.5);
        endpoint.Update();
        EXPECT_FALSE(endpoint.IsConnected);
        EXPECT_EQ(endpoint.socket, nullptr);  // dropped, no close handshake with a dead peer
        ASSERT_EQ(probe.Events.size(), 2u);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test that leaves the rest of the reason open.
        EXPECT_EQ(probe.Events[0].rfind("close nothing from the server in", 0), 0u) << probe.Events[0];
        EXPECT_EQ(probe.Events[1], "callback down");
        EXPECT_EQ(replies, (std::vector<std::string>{"rank="}));
        EXPECT_EQ(endpoint.FailureReason().find("not even an answer to a ping") != std::string::npos, true)
            << endpoint.FailureReason();
        // Nothing more while down: no ping, no second close.
        clock.AdvanceSeconds(100);
        Frames(2);
        EXPECT_EQ(probe.Events.size(), 2u);
    }
}

TEST_F(EndPointTest, AnUnansweredTextRequestIsAnsweredEmptyAndItsLateReplyDropped) {
    Open();
    std::vector<std::string> replies;
    auto ask = [&](const std::string& q) { Ask(q, replies); };
    auto lastSent = [&] { return LastSent(); };
    ask("A");
    ask("B");
    // The server stays alive (it answers pings) but not the request.
    for (double t = 0; t < Kesto::EndPoint::RequestTimeoutSeconds - 1; t += 1) {
        clock.AdvanceSeconds(1);
        Client().Ev.OnPong();
        endpoint.Update();
    }
    EXPECT_TRUE(replies.empty());
    clock.AdvanceSeconds(1);
    endpoint.Update();
    EXPECT_EQ(replies, (std::vector<std::string>{"A="}));
    EXPECT_EQ(lastSent(), "B");
    // A's reply comes after all: nobody's; B's is B's.
    Client().Ev.OnText("a");
    Client().Ev.OnText("b");
    Frames(1);
    EXPECT_EQ(replies, (std::vector<std::string>{"A=", "B=b"}));
    // A failed send is no late reply: it answers its own request.
    ask("C");
    clock.AdvanceSeconds(Kesto::EndPoint::RequestTimeoutSeconds);
    endpoint.Update();
    ask("D");
    // C has timed out, so one late reply is owed when D's send fails. If the failure were taken
    // for that late reply, D would never be answered.
    factory.Log->Sent.back().Done(false);
    Frames(1);
    EXPECT_EQ(replies, (std::vector<std::string>{"A=", "B=b", "C=", "D="}));
    EXPECT_TRUE(endpoint.IsConnected);
}

TEST_F(EndPointTest, ThreeFailedSendsInARowClose) {
    Open();
    RawBytes b = RawBytes::Create(16);
    for (uint8_t v : {3, 2, 0, 0}) b.PutByte(v);
    auto send = [&](bool ok) {
        endpoint.Send(b);
        factory.Log->Sent.back().Done(ok);
    };
    // Two failures, a success that resets the count, then two more: four failures in all, but no
    // run of three, so the connection stays open.
    send(false);
    send(false);
    send(true);
    send(false);
    send(false);
    EXPECT_EQ(factory.Log->Closes, 0);
    EXPECT_EQ(endpoint.socket->SendFailCount(), 2);
    send(false);
    // The close is requested as soon as the third failure is reported, before any Update. The
    // hooks hear of it in the frame after.
    EXPECT_EQ(factory.Log->Closes, 1);
    Frames(1);
    EXPECT_EQ(probe.Events, (std::vector<std::string>{"close OnClose", "callback down"}));

    // Dead connection: binary frames are dropped without a send or a count.
    size_t sent = factory.Log->Sent.size();
    endpoint.Send(b);
    EXPECT_EQ(factory.Log->Sent.size(), sent);
}

TEST_F(EndPointTest, AFrameWhoseStringDidNotFitIsNotSent) {
    Open();
    // The header takes four of the eight bytes, too little room for 21 characters. Send sees just
    // the buffer, so the failed PutString has to leave a mark in it, or a truncated frame would go
    // out.
    RawBytes b = RawBytes::Create(8);
    for (uint8_t v : {3, 9, 0, 0}) b.PutByte(v);
    EXPECT_FALSE(b.PutString("too long for the rest"));
    endpoint.Send(b);
    EXPECT_TRUE(factory.Log->Sent.empty());
}

TEST_F(EndPointTest, EventsOfAnAbandonedConnectionAreIgnored) {
    Open();
    FakeWebSocket* old = &Client();
    // The callbacks are copied out so they can still be raised after ReConnect has replaced the
    // client. If the endpoint accepted them, the old "late" close would take down the new
    // connection.
    auto oldEvents = old->Ev;  // the abandoned client's thread may still raise these
    endpoint.ReConnect();
    oldEvents.OnBinary(Bytes{3, 3, 0, 0, 9, 0, 0, 0});
    oldEvents.OnClose("late");
    Frames(3);
    EXPECT_TRUE(probe.Events.empty());
}

TEST_F(EndPointTest, LogStaysSilentWithoutDebugAndNeverShowsPayloads) {
    // Switched off after Start has run, so the flag must be looked at whenever a line is logged.
    endpoint.IsDebug = false;
    Open();
    Client().Ev.OnError("x");
    Client().Ev.OnClose("y");
    Frames(2);
    EXPECT_TRUE(log.empty());

    endpoint.IsDebug = true;
    endpoint.ReConnect();
    Open();
    // The string claims 0x40, or 64, bytes but only six follow, so the handler is stopped and that
    // is logged. Such an error line is where frame contents could slip in.
    Client().Ev.OnBinary(Bytes{3, 9, 0, 0, 7, 0, 0, 0, 0x40, 0x00, 's', 'e', 'c', 'r', 'e', 't'});
    Frames(1);
    RawBytes b = RawBytes::Create(64);
    // Byte 2 marks this frame as encrypted, so the outgoing path is covered as well: neither the
    // text nor the key may appear in the log.
    for (uint8_t v : {1, 2, 1, 0}) b.PutByte(v);
    b.PutString("password");
    endpoint.Send(b);
    for (const std::string& line : log) {
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
        EXPECT_EQ(line.find("password"), std::string::npos) << line;
        EXPECT_EQ(line.find(endpoint.EncriptKey), std::string::npos) << line;
    }
    EXPECT_FALSE(log.empty());  // the handler's stop was logged, without the frame
}

TEST(HandlerRegistry, EachKeyOnce) {
    Probe probe;
    // Handlers can be registered and looked up without Start. A key that is already taken and a
    // null handler are both refused with false.
    Kesto::EndPoint e;
    EXPECT_TRUE(e.RegisterHandler(std::make_unique<ProbeHandler>(2, 7, probe)));
    EXPECT_FALSE(e.RegisterHandler(std::make_unique<ProbeHandler>(2, 7, probe)));
    EXPECT_TRUE(e.RegisterHandler(std::make_unique<ProbeHandler>(7, 2, probe)));
    // The key holds the category in the high byte and the flag in the low one: 2 and 7 make 519, 7
    // and 2 make 1794, so swapped pairs do not collide.
    EXPECT_NE(e.FindHandler((2 << 8) | 7), nullptr);
    EXPECT_NE(e.FindHandler((7 << 8) | 2), nullptr);
    EXPECT_EQ(e.FindHandler(0), nullptr);
    EXPECT_FALSE(e.RegisterHandler(nullptr));
}
