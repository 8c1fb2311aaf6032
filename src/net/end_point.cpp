#include "net/end_point.h"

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
    if (replacing && restApiCalling && restApiCalling != mAnswering) {
        // The reply to the request in flight can only have come from the old connection: unless it
        // (or its failed send) is waiting already, answer it empty on the next frame like a failed
        // send, and the queue goes on over the new connection.
        std::lock_guard<std::mutex> lock(mSlots->Mutex);
        if (mSlots->RestMessages.empty()) mSlots->RestMessages.emplace_back();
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
    if (socket) {
        socket->Send(restApiCalling->Url);
    } else {
        // No connection was ever made: answer on the next frame like a failed send.
        std::lock_guard<std::mutex> lock(mSlots->Mutex);
        mSlots->RestMessages.emplace_back();
    }
}

void EndPoint::SendPing() {
    if (socket) socket->Ping();
}

void EndPoint::Log(const std::string& msg) const {
    if (IsDebug && LogSink()) LogSink()(msg);
}

void EndPoint::Update() {
    enum class Kind { None, Open, Binary, Text, Error, Close } kind = Kind::None;
    std::vector<uint8_t> frame;
    std::string text;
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
            mSlots->QueuedBytes -= text.size();
        } else if (mSlots->Error) {
            kind = Kind::Error;
            text = std::move(*mSlots->Error);
            mSlots->Error.reset();
        } else if (mSlots->Close) {
            kind = Kind::Close;
            text = std::move(*mSlots->Close);
            mSlots->Close.reset();
        }
    }
    // Delivered outside the lock: handlers send, and sends may record into the slots.
    switch (kind) {
        case Kind::Open: OnOpen(); break;
        case Kind::Binary: Dispatch(frame); break;
        case Kind::Text: DeliverText(text); break;
        case Kind::Error: OnError(text); break;
        case Kind::Close: OnClose(text); break;
        case Kind::None: break;
    }

    double now = Platform::Clock().RealtimeSeconds();
    double dt = mLastFrameTime ? now - *mLastFrameTime : 0.0;
    mLastFrameTime = now;
    if (IsConnected && dt > 0) {
        _countTime += dt;
        if (_countTime >= PingIntervalSeconds) {
            SendPing();
            _countTime = 0;
        }
    }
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

void EndPoint::DeliverText(const std::string& text) {
    if (!restApiCalling) return;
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
    AnswerAllRequests();
}

}  // namespace Kesto
