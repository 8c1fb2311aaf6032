#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/server_info.h"

class IAssets;

namespace Kesto {

// The endpoint's settings, read from the client settings file among the assets.
struct ClientConfig {
#ifdef NDEBUG
    static constexpr bool DefaultIsDebug = false;
#else
    static constexpr bool DefaultIsDebug = true;
#endif
    static constexpr const char* AssetPath = "config/client.json";

    ServerInfo LiveServer;
    ServerInfo DevServer;
    bool IsDebug = DefaultIsDebug;
    std::string EncriptKey;
    int32_t ClientVersion = 1;

    // nullopt (with the reason in *error, never the key) when the text is not a valid settings file.
    static std::optional<ClientConfig> Parse(std::string_view json, std::string* error = nullptr);
    static std::optional<ClientConfig> Load(const IAssets& assets, std::string* error = nullptr);

    // The record IsDebug picks.
    const ServerInfo& ChosenServer() const { return IsDebug ? DevServer : LiveServer; }
    // Replaces the chosen record with a ws:// or wss:// address; false if the address is malformed.
    bool OverrideServer(std::string_view url);
};

}  // namespace Kesto
