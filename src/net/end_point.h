#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/base_handler.h"
#include "net/raw_bytes.h"
#include "net/rest_api_data.h"
#include "net/web_socket_kernel.h"
#include "platform/ws/web_socket_client.h"

namespace Kesto {

// The one connection to the game server as the main thread sees it: events of the client's
// thread are taken in order each frame for as long as the frame's delivery budget lasts (open,
// binary frames, text frames, error, close), binary frames go to the handler registered for their
// category and flag, text requests go out one at a time. A link that stays silent is pinged, and
// closed when even the ping gets no answer.
class EndPoint {
public:
    EndPoint();
    virtual ~EndPoint();
    EndPoint(const EndPoint&) = delete;
    EndPoint& operator=(const EndPoint&) = delete;

    // The key text outbound encrypted frames are packed under.
    inline static std::string KEY;
    static void SetKey(const std::string& aesKey) { KEY = aesKey; }

    // Keep-alive: a ping after this long without a send, so that the server's idle timer sees us.
    static constexpr double PingIntervalSeconds = 150.0;

    // Liveness, measured from the last thing received (any frame, ping or pong): after
    // QuietSeconds of silence the link is pinged; after AnswerSeconds more it counts as dead and
    // is closed like any lost connection. Shorter at a table, where the turn clock runs.
    struct LinkWatch {
        double QuietSeconds;
        double AnswerSeconds;
    };
    static constexpr LinkWatch MenuWatch{12.0, 8.0};
    static constexpr LinkWatch GameWatch{5.0, 5.0};
    void SetLinkWatch(const LinkWatch& watch) { mWatch = watch; }
    const LinkWatch& GetLinkWatch() const { return mWatch; }

    // A text request unanswered this long is answered empty, as on a close; its reply, should it
    // come after all, is dropped.
    static constexpr double RequestTimeoutSeconds = 15.0;
    // Main-thread time one frame may spend delivering queued events (at least one is delivered):
    // a burst reaches the screens within a few frames, and a close is never stuck behind it.
    static constexpr double DeliveryBudgetSeconds = 0.004;

    // Where Log lines go (the engine's log); stderr until set.
    static void SetLogSink(std::function<void(const std::string&)> sink);

    // How a new connection's client is made (the Beast client in the app, a fake in tests).
    void SetClientFactory(WebSocketClientFactory factory) { mFactory = std::move(factory); }
    // How many received messages, and how many bytes of them, may wait for the frame loop.
    void SetInboundLimits(size_t maxEvents, size_t maxBytes);

    // False (and nothing changed) when the key is taken already.
    bool RegisterHandler(std::unique_ptr<BaseHandler> handler);
    const BaseHandler* FindHandler(int key) const;
    size_t HandlerCount() const { return handlerDictionary.size(); }

    void Connect(const std::string& url, const std::optional<std::string>& protocolString);
    void Disconnect();
    // Packs and sends one binary frame (not when a string put of it failed).
    void Send(RawBytes& rawBytes);
    // Queues a text request; its callback is called exactly once, with "" if the reply is lost.
    void Send(const std::string& message, std::function<void(const std::string&)> callback);
    void SendPing();
    void Log(const std::string& msg) const;

    // The per-frame step: queued events within the delivery budget, then the link's timers
    // (liveness, keep-alive, the text request's time-out).
    void Update();
    // One binary frame through the registry, as the per-frame step does it.
    void Dispatch(const std::vector<uint8_t>& bytes);

    virtual void OnOpen();
    virtual void OnError(const std::string& msg);
    virtual void OnClose(const std::string& msg);

    // Why the last connection ended or could not be made (its error if it had one, else its
    // close reason), fit for the log; empty until a close is delivered.
    const std::string& FailureReason() const { return mFailureReason; }

    bool IsDebug = true;
    bool IsConnected = false;
    std::unique_ptr<WebSocketKernel> socket;
    RestApiData* restApiCalling = nullptr;
    std::deque<RestApiData*> restApi;
    double _countTime = 0;
    RawBytes ReadBuffer;

protected:
    std::shared_ptr<SharedSlots> Slots() const { return mSlots; }

private:
    // One queued event delivered; false when none was waiting.
    bool DeliverNext();
    void WatchLink(double now);
    // The link went silent: closed at once and reported as a close.
    void DropSilentLink(double silentSeconds);
    void DeliverText(const SharedSlots::Text& text);
    // The request in flight gets `text`; the next one goes out.
    void CompleteRequest(const std::string& text);
    void SendCurrentRequest();
    void AnswerAllRequests();
    // Hands the reply to the request's callback, then the record back to the pool.
    void Answer(RestApiData* request, const std::string& text);

    std::map<int, std::unique_ptr<BaseHandler>> handlerDictionary;
    std::shared_ptr<SharedSlots> mSlots = std::make_shared<SharedSlots>();
    WebSocketClientFactory mFactory;
    std::optional<double> mLastFrameTime;
    // The request whose callback is running: it has its reply, even while it is still in flight.
    RestApiData* mAnswering = nullptr;
    // The error delivered for the current connection, if any.
    std::string mError;
    std::string mFailureReason;

    LinkWatch mWatch = MenuWatch;
    uint64_t mHeardCount = 0;
    double mLastHeard = 0;
    std::optional<double> mProbeSentAt;  // the liveness ping now unanswered
    std::optional<double> mRequestSentAt;
    // Replies of requests answered empty on their time-out, still owed by the server.
    size_t mLateReplies = 0;
};

}  // namespace Kesto
