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
// thread are taken one per frame (open, binary frame, text frame, error, close), binary frames go
// to the handler registered for their category and flag, text requests go out one at a time.
class EndPoint {
public:
    EndPoint();
    virtual ~EndPoint();
    EndPoint(const EndPoint&) = delete;
    EndPoint& operator=(const EndPoint&) = delete;

    // The key text outbound encrypted frames are packed under.
    inline static std::string KEY;
    static void SetKey(const std::string& aesKey) { KEY = aesKey; }

    static constexpr double PingIntervalSeconds = 150.0;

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

    // The per-frame step: at most one event, then the keep-alive timer.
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
    void DeliverText(const std::string& text);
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
};

}  // namespace Kesto
