#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "rules/pgn.h"
#include "server/core/connection.h"
#include "server/core/server_settings.h"

class Storage;
struct StoredMatch;

// The stored record in plain values; nullopt when its data does not read. The server wrote the
// data itself, so it is read strictly.
std::optional<PgnMatch> MatchOf(const StoredMatch& m);

// What a plain HTTP request on the game port is answered.
struct HttpReply {
    int Status = 404;
    std::string ContentType = "text/plain; charset=utf-8";
    std::string Body;
};

// Finished games as PGN over plain HTTP, on the game thread beside the game logic:
//   GET /games/NAME.pgn        a player's latest finished games, oldest first
//   GET /games/match/ID.pgn    one match
// with "?notation=iccs|wxf|chinese" (default ICCS). NAME is percent-encoded UTF-8: the account
// name, or else the display name of exactly one player. Requests are rationed per peer address
// with the bucket that rations queries.
class PgnExport {
public:
    static constexpr int kMaxGames = 200;

    PgnExport(Storage& storage, ServerHost& host, const ServerSettings& settings);

    HttpReply Get(std::string_view peer, std::string_view method, std::string_view target);

private:
    struct Bucket {
        double Tokens = 0;
        double LastRefill = 0;
    };
    bool Admit(std::string_view peer);

    Storage& mStorage;
    ServerHost& mHost;
    const ServerSettings& mSettings;
    std::map<std::string, Bucket, std::less<>> mBuckets;
};
