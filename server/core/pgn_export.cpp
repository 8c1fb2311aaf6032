/*
 * Answers HTTP requests for finished games with PGN text. Get turns away other methods, answers
 * the health check, charges the peer's token bucket and then serves either one match by id or the
 * history of one player. Both routes pass through GameOf, which reads the stored JSON with MatchOf
 * and hands the result to the PGN rules. The buckets are the state kept between requests; they are
 * changed without a lock, so calls must stay on one thread.
 */
#include "server/core/pgn_export.h"

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "rules/pgn.h"
#include "server/core/storage.h"
#include "server/core/text_utils.h"

namespace {

// Measured in bytes after the percent escapes are undone.
constexpr size_t kMaxNameBytes = 120;
// Bounds the memory spent on buckets, however many addresses turn up.
constexpr size_t kMaxPeers = 256;

HttpReply Text(int status, std::string body) {
    HttpReply r;
    r.Status = status;
    r.Body = std::move(body) + "\n";
    return r;
}

// %XX escapes undone; nullopt for a broken escape.
std::optional<std::string> PercentDecode(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            // A plus sign is kept as it is, since only % is special in a path.
            out += s[i];
            continue;
        }
        // Two characters must follow. "%4" has size 2, and 0 + 2 >= 2 refuses it; "%41" has size 3
        // and becomes "A".
        if (i + 2 >= s.size()) return std::nullopt;
        const auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        const int hi = hex(s[i + 1]), lo = hex(s[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // "%C3" gives 12 * 16 + 3 = 195, one byte of a longer UTF-8 character. Whether the bytes
        // form valid text is checked by Get, once all are together.
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

std::string PgnDate(int64_t unix) { return ServerText::UtcTime(unix, "%Y.%m.%d"); }

// A whole number that fits the 32 bits of a word or move (written signed or unsigned).
std::optional<int32_t> Word(const nlohmann::json& v) {
    // A word with the top bit set may be stored unsigned: 4294967295 becomes -1, the same 32 bits.
    if (v.is_number_unsigned() && v.get<uint64_t>() <= UINT32_MAX) return static_cast<int32_t>(v.get<uint32_t>());
    if (v.is_number_integer() && v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX)
        return static_cast<int32_t>(v.get<int64_t>());
    return std::nullopt;
}

std::optional<PgnGame> GameOf(const StoredMatch& m, Notation notation) {
    const std::optional<PgnMatch> match = MatchOf(m);
    if (!match) return std::nullopt;
    PgnHeader header;
    header.Site = "pavoro-server";
    header.Date = PgnDate(m.Created);
    return PgnGameOfMatch(*match, header, notation);
}

}  // namespace

std::optional<PgnMatch> MatchOf(const StoredMatch& m) {
    // Broken JSON does not throw here; it gives a value that fails the object test.
    const nlohmann::json data = nlohmann::json::parse(m.Data, nullptr, false);
    if (!data.is_object()) return std::nullopt;
    auto color = [&](const char* key) {
        const auto it = data.find(key);
        // A missing colour is tolerated and becomes None, whereas missing moves make the whole
        // record unreadable.
        return it != data.end() && it->is_number_integer() ? static_cast<PieceColor>(it->get<int>()) : PieceColor::None;
    };
    auto words = [&](const char* key, std::vector<int32_t>& out) {
        const auto it = data.find(key);
        if (it == data.end() || !it->is_array()) return false;
        for (const nlohmann::json& v : *it) {
            const std::optional<int32_t> w = Word(v);
            // The words before the bad one stay in out; that does no harm, since MatchOf then
            // drops the whole match.
            if (!w) return false;
            out.push_back(*w);
        }
        return true;
    };
    PgnMatch match;
    match.Seat1 = {m.UserId1, m.User1Name, color("user1Color")};
    match.Seat2 = {m.UserId2, m.User2Name, color("user2Color")};
    match.IsTovik = m.Type != 0;
    match.WinnerId = m.WinnerId;
    // The starting board is demanded only of Tovik games; for others it is neither read nor
    // required.
    if (!words("moveStates", match.Moves) || (match.IsTovik && !words("startBoardPos", match.StartWords)))
        return std::nullopt;
    return match;
}

PgnExport::PgnExport(Storage& storage, ServerHost& host, const ServerSettings& settings)
    : mStorage(storage), mHost(host), mSettings(settings) {}

// A token bucket per peer: each request costs one token and time refills it up to the burst. With
// a burst of 10 and a rate of 2, an empty bucket holds 6 after 3 seconds.
bool PgnExport::Admit(std::string_view peer) {
    const double now = mHost.Now();
    auto refill = [&](Bucket& b) {
        b.Tokens = std::min(mSettings.FloodBurst, b.Tokens + (now - b.LastRefill) * mSettings.FloodRatePerSecond);
        b.LastRefill = now;
    };
    auto it = mBuckets.find(peer);
    if (it == mBuckets.end()) {
        // Peers whose bucket has filled up again are as good as new: forget them first.
        if (mBuckets.size() >= kMaxPeers) {
            std::erase_if(mBuckets, [&](const auto& entry) {
                const Bucket& b = entry.second;
                return b.Tokens + (now - b.LastRefill) * mSettings.FloodRatePerSecond >= mSettings.FloodBurst;
            });
        }
        // When all remembered peers are still refilling, a new one is refused, while those already
        // known go on being served.
        if (mBuckets.size() >= kMaxPeers) return false;
        // A new peer starts with a full bucket, and the refill below adds nothing as no time has
        // passed.
        it = mBuckets.emplace(std::string(peer), Bucket{mSettings.FloodBurst, now}).first;
    }
    refill(it->second);
    // A refused request costs nothing, so waiting is enough to be served again.
    if (it->second.Tokens < 1.0) return false;
    it->second.Tokens -= 1.0;
    return true;
}

HttpReply PgnExport::Get(std::string_view peer, std::string_view method, std::string_view target) {
    if (method != "GET") return Text(405, "only GET is served here");
    // A load balancer's health check: answered on the game thread, so a stuck node fails it.
    if (target == "/health") return Text(200, "ok");
    if (!Admit(peer)) return Text(429, "too many requests; try again in a moment");

    std::string_view path = target, query;
    if (const size_t q = target.find('?'); q != std::string_view::npos) {
        path = target.substr(0, q);
        query = target.substr(q + 1);
    }
    Notation notation = Notation::Iccs;
    // The leading question mark leaves the name part empty, so everything after it is read as
    // parameters.
    const ServerText::Query params = ServerText::ParseQuery(std::string("?") + std::string(query));
    if (auto it = params.Params.find("notation"); it != params.Params.end()) {
        const std::optional<Notation> n = NotationFromName(it->second);
        if (!n) return Text(400, "notation is iccs, wxf or chinese");
        notation = *n;
    }
    constexpr std::string_view kPrefix = "/games/", kMatch = "match/", kSuffix = ".pgn";
    // The prefix has 7 characters and the suffix 4, so a path needs at least 12; "/games/.pgn" has
    // 11 and names nobody.
    if (!path.starts_with(kPrefix) || !path.ends_with(kSuffix) || path.size() <= kPrefix.size() + kSuffix.size())
        return Text(404, "not found");
    // For "/games/bob.pgn", 14 characters long, this takes 14 - 7 - 4 = 3 characters from position
    // 7: "bob".
    std::string_view name = path.substr(kPrefix.size(), path.size() - kPrefix.size() - kSuffix.size());

    HttpReply ok;
    ok.Status = 200;
    ok.ContentType = "application/x-chess-pgn; charset=utf-8";
    // Tested before the escapes are undone, so a player whose name starts with "match/" can still
    // be asked for with the slash written as %2F.
    if (name.starts_with(kMatch)) {
        const std::optional<int64_t> id = ServerText::ParseInt(name.substr(kMatch.size()));
        const std::optional<StoredMatch> m =
            id && *id > 0 && *id <= INT32_MAX ? mStorage.GetMatch(static_cast<int32_t>(*id)) : std::nullopt;
        if (!m) return Text(404, "no such match");
        const std::optional<PgnGame> game = GameOf(*m, notation);
        if (!game) return Text(500, "the record of that match does not read");
        ok.Body = WritePgn(*game);
        return ok;
    }

    const std::optional<std::string> decoded = PercentDecode(name);
    if (!decoded || decoded->empty() || decoded->size() > kMaxNameBytes || !ServerText::IsValidUtf8(*decoded))
        return Text(404, "no such player");
    // The account name goes first and wins over another player's equal display name.
    std::optional<PlayerRecord> player = mStorage.FindByLogin(*decoded);
    if (!player) {
        std::vector<PlayerRecord> named;
        // The search may return names that merely resemble the one asked for, so only exact ones
        // are kept, and more than one is refused rather than guessed.
        for (PlayerRecord& p : mStorage.FindPlayers(*decoded, 50))
            if (p.UserName == *decoded) named.push_back(std::move(p));
        if (named.size() != 1) return Text(404, named.empty() ? "no such player" : "several players have that name");
        player = std::move(named.front());
    }
    std::vector<StoredMatch> matches = mStorage.MatchHistory(player->Id, kMaxGames);
    // Storage lists the latest games first; reversing gives the oldest first while the limit still
    // keeps the latest.
    std::reverse(matches.begin(), matches.end());
    std::vector<PgnGame> games;
    // An unreadable record is left out here, where the single-match route answers 500.
    for (const StoredMatch& m : matches)
        if (std::optional<PgnGame> g = GameOf(m, notation)) games.push_back(std::move(*g));
    ok.Body = WritePgn(games);
    return ok;
}
