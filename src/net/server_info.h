#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Kesto {

enum class WebsocketProtocol : int { WS = 0, WSS = 1 };

// One game server's address record.
struct ServerInfo {
    WebsocketProtocol Protocol = WebsocketProtocol::WS;
    std::string Ip;
    int32_t Port = 0;
    // Appended verbatim after the port, leading "/" included if any.
    std::string Uri;

    // "ws://" or "wss://" + Ip + ":" + Port + Uri, nothing in between.
    std::string ConnString() const;
    // Reads "ws://HOST:PORT/PATH" or "wss://HOST:PORT/PATH" (the path may be empty); nullopt when
    // the text is not of that form or the port is not 1-65535.
    static std::optional<ServerInfo> Parse(std::string_view url);
};

}  // namespace Kesto
