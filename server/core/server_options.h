#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/core/server_settings.h"

// The command line of pavoro-server.
struct ServerOptions {
    uint16_t Port = 0;
    std::string DataDir = ".";
    std::string Store;  // --store as given; empty: the SQLite file in DataDir
    bool Help = false;
    std::string Cluster;  // redis://HOST:PORT; empty: the node serves alone
    int32_t NodeId = 0;
    ServerSettings Settings;

    static const char* Usage();
    // What the server stores in: --store, or else "sqlite:" and the file in the data folder.
    std::string StoreAddress() const;
    // nullopt with a message in `error` for anything not understood.
    static std::optional<ServerOptions> Parse(const std::vector<std::string>& args, std::string* error);
    // Without --key, the key text comes from the settings file under `assetsRoot`; false with a
    // message in `error` when neither gives one.
    bool ResolveKey(const std::string& assetsRoot, std::string* error);
};
