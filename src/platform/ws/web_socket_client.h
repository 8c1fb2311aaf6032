#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One WebSocket client connection. Events and send completions are raised on the client's own
// thread; the receiver must only record them. Every operation may be called from any thread and
// returns at once.
class IWebSocketClient {
public:
    struct Events {
        std::function<void()> OnOpen;
        // Raised once per connection attempt, last (after OnError for a failure).
        std::function<void(const std::string& reason)> OnClose;
        std::function<void(const std::string& message)> OnError;
        std::function<void(std::vector<uint8_t>&& bytes)> OnBinary;
        std::function<void(std::string&& text)> OnText;
        std::function<void()> OnPing;
        // A pong came (the answer to a ping, or one unasked).
        std::function<void()> OnPong;
    };
    using Completion = std::function<void(bool ok)>;

    virtual ~IWebSocketClient() = default;
    // Starts connecting to a ws:// or wss:// address; the outcome arrives as OnOpen, or OnError then
    // OnClose. An empty sub-protocol requests none.
    virtual void Connect(const std::string& url, const std::string& subProtocol, Events events) = 0;
    virtual void SendBinary(std::vector<uint8_t> bytes, Completion done) = 0;
    virtual void SendText(std::string text, Completion done) = 0;
    virtual void Ping() = 0;
    virtual bool IsAlive() const = 0;
    virtual void Close() = 0;
};

using WebSocketClientFactory = std::function<std::unique_ptr<IWebSocketClient>()>;
