#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/client_config.h"
#include "net/end_point.h"
#include "net/server_info.h"

namespace Kesto {

// The game's one endpoint, configured from the client settings.
class Websocket : public EndPoint {
public:
    using HandlerSource = std::function<std::vector<std::unique_ptr<BaseHandler>>()>;

    Websocket();
    ~Websocket() override;

    static Websocket* instance;

    // Before Start: the settings (server records, key, version, debug switch).
    void Configure(const ClientConfig& config);
    // Before Start: one instance of every handler class, registered at start-up.
    void SetHandlerSource(HandlerSource source) { mHandlerSource = std::move(source); }

    // Sets instance, builds the registry, picks the server record and connects.
    void Start();
    // A new connection to the same address; queues, registry and key stay.
    void ReConnect();

    void OnOpen() override;
    void OnClose(const std::string& msg) override;

    // One byte naming the operating system in sign-in messages.
    static uint8_t GetOSType();

    std::string EncriptKey;
    int32_t ClientVersion = 1;
    ServerInfo LiveServer;
    ServerInfo DevServer;
    std::string connString;
    std::optional<std::string> protocolString;
    std::function<void(bool)> ConnectionCallback;

private:
    HandlerSource mHandlerSource;
};

// Shortcut for a caller-built frame.
class Server {
public:
    static void Send(RawBytes& b);
};

}  // namespace Kesto
