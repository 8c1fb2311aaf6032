/*
 * Ties the general endpoint to the client settings and makes one object reachable through a static
 * pointer. Configure and the handler source come first, then Start registers handlers, chooses the
 * address and connects. ReConnect reuses the address Start stored, so it needs an earlier Start.
 */
#include "net/websocket.h"

namespace Kesto {

Websocket* Websocket::instance = nullptr;

Websocket::Websocket() = default;

Websocket::~Websocket() {
    // Another object may have taken over the pointer in its own Start, and that one must stay.
    if (instance == this) instance = nullptr;
}

void Websocket::Configure(const ClientConfig& config) {
    LiveServer = config.LiveServer;
    DevServer = config.DevServer;
    IsDebug = config.IsDebug;
    EncriptKey = config.EncriptKey;
    ClientVersion = config.ClientVersion;
}

void Websocket::Start() {
    instance = this;
    if (mHandlerSource) {
        for (auto& handler : mHandlerSource()) {
            // Null entries are skipped, and a refused handler is logged without stopping the
            // start-up.
            if (handler && !RegisterHandler(std::move(handler))) Log("Handler key registered twice");
        }
    }
    const ServerInfo& server = IsDebug ? DevServer : LiveServer;
    connString = server.ConnString();
    protocolString.reset();
    SetKey(EncriptKey);
    Connect(connString, protocolString);
}

void Websocket::ReConnect() { Connect(connString, protocolString); }

void Websocket::OnOpen() {
    EndPoint::OnOpen();
    if (ConnectionCallback) ConnectionCallback(true);
}

void Websocket::OnClose(const std::string& msg) {
    EndPoint::OnClose(msg);
    if (ConnectionCallback) ConnectionCallback(false);
}

uint8_t Websocket::GetOSType() {
#if defined(__ANDROID__)
    return 1;
#elif defined(__APPLE__)
    return 2;
#else
    return 3;  // desktop
#endif
}

void Server::Send(RawBytes& b) {
    // With no started endpoint the frame is dropped silently.
    if (Websocket::instance) Websocket::instance->Send(b);
}

}  // namespace Kesto
