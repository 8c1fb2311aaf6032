/*
 * Records what a client does with its socket and leaves the other end to the test. Fakes from one
 * factory share one log, so the URLs, sends, pings and closes of an earlier connection stay
 * readable after a reconnect. Connect only stores the events; the socket counts as alive from
 * RaiseOpen until Close.
 */
#pragma once
// A WebSocket client driven by hand: the test raises its events and completes its sends.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/ws/web_socket_client.h"

struct FakeWebSocketLog {
    struct Sent {
        bool Binary;
        std::vector<uint8_t> Bytes;
        IWebSocketClient::Completion Done;
    };
    std::vector<std::string> Urls;
    std::vector<Sent> Sent;
    int Pings = 0;
    int Closes = 0;
};

class FakeWebSocket : public IWebSocketClient {
public:
    explicit FakeWebSocket(std::shared_ptr<FakeWebSocketLog> log) : mLog(std::move(log)) {}

    void Connect(const std::string& url, const std::string&, Events events) override {
        mLog->Urls.push_back(url);
        Ev = std::move(events);
    }
    void SendBinary(std::vector<uint8_t> bytes, Completion done) override {
        mLog->Sent.push_back({true, std::move(bytes), std::move(done)});
    }
    void SendText(std::string text, Completion done) override {
        mLog->Sent.push_back({false, std::vector<uint8_t>(text.begin(), text.end()), std::move(done)});
    }
    void Ping() override { ++mLog->Pings; }
    bool IsAlive() const override { return Alive; }
    void Close() override {
        // Every call is counted, but OnClose is raised only when the socket was alive. Alive is
        // cleared first, so a handler that calls Close again does not raise it twice.
        ++mLog->Closes;
        if (Alive) {
            Alive = false;
            if (Ev.OnClose) Ev.OnClose("");
        }
    }

    void RaiseOpen() {
        Alive = true;
        Ev.OnOpen();
    }

    Events Ev;
    bool Alive = false;

private:
    std::shared_ptr<FakeWebSocketLog> mLog;
};

// Hands out fake clients and keeps a pointer to the latest.
struct FakeWebSocketFactory {
    std::shared_ptr<FakeWebSocketLog> Log = std::make_shared<FakeWebSocketLog>();
    FakeWebSocket* Latest = nullptr;

    WebSocketClientFactory Make() {
        // Captures this, so the factory must outlive the returned function and stay at its
        // address. Latest does not own the client.
        return [this] {
            auto c = std::make_unique<FakeWebSocket>(Log);
            Latest = c.get();
            return c;
        };
    }
};
