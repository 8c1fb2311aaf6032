/*
 * Turns JSON settings text into a ClientConfig, or into a reason for refusing it. Load reads the
 * asset and hands its text to Parse, which stops at the first bad field and returns no partly
 * filled result. ReadServer checks one server record and leaves its reason for Parse to prefix
 * with the record's name. Both records must be valid, whichever of them IsDebug picks.
 */
#include "net/client_config.h"

#include <nlohmann/json.hpp>

#include "platform/storage.h"

namespace Kesto {

namespace {

bool ReadServer(const nlohmann::json& j, ServerInfo& out, std::string& why) {
    if (!j.is_object()) {
        why = "not an object";
        return false;
    }
    // A missing Protocol becomes a JSON null here, which is neither string nor integer and so ends
    // in the last branch.
    const auto protocol = j.value("Protocol", nlohmann::json());
    if (protocol.is_string()) {
        std::string p = protocol.get<std::string>();
        if (p == "WS" || p == "ws") out.Protocol = WebsocketProtocol::WS;
        else if (p == "WSS" || p == "wss") out.Protocol = WebsocketProtocol::WSS;
        else { why = "unknown Protocol"; return false; }
    } else if (protocol.is_number_integer()) {
        int p = protocol.get<int>();
        // Checked before the cast, which would accept other numbers without complaint.
        if (p != 0 && p != 1) { why = "unknown Protocol"; return false; }
        out.Protocol = static_cast<WebsocketProtocol>(p);
    } else {
        why = "missing Protocol";
        return false;
    }
    if (!j.contains("Ip") || !j["Ip"].is_string() || j["Ip"].get<std::string>().empty()) {
        why = "missing Ip";
        return false;
    }
    out.Ip = j["Ip"].get<std::string>();
    if (!j.contains("Port") || !j["Port"].is_number_integer()) {
        why = "missing Port";
        return false;
    }
    int port = j["Port"].get<int>();
    if (port < 1 || port > 65535) {
        why = "Port out of range";
        return false;
    }
    out.Port = port;
    // Uri is optional: absent or not a string, it becomes empty and the record still counts as
    // valid.
    out.Uri = j.contains("Uri") && j["Uri"].is_string() ? j["Uri"].get<std::string>() : std::string();
    return true;
}

}  // namespace

std::optional<ClientConfig> ClientConfig::Parse(std::string_view json, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<ClientConfig> {
        if (error) *error = why;
        return std::nullopt;
    };
    // With exceptions turned off, malformed text yields a discarded value, so it fails through the
    // same path as JSON that is not an object.
    nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return fail("client settings are not a JSON object");
    ClientConfig c;
    std::string why;
    if (!j.contains("LiveServer") || !ReadServer(j["LiveServer"], c.LiveServer, why)) return fail("LiveServer: " + why);
    if (!j.contains("DevServer") || !ReadServer(j["DevServer"], c.DevServer, why)) return fail("DevServer: " + why);
    // Optional: without it the build's default stays, false when NDEBUG is defined and true
    // otherwise.
    if (j.contains("IsDebug")) {
        if (!j["IsDebug"].is_boolean()) return fail("IsDebug is not a boolean");
        c.IsDebug = j["IsDebug"].get<bool>();
    }
    if (!j.contains("EncriptKey") || !j["EncriptKey"].is_string() || j["EncriptKey"].get<std::string>().empty()) {
        return fail("EncriptKey missing");
    }
    c.EncriptKey = j["EncriptKey"].get<std::string>();
    if (j.contains("ClientVersion")) {
        if (!j["ClientVersion"].is_number_integer()) return fail("ClientVersion is not an integer");
        c.ClientVersion = j["ClientVersion"].get<int32_t>();
    }
    return c;
}

std::optional<ClientConfig> ClientConfig::Load(const IAssets& assets, std::string* error) {
    auto text = assets.ReadText(AssetPath);
    if (!text) {
        if (error) *error = std::string("cannot read ") + AssetPath;
        return std::nullopt;
    }
    return Parse(*text, error);
}

// The record is picked by IsDebug at the moment of the call, so changing IsDebug afterwards makes
// ChosenServer return the other record, which was not replaced. A malformed address leaves both
// records as they were.
bool ClientConfig::OverrideServer(std::string_view url) {
    auto info = ServerInfo::Parse(url);
    if (!info) return false;
    (IsDebug ? DevServer : LiveServer) = *info;
    return true;
}

}  // namespace Kesto
