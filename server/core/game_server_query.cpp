// Text queries: one reply per query, plain text or JSON.
#include <ctime>

#include <nlohmann/json.hpp>

#include "protocol/c.h"
#include "server/core/frame.h"
#include "server/core/game_server.h"
#include "server/core/text_utils.h"

namespace {
using Json = nlohmann::json;

constexpr int kBoardRows = 100;
constexpr int kRecentRows = 50;
constexpr int kBestRows = 50;
constexpr int kHistoryRows = 100;
constexpr int kFindRows = 50;
// Seven days, 604800 seconds. Ranking subtracts it from the host's clock and hands storage that
// moment as the start of the window.
constexpr int64_t kTrendingSeconds = 7 * 86400;

// Compact JSON with no line breaks. The replace handler matters: by default the library throws on
// text that is not valid UTF-8, so one bad name would lose the whole reply; here the bad bytes
// become the replacement character instead.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string IsoDate(int64_t unix) { return ServerText::UtcTime(unix, "%Y-%m-%dT%H:%M:%SZ"); }

// The keys are the same as in a LiveTables row, so a client can read stored and running matches
// alike; change the two together.
Json MatchRow(const StoredMatch& m) {
    return Json{{"id", m.Id},
                {"gameType", m.Type},
                {"viewCount", m.Views},
                {"username1", m.User1Name},
                {"username2", m.User2Name},
                {"locale1", m.Locale1},
                {"locale2", m.Locale2},
                {"avatar1", std::to_string(m.Avatar1)},
                {"avatar2", std::to_string(m.Avatar2)}};
}
}  // namespace

// The tables of this node with a game running, as JSON text. GetOnPlayingMatch parses it back and
// merges it with the lists of the other nodes.
std::string GameServer::LiveTables() const {
    Json arr = Json::array();
    for (const auto& [id, unit] : mTables) {
        const GameTable& t = unit.State();
        // A table also exists while players wait or sit between games; without this line it would
        // be listed as a match to watch.
        if (!t.Playing) continue;
        // Avatars are 64-bit and go out as text, because a reader that keeps JSON numbers as
        // doubles loses digits above 2^53.
        arr.push_back({{"id", t.Id},
                       {"gameType", t.IsTovik ? 1 : 0},
                       {"viewCount", t.Spectators.size()},
                       {"username1", t.Seats[0].Name},
                       {"username2", t.Seats[1].Name},
                       {"locale1", t.Seats[0].Locale},
                       {"locale2", t.Seats[1].Locale},
                       {"avatar1", std::to_string(t.Seats[0].Avatar)},
                       {"avatar2", std::to_string(t.Seats[1].Avatar)}});
    }
    return Dump(arr);
}

std::string GameServer::Query(int32_t playerId, std::string_view text) {
    const ServerText::Query q = ServerText::ParseQuery(text);
    // A missing parameter and one that is not a number both come back as nullopt, so a query that
    // treats them alike needs just one test.
    auto intParam = [&](const char* key) -> std::optional<int64_t> {
        auto it = q.Params.find(key);
        if (it == q.Params.end()) return std::nullopt;
        return ServerText::ParseInt(it->second);
    };
    auto id32 = [&](const char* key) -> std::optional<int32_t> {
        auto v = intParam(key);
        // The range is tested before the cast. Without it 4294967297 would be cut down to 1 and
        // name a different player.
        if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
        return static_cast<int32_t>(*v);
    };

    if (q.Name == "getLocationCode") {
        // Player id 0 means not signed in. A caller who is not signed in, has no record or has an
        // empty locale gets the default of the settings.
        if (playerId != 0)
            if (auto p = mStorage.GetPlayer(playerId); p && !p->Locale.empty()) return p->Locale;
        return mSettings.DefaultLocale;
    }
    // Everything else is for signed-in players.
    if (playerId == 0) return "";

    if (q.Name == "PlayerInfo") {
        auto id = id32("id");
        // An unreadable id and an unknown player get the same empty reply.
        if (!id) return "";
        auto p = mStorage.GetPlayer(*id);
        if (!p) return "";
        Json j{{"id", p->Id},
               {"userName", p->UserName},
               {"avatar", std::to_string(p->Avatar)},
               {"locale", p->Locale},
               {"heart", p->Heart},
               {"elo", p->Elo},
               {"eloDark", p->EloDark},
               {"win", p->Win},
               {"lose", p->Lose},
               {"draw", p->Draw},
               {"follower", mStorage.FollowerCount(p->Id)},
               {"following", mStorage.FollowingCount(p->Id)}};
        // Contact details only to their owner; the profile reads the text "null" as not set.
        if (p->Id == playerId) {
            j["email"] = p->Email.empty() ? "null" : p->Email;
            j["birthday"] = p->Birthday.empty() ? "null" : p->Birthday;
            j["gender"] = p->Gender;
            j["hasChangedName"] = p->NameChanged ? 1 : 0;
        }
        return Dump(j);
    }
    if (q.Name == "Ranking") {
        auto board = q.Params.find("board");
        auto type = intParam("type");
        // Both parameters are required, and a bad request gets an empty list, so the client always
        // has an array to parse here. Type 1 reaches storage as true, type 0 as false.
        if (board == q.Params.end() || !type || (*type != 0 && *type != 1)) return "[]";
        Json arr = Json::array();
        for (const PlayerRecord& p :
             mStorage.Ranking(board->second, *type == 1, mHost.UnixNow() - kTrendingSeconds, kBoardRows))
            arr.push_back({{"id", p.Id},
                           {"userName", p.UserName},
                           {"avatar", std::to_string(p.Avatar)},
                           {"locale", p.Locale},
                           {"elo", p.Elo},
                           {"eloDark", p.EloDark},
                           {"win", p.Win}});
        return Dump(arr);
    }
    // The followed player hears of the change of its follower count.
    auto tellFollowed = [&](int32_t id, int32_t delta) {
        // The record is read after the follow or unfollow has been stored, so the frame carries
        // the version as it stands now, then the change, 1 or -1. An id without a record is passed
        // over.
        if (auto target = mStorage.GetPlayer(id))
            SendToPlayer(id, Frame(C::CategoryLobby, C::FlagLobbyFriendVersionUpdate)
                                 .Int(target->FriendVersion)
                                 .Int(delta)
                                 .Bytes());
    };
    if (q.Name == "AddFriend") {
        auto id = id32("userId");
        // The reply is the number of a FollowResult; an unreadable id answers 2 without asking
        // storage.
        if (!id) return "2";
        FollowResult r = mStorage.Follow(playerId, *id, C::MaxFollowing);
        // Other results changed nothing, and a message then would move the follower count shown to
        // that player for no reason.
        if (r == FollowResult::Followed) tellFollowed(*id, 1);
        return std::to_string(static_cast<int>(r));
    }
    if (q.Name == "RemoveFriend") {
        auto id = id32("userId");
        // The test of id comes first, since an empty optional must not be dereferenced. Unreadable
        // ids and unfollows that storage turns down both answer 1, and nobody is notified.
        if (!id || !mStorage.Unfollow(playerId, *id)) return "1";
        tellFollowed(*id, -1);
        return "0";
    }
    if (q.Name == "GetFriends") {
        // The client sends the version it already holds and gets the changes storage reports for
        // it; without a readable version the count starts from 0.
        auto since = id32("currentVersion");
        Json arr = Json::array();
        for (const FriendChange& c : mStorage.FriendChanges(playerId, since.value_or(0))) {
            // A change whose player has no record is still sent, with empty name and locale and
            // avatar "0", so the client does not miss the change itself.
            auto p = mStorage.GetPlayer(c.UserId);
            arr.push_back({{"isConfirm", c.IsConfirm ? 1 : 0},
                           {"userId", c.UserId},
                           {"userName", p ? p->UserName : std::string()},
                           {"locale", p ? p->Locale : std::string()},
                           {"avatar", std::to_string(p ? p->Avatar : 0)}});
        }
        return Dump(arr);
    }
    if (q.Name == "GetMatchHistory") {
        auto id = id32("userId");
        Json arr = Json::array();
        if (!id) return Dump(arr);
        for (const StoredMatch& m : mStorage.MatchHistory(*id, kHistoryRows)) {
            // Rows are told from the side of the player asked about. For userId 7, a match of 7
            // against 9 and one of 9 against 7 both give oppId 9. The winner stays a player id,
            // not a seat.
            const bool first = m.UserId1 == *id;
            arr.push_back({{"id", m.Id},
                           {"gameType", m.Type},
                           {"oppId", first ? m.UserId2 : m.UserId1},
                           {"oppUsername", first ? m.User2Name : m.User1Name},
                           {"oppLocale", first ? m.Locale2 : m.Locale1},
                           {"userWinId", m.WinnerId},
                           {"createdDate", IsoDate(m.Created)},
                           {"view", m.Views}});
        }
        return Dump(arr);
    }
    if (q.Name == "FindFriend") {
        // The search text goes in unescaped, so it is all the rest of the query, '&' and '=' included.
        constexpr std::string_view kPrefix = "FindFriend?username=";
        Json arr = Json::array();
        if (!text.starts_with(kPrefix)) return Dump(arr);
        std::string name = ServerText::Trim(text.substr(kPrefix.size()));
        // The limit counts bytes, not characters: 120 bytes hold 120 ASCII letters but only 40
        // characters of three bytes each.
        if (name.empty() || !ServerText::IsValidText(name) || name.size() > 120) return Dump(arr);
        for (const PlayerRecord& p : mStorage.FindPlayers(name, kFindRows))
            arr.push_back({{"id", p.Id},
                           {"userName", p.UserName},
                           {"locale", p.Locale},
                           {"avatar", std::to_string(p.Avatar)},
                           {"isOnline", IsOnline(p.Id) ? 1 : 0}});
        return Dump(arr);
    }
    if (q.Name == "GetOnPlayingMatch") {
        // Any negative type means no filter, and a missing or unreadable one becomes -1.
        auto type = intParam("type").value_or(-1);
        Json arr = Json::array();
        auto add = [&](const Json& rows) {
            // The object test has to come first, because value() throws on anything else. A row
            // without gameType reads as -1, so it shows up only when no type was asked for.
            for (const Json& row : rows)
                if (row.is_object() && (type < 0 || row.value("gameType", -1) == type)) arr.push_back(row);
        };
        // The node's own list takes the same route through JSON text as the others, so one filter
        // serves both.
        add(Json::parse(LiveTables()));
        // Tables of the other nodes, as each last listed them.
        for (const std::string& rows : mPresence.LiveElsewhere()) {
            // This form of parse does not throw: broken text gives a value that is no array, so
            // that node's list is skipped and the rest are still answered.
            Json parsed = Json::parse(rows, nullptr, false);
            if (parsed.is_array()) add(parsed);
        }
        return Dump(arr);
    }
    if (q.Name == "GetRecentMatch") {
        Json arr = Json::array();
        for (const StoredMatch& m : mStorage.RecentMatches(kRecentRows)) arr.push_back(MatchRow(m));
        return Dump(arr);
    }
    if (q.Name == "GetBestMatch") {
        auto type = intParam("type");
        Json arr = Json::array();
        // Unlike in GetOnPlayingMatch, a missing type does not mean both kinds; it gives an empty
        // list.
        if (!type || (*type != 0 && *type != 1)) return Dump(arr);
        for (const StoredMatch& m : mStorage.BestMatches(static_cast<int32_t>(*type), kBestRows))
            arr.push_back(MatchRow(m));
        return Dump(arr);
    }
    if (q.Name == "GetMatchData") {
        auto id = id32("matchId");
        if (!id) return "";
        auto m = mStorage.GetMatch(*id);
        if (!m) return "";
        // Counted only once the match has been found, and on each request, also when the same
        // player asks again.
        mStorage.AddMatchViews(m->Id, 1);
        // Data is itself JSON text and travels as a quoted string, so the reader has to parse it a
        // second time.
        return Dump(Json{{"id", m->Id},
                         {"type", m->Type},
                         {"userId1", m->UserId1},
                         {"userId2", m->UserId2},
                         {"user1Name", m->User1Name},
                         {"user2Name", m->User2Name},
                         {"locale1", m->Locale1},
                         {"locale2", m->Locale2},
                         {"avatar1", std::to_string(m->Avatar1)},
                         {"avatar2", std::to_string(m->Avatar2)},
                         {"userWinId", m->WinnerId},
                         {"data", m->Data}});
    }
    // The bot's judgement of a match, worked out away from this thread: until it is done the
    // answer says how far it got, and the client asks again.
    if (q.Name == "GetMatchReview") {
        auto id = id32("matchId");
        if (!id) return "";
        auto m = mStorage.GetMatch(*id);
        if (!m) return "";
        return mReviews.Reply(*m);
    }
    if (q.Name == "SelectAvatar") {
        auto avatar = intParam("avatar");
        // Storage decides whether this player may have the avatar; here the parameter only has to
        // be a number.
        if (!avatar || !mStorage.SetAvatar(playerId, *avatar)) return "1";
        return "0";
    }
    if (q.Name == "RequestGift") {
        // Tested before the claim, so that a gift switched off does not use up the player's
        // period.
        if (mSettings.GiftHearts <= 0) return "0";
        // The claim comes before the hearts are added, and a failed claim ends here, so a period
        // pays once. A negative period skips the claim and each request is paid.
        if (const int32_t period = GiftPeriod(); period >= 0 && !mStorage.ClaimGift(playerId, period)) return "0";
        mStorage.AddHearts(playerId, mSettings.GiftHearts);
        return std::to_string(mSettings.GiftHearts);
    }
    if (q.Name == "RewardedAd") {
        // A refused claim adds 0 hearts, which is a way to read the current total. The reply is
        // thus the player's total, where RequestGift answers the amount given.
        int32_t total = mStorage.ClaimAd(playerId, Today(), mSettings.RewardedAdDailyCap)
                            ? mStorage.AddHearts(playerId, mSettings.RewardedAdHearts)
                            : mStorage.AddHearts(playerId, 0);
        // A negative result from storage is shown as 0.
        return std::to_string(std::max(total, 0));
    }
    // An unknown query name gets the same empty reply as a failed lookup.
    return "";
}
