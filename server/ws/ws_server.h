#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/core/server_settings.h"

class Storage;
class GameServer;
class Presence;
class ServerHost;

// The WebSocket front of the game server: a listener on 127.0.0.1, one session per connection,
// and the game logic, all on the one thread that calls Run. Boost.Beast stays inside the .cpp.
class WsServer {
public:
    // Without `presence` the node keeps its own (it serves alone).
    WsServer(const ServerSettings& settings, Storage& storage, Presence* presence = nullptr);
    ~WsServer();
    WsServer(const WsServer&) = delete;
    WsServer& operator=(const WsServer&) = delete;

    // Binds 127.0.0.1:port (0 = a free port). The bound port, or 0 with a message in `error`.
    uint16_t Listen(uint16_t port, std::string* error);
    // SIGINT and SIGTERM stop the server.
    void StopOnSignals();
    // Serves until Stop; returns when every session has gone.
    void Run();
    // Any thread: stops accepting, closes the sessions, then returns from Run.
    void Stop();
    // The game logic (use on the Run thread only, or before Run).
    GameServer& Game();
    ServerHost& Host();
    // Runs with every tick of the game, on the Run thread.
    void OnTick(std::function<void()> fn);

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};
