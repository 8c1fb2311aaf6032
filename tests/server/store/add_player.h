#pragma once
// A player for store tests: a guest (device id "dev-NAME") or an account (login NAME), 2 hearts,
// rated 1200, created by `device`.
#include <string>

#include "server/core/storage.h"

namespace storetest {

inline int32_t AddPlayer(Storage& s, const std::string& name, PlayerKind kind = PlayerKind::Guest, int64_t now = 100,
                         const std::string& device = "device") {
    NewPlayer p;
    p.Kind = kind;
    p.ProviderId = kind == PlayerKind::Account ? "" : "dev-" + name;
    p.Login = kind == PlayerKind::Account ? name : "";
    p.UserName = name;
    p.Heart = 2;
    p.Elo = 1200;
    p.Now = now;
    p.CreatedByDevice = device;
    return s.CreatePlayer(p);
}

}  // namespace storetest
