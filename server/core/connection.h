#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One client connection as the game logic sees it. The WebSocket session implements it; tests
// and the fuzz target use a recording fake. Called on the game thread only.
class Connection {
public:
    virtual ~Connection() = default;
    virtual void SendBinary(std::vector<uint8_t> frame) = 0;
    virtual void SendText(std::string text) = 0;
    // Closes the connection; the session reports OnClose to the server afterwards.
    virtual void Close() = 0;
    // Ends it at once, without a close handshake that a hostile peer could drag out while it
    // goes on sending, and says why in the log (once); OnClose follows as after Close.
    virtual void Drop(const std::string& why) {
        (void)why;
        Close();
    }
};

// What the game logic needs from its surroundings: clocks and a way back onto the game thread.
class ServerHost {
public:
    virtual ~ServerHost() = default;
    // Monotonic seconds.
    virtual double Now() = 0;
    // Wall clock, unix seconds (days of gifts and ads, dates of records).
    virtual int64_t UnixNow() = 0;
    // Runs `fn` later on the game thread (used by work finished on other threads).
    virtual void Post(std::function<void()> fn) = 0;
};
