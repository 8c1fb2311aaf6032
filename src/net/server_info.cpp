/*
 * Converts a server address between its record and its URL text. ConnString joins the fields
 * without checking them, while Parse peels off scheme, path, port and host in turn and gives up at
 * the first part that does not fit. A successful Parse has a non-empty host and an explicit port.
 */
#include "net/server_info.h"

#include <charconv>

namespace Kesto {

std::string ServerInfo::ConnString() const {
    std::string s = Protocol == WebsocketProtocol::WSS ? "wss" : "ws";
    s += "://";
    s += Ip;
    s += ':';
    s += std::to_string(Port);
    s += Uri;
    return s;
}

std::optional<ServerInfo> ServerInfo::Parse(std::string_view url) {
    ServerInfo info;
    if (url.starts_with("wss://")) {
        info.Protocol = WebsocketProtocol::WSS;
        url.remove_prefix(6);
    } else if (url.starts_with("ws://")) {
        info.Protocol = WebsocketProtocol::WS;
        url.remove_prefix(5);
    } else {
        return std::nullopt;
    }
    size_t slash = url.find('/');
    std::string_view authority = url.substr(0, slash);
    info.Uri = slash == std::string_view::npos ? std::string() : std::string(url.substr(slash));
    // The last colon splits off the port, so "[::1]:80" gives host "[::1]" and port 80.
    size_t colon = authority.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string_view host = authority.substr(0, colon);
    std::string_view port = authority.substr(colon + 1);
    int value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // The whole port must be consumed: "80x" stops early and is refused, as is an empty port.
    if (ec != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535) return std::nullopt;
    for (char c : host) {
        if (c == ' ' || c == '@' || c == '?' || c == '#' || static_cast<unsigned char>(c) < 0x21) return std::nullopt;
    }
    info.Ip = std::string(host);
    info.Port = value;
    return info;
}

}  // namespace Kesto
