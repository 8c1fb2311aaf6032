#pragma once
#include <memory>
#include <string>

#include "platform/ws/web_socket_client.h"

// The WebSocket client on Boost.Beast: its own thread, ws:// and wss:// (certificate and host name
// checked against the system's trust store, SNI sent), connect bounded by a time-out, a dead link
// noticed and closed.
struct BeastWebSocketOptions {
    double ConnectTimeoutSeconds = 10.0;
    // The link counts as dead, and is closed, when a ping has no answer this long or a message is
    // still incomplete this long after its first bytes came.
    double LinkTimeoutSeconds = 20.0;
    // Extra trust anchor (PEM file) on top of the system store; empty for none.
    std::string ExtraCaFile;
};

std::unique_ptr<IWebSocketClient> MakeBeastWebSocket(const BeastWebSocketOptions& options = {});
WebSocketClientFactory BeastWebSocketFactory(const BeastWebSocketOptions& options = {});
