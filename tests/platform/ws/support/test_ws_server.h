#pragma once
// A scripted WebSocket server on 127.0.0.1 for tests: one client session at a time, frames sent
// in the order asked, everything received recorded. All waits are bounded.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TestWsServer {
public:
    struct Frame {
        bool Binary;
        std::string Bytes;
    };
    struct Options {
        // Sent as soon as a client's handshake completes.
        std::vector<std::vector<uint8_t>> Greeting;
        // Answers each text frame when set.
        std::function<std::string(const std::string&)> AnswerText;
        // Accept TCP but never answer the WebSocket handshake.
        bool Mute = false;
        // Complete the handshake, then never read: pings go unanswered, as from a dead server.
        bool Deaf = false;
    };

    TestWsServer();
    explicit TestWsServer(Options options, uint16_t port = 0);
    ~TestWsServer();
    TestWsServer(const TestWsServer&) = delete;
    TestWsServer& operator=(const TestWsServer&) = delete;

    uint16_t Port() const;
    std::string Url(const std::string& scheme = "ws") const;

    // Queued on the current session in call order.
    void SendBinary(std::vector<uint8_t> bytes);
    void SendText(std::string text);
    // Bytes written as they are under the WebSocket layer (a frame's first part, say).
    void SendRaw(std::string bytes);
    void CloseSession(std::string reason);

    bool WaitSessions(int n, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // n sessions have ended from the client's side (its close, or the connection lost).
    bool WaitEnded(int n, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool WaitReceived(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool WaitPings(int n, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Every queued send and close of the current session has completed.
    bool WaitIdle(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    std::vector<Frame> Received() const;
    int Pings() const;

private:
    struct Impl;
    std::shared_ptr<Impl> mImpl;
};
