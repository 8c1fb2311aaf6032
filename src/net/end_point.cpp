#include "net/end_point.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>

#include "net/log_text.h"
#include "platform/services.h"

namespace Kesto {

namespace {

std::function<void(const std::string&)>& LogSink() {
    static std::function<void(const std::string&)> sink = [](const std::string& line) {
        std::fprintf(stderr, "[net] %s\n", line.c_str());
    };
    return sink;
}

}  // namespace

EndPoint::EndPoint() = default;

EndPoint::~EndPoint() {
    socket.reset();
    // Records are pooled for the whole run; hand the outstanding ones back.
    if (restApiCalling) restApiCalling->Despawn();
    for (RestApiData* r : restApi) r->Despawn();
}

void EndPoint::SetLogSink(std::function<void(const std::string&)> sink) { LogSink() = std::move(sink); }

bool EndPoint::RegisterHandler(std::unique_ptr<BaseHandler> handler) {
    if (!handler) return false;
    int key = handler->Header().Key();
    return handlerDictionary.emplace(key, std::move(handler)).second;
}

const BaseHandler* EndPoint::FindHandler(int key) const {
    auto it = handlerDictionary.find(key);
    return it == handlerDictionary.end() ? nullptr : it->second.get();
}

void EndPoint::SetInboundLimits(size_t maxEvents, size_t maxBytes) {
    std::lock_guard<std::mutex> lock(mSlots->Mutex);
    mSlots->MaxQueuedEvents = maxEvents;
    mSlots->MaxQueuedBytes = maxBytes;
}

void EndPoint::Connect(const std::string& url, const std::optional<std::string>& protocolString) {
    // The old connection goes first, so none of its late events reach the new one's slots.
    bool replacing = socket != nullptr;
    socket.reset();
    mError.clear();
    if (replacing) {
        std::lock_guard<std::mutex> lock(mSlots->Mutex);
        // Late replies can only still come from the old connection, out of what it queued.
        size_t queuedReplies = 0;
        for (const SharedSlots::Text& t : mSlots->RestMessages) queuedReplies += t.Lost ? 0 : 1;
        mLateReplies = std::min(mLateReplies, queuedReplies);
        // The reply to the request in flight can only have come from the old connection: unless it
        // (or its failed send) is waiting already, answer it empty on the next frame like a failed
        // send, and the queue goes on over the new connection.
        if (restApiCalling && restApiCalling != mAnswering && mSlots->RestMessages.size() <= mLateReplies)
            mSlots->RestMessages.push_back({{}, true});
    }
    socket = std::make_unique<WebSocketKernel>(url, protocolString, mSlots, mFactory);
}

void EndPoint::Disconnect() {
    if (socket) socket->Disconnect();
}

void EndPoint::Send(RawBytes& rawBytes) {
    _countTime = 0;
    if (rawBytes.Failed() || !socket) return;
    std::vector<uint8_t> bytes = rawBytes.GetByteArray();
    if (bytes.empty()) return;
    socket->Send(std::move(bytes));
}

void EndPoint::Send(const std::string& message, std::function<void(const std::string&)> callback) {
    restApi.push_back(RestApiData::Create(message, std::move(callback)));
    if (restApiCalling) return;
    restApiCalling = restApi.front();
    restApi.pop_front();
    _countTime = 0;
    SendCurrentRequest();
}

void EndPoint::SendCurrentRequest() {
    mRequestSentAt = Platform::Clock().RealtimeSeconds();
    if (socket) {
        socket->Send(restApiCalling->Url);
    } else {
        // No connection was ever made: answer on the next frame like a failed send.
        std::lock_guard<std::mutex> lock(mSlots->Mutex);
        mSlots->RestMessages.push_back({{}, true});
    }
}

void EndPoint::SendPing() {
    if (socket) socket->Ping();
}

void EndPoint::Log(const std::string& msg) const {
    if (IsDebug && LogSink()) LogSink()(msg);
}

void EndPoint::Update() {
    const auto start = std::chrono::steady_clock::now();
    const auto budget = std::chrono::duration<double>(DeliveryBudgetSeconds);
    while (DeliverNext() && std::chrono::steady_clock::now() - start < budget) {
    }

    const double now = Platform::Clock().RealtimeSeconds();
    const double dt = mLastFrameTime ? now - *mLastFrameTime : 0.0;
    mLastFrameTime = now;
    if (IsConnected && dt > 0) _countTime += dt;
    // A liveness ping is a send too: it restarts the keep-alive timer.
    WatchLink(now);
    if (IsConnected && _countTime >= PingIntervalSeconds) {
        SendPing();
        _countTime = 0;
    }
    if (restApiCalling && restApiCalling != mAnswering && mRequestSentAt &&
        now - *mRequestSentAt >= RequestTimeoutSeconds) {
        Log("Text reply not in " + std::to_string(static_cast<int>(RequestTimeoutSeconds)) + " s: answered empty");
        ++mLateReplies;
        CompleteRequest(std::string());
    }
}

bool EndPoint::DeliverNext() {
    enum class Kind { None, Open, Binary, Text, Error, Close } kind = Kind::None;
    std::vector<uint8_t> frame;
    SharedSlots::Text text;
    {
        std::lock_guard<std::mutex> lock(mSlots->Mutex);
        if (mSlots->Open) {
            kind = Kind::Open;
            mSlots->Open = false;
        } else if (!mSlots->Messages.empty()) {
            kind = Kind::Binary;
            frame = std::move(mSlots->Messages.front());
            mSlots->Messages.pop_front();
            mSlots->QueuedBytes -= frame.size();
        } else if (!mSlots->RestMessages.empty()) {
            kind = Kind::Text;
            text = std::move(mSlots->RestMessages.front());
            mSlots->RestMessages.pop_front();
            mSlots->QueuedBytes -= text.Body.size();
        } else if (mSlots->Error) {
            kind = Kind::Error;
            text.Body = std::move(*mSlots->Error);
            mSlots->Error.reset();
        } else if (mSlots->Close) {
            kind = Kind::Close;
            text.Body = std::move(*mSlots->Close);
            mSlots->Close.reset();
        }
    }
    // Delivered outside the lock: handlers send, and sends may record into the slots.
    switch (kind) {
        case Kind::Open: OnOpen(); break;
        case Kind::Binary: Dispatch(frame); break;
        case Kind::Text: DeliverText(text); break;
        case Kind::Error: OnError(text.Body); break;
        case Kind::Close: OnClose(text.Body); break;
        case Kind::None: return false;
    }
    return true;
}

void EndPoint::WatchLink(double now) {
    uint64_t heard = 0;
    {
        std::lock_guard<std::mutex> lock(mSlots->Mutex);
        heard = mSlots->Heard;
    }
    if (heard != mHeardCount) {
        mHeardCount = heard;
        mLastHeard = now;
        mProbeSentAt.reset();
    }
    if (!IsConnected || !socket) return;
    if (!mProbeSentAt) {
        if (now - mLastHeard < mWatch.QuietSeconds) return;
        mProbeSentAt = now;
        SendPing();
        _countTime = 0;
    } else if (now - *mProbeSentAt >= mWatch.AnswerSeconds) {
        DropSilentLink(now - mLastHeard);
    }
}

void EndPoint::DropSilentLink(double silentSeconds) {
    const std::string why = "nothing from the server in " + std::to_string(static_cast<int>(silentSeconds)) +
                            " s, not even an answer to a ping";
    Log("Link silent: closed (" + why + ")");
    // Gone at once: a dead peer would never finish a close handshake. Its late events belong to
    // nobody (the kernel's generation ends with it).
    socket.reset();
    {
        std::lock_guard<std::mutex> lock(mSlots->Mutex);
        mSlots->Open = false;
        mSlots->Error.reset();
        mSlots->Close.reset();
    }
    mProbeSentAt.reset();
    mError = why;
    OnClose(why);
}

void EndPoint::Dispatch(const std::vector<uint8_t>& bytes) {
    ReadBuffer.SetData(bytes);
    uint8_t category = ReadBuffer.GetByte();
    uint8_t flag = ReadBuffer.GetByte();
    ReadBuffer.Skip(2);
    auto it = handlerDictionary.find((category << 8) | flag);
    if (it == handlerDictionary.end()) return;
    try {
        it->second->OnMessage(ReadBuffer);
    } catch (const std::exception& e) {
        // The frame's content stays out of the log.
        Log("Handler " + std::to_string(category) + "/" + std::to_string(flag) + " stopped: " + e.what());
    } catch (...) {
        Log("Handler " + std::to_string(category) + "/" + std::to_string(flag) + " stopped");
    }
    ReadBuffer.SetData(nullptr, 0);
}

void EndPoint::DeliverText(const SharedSlots::Text& text) {
    // A reply to a request that was answered empty on its time-out: it belongs to nobody now.
    if (!text.Lost && mLateReplies > 0) {
        --mLateReplies;
        return;
    }
    CompleteRequest(text.Body);
}

void EndPoint::CompleteRequest(const std::string& text) {
    if (!restApiCalling) return;
    mRequestSentAt.reset();
    Answer(restApiCalling, text);
    if (!restApi.empty()) {
        restApiCalling = restApi.front();
        restApi.pop_front();
        SendCurrentRequest();
    } else {
        restApiCalling = nullptr;
    }
}

void EndPoint::AnswerAllRequests() {
    // Replies lost with the connection never come: answer each waiting request with "" once.
    // Taken out first, so a request made from a callback waits for a connection of its own.
    std::deque<RestApiData*> waiting;
    if (restApiCalling) waiting.push_back(restApiCalling);
    restApiCalling = nullptr;
    mRequestSentAt.reset();
    for (RestApiData* r : restApi) waiting.push_back(r);
    restApi.clear();
    for (RestApiData* r : waiting) Answer(r, std::string());
}

void EndPoint::Answer(RestApiData* request, const std::string& text) {
    RestApiData* outer = mAnswering;
    mAnswering = request;
    if (request->Callback) {
        try {
            request->Callback(text);
        } catch (...) {
            Log("Text reply callback failed");
        }
    }
    mAnswering = outer;
    request->Despawn();
}

void EndPoint::OnOpen() {
    Log("OnOpen");
    IsConnected = true;
    _countTime = 0;
    mLastHeard = Platform::Clock().RealtimeSeconds();
    mProbeSentAt.reset();
    mError.clear();
}

void EndPoint::OnError(const std::string& msg) {
    Log("OnError " + LogText(msg));
    mError = msg;
}

void EndPoint::OnClose(const std::string& msg) {
    Log("OnClose " + LogText(msg));
    // "OnClose" stands for a close that gave no reason.
    mFailureReason = LogText(!mError.empty() ? mError : msg == "OnClose" ? "closed without a reason" : msg);
    mError.clear();
    IsConnected = false;
    mProbeSentAt.reset();
    mLateReplies = 0;
    AnswerAllRequests();
}

}  // namespace Kesto
