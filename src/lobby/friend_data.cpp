/*
 * Keeps the followed players in memory by user id and writes the whole list to the text cache as
 * JSON, next to its version number. Init loads it, CheckAndSyncFriend applies the server's changes
 * since the local version, and Followed and Unfollowed apply a single change and step the version
 * themselves. Records sit in slots found through an index, with a list of free slots; these three
 * have to change together. The follower and following counts live apart from them, in the cached
 * profile.
 */
#include "lobby/friend_data.h"

#include "api/api.h"
#include "api/cache_utils.h"
#include "api/json_utils.h"
#include "protocol/handlers/lobby_listener.h"
#include "rules/user_data.h"
#include "ui/app_controller.h"
#include "ui/common_utils.h"

void FriendData::Init() {
    sState = State{};
    std::optional<std::string> text = Kesto::CacheUtils::GetText(FriendKey);
    if (!text) return;
    // An unreadable list leaves the list empty.
    const JsonUtils::Json list = JsonUtils::Parse(*text);
    for (const auto& item : JsonUtils::GetArray(list))
        AddFriend(JsonUtils::GetInt(item, "userId"), JsonUtils::GetString(item, "userName"),
                  JsonUtils::GetString(item, "locale"), JsonUtils::GetString(item, "avatar"));
}

void FriendData::AddFriend(int32_t userId, const std::string& userName, const std::string& locale,
                           const std::string& avatar) {
    FriendModel model{userId, userName, locale, CommonUtils::ParseLong(avatar)};
    // A known id is overwritten in its own slot, so adding a player twice neither duplicates nor
    // moves the record.
    auto it = sState.index.find(userId);
    if (it != sState.index.end()) {
        sState.slots[it->second] = std::move(model);
        return;
    }
    size_t slot;
    if (!sState.freeSlots.empty()) {
        // With players in slots 0, 1 and 2, removing 0 and then 2 leaves freeSlots as {0, 2}: the
        // next new player takes slot 2, the one after that slot 0, and a third is appended as slot
        // 3.
        slot = sState.freeSlots.back();
        sState.freeSlots.pop_back();
        sState.slots[slot] = std::move(model);
    } else {
        slot = sState.slots.size();
        sState.slots.push_back(std::move(model));
    }
    sState.index[userId] = slot;
}

void FriendData::RemoveFriend(int32_t userId) {
    auto it = sState.index.find(userId);
    if (it == sState.index.end()) return;
    // The slot is emptied, not erased from the vector, because erasing would shift the later
    // records away from the positions in the index. The slot number is read through `it`, so the
    // index entry goes last.
    sState.slots[it->second].reset();
    sState.freeSlots.push_back(it->second);
    sState.index.erase(it);
}

bool FriendData::GetFriendStatus(int32_t userId) { return sState.index.count(userId) > 0; }

std::vector<FriendModel> FriendData::GetFollowing() {
    std::vector<FriendModel> out;
    out.reserve(sState.index.size());
    // Walking the slots gives the list's order; walking the index would give ascending user ids.
    for (const auto& slot : sState.slots)
        if (slot) out.push_back(*slot);
    return out;
}

size_t FriendData::Count() { return sState.index.size(); }

void FriendData::SaveToCache() {
    JsonUtils::Json list = JsonUtils::Json::array();
    // Holes are not saved. After the next Init the records are packed in the same order, and a new
    // player goes to the end.
    for (const FriendModel& f : GetFollowing()) {
        JsonUtils::Json item = JsonUtils::Json::object();
        item["userId"] = f.UserId;
        item["userName"] = f.UserName;
        item["locale"] = f.Locale;
        // Written as text because Init reads it back as a string and AddFriend parses it.
        item["avatar"] = std::to_string(f.Avatar);
        list.push_back(std::move(item));
    }
    Kesto::CacheUtils::PutText(FriendKey, JsonUtils::Write(list), -1);
}

int32_t FriendData::GetFriendVersion() {
    std::optional<std::string> text = Kesto::CacheUtils::GetText(FriendVersionKey);
    // With no stored version the answer is 0, so any higher server version starts a sync.
    return text ? CommonUtils::ParseInt(*text) : 0;
}

void FriendData::SetFriendVersion(int32_t friendVersion) {
    Kesto::CacheUtils::PutText(FriendVersionKey, std::to_string(friendVersion), -1);
}

void FriendData::CheckAndSyncFriend(int32_t version, std::function<void()> callback) {
    const int32_t local = GetFriendVersion();
    // A local version ahead of the one asked for counts as current too. With a local 7, asking for
    // 6 or 7 only runs the callback, while asking for 9 sends 7 to the server and stores 9 once a
    // list comes back.
    if (local >= version) {
        if (callback) callback();
        return;
    }
    API::GetFriends(local, [version, callback = std::move(callback)](const std::string& reply) {
        const JsonUtils::Json changes = JsonUtils::Parse(reply);
        // A reply that is not a list (a lost one is empty) changes nothing, the version included:
        // moving it on would skip those changes for good.
        if (changes.is_array()) {
            SetFriendVersion(version);
            for (const auto& c : changes) {
                const int32_t userId = JsonUtils::GetInt(c, "userId");
                // The reply holds changes, not the full list: a non-zero isConfirm adds or updates
                // the player, zero removes one, and players it does not name stay as they are.
                if (JsonUtils::GetInt(c, "isConfirm") != 0)
                    AddFriend(userId, JsonUtils::GetString(c, "userName"), JsonUtils::GetString(c, "locale"),
                              JsonUtils::GetString(c, "avatar"));
                else
                    RemoveFriend(userId);
            }
            SaveToCache();
        }
        // Runs after an unusable reply too, so the caller can still draw the list it has.
        if (callback) callback();
    });
}

// Passes the field's present value to `change` and writes the whole profile back. A missing or
// unreadable profile stops it before anything is written.
void FriendData::SetCount(const std::string& field, const std::function<int32_t(int32_t)>& change) {
    std::optional<std::string> text = API::GetMyFullInfoFromCache();
    if (!text) return;
    JsonUtils::Json profile = JsonUtils::Parse(*text);
    if (!profile.is_object()) return;
    profile[field] = change(JsonUtils::GetInt(profile, field));
    API::UpdateMyFullInfo(JsonUtils::Write(profile));
}

void FriendData::UpdateFollowStatistic(const std::string& followType, int32_t delta) {
    // Adding in 64 bits avoids signed overflow: 2147483647 plus 1 wraps to -2147483648 in the
    // cast.
    SetCount(followType, [delta](int32_t old) { return static_cast<int32_t>(static_cast<int64_t>(old) + delta); });
}

void FriendData::UpdateFollower(int32_t follower) {
    SetCount("follower", [follower](int32_t) { return follower; });
}

// Empties memory only; the cached list and version stay, and Init can load them again.
void FriendData::Clear() { sState = State{}; }

void FriendData::Followed(int32_t userId, const std::string& userName, const std::string& locale,
                          const std::string& avatar) {
    // With a local version of 7 this stores 8, so a later CheckAndSyncFriend(8) has nothing to
    // fetch.
    SetFriendVersion(GetFriendVersion() + 1);
    AddFriend(userId, userName, locale, avatar);
    SaveToCache();
    UpdateFollowStatistic("following", 1);
}

void FriendData::Unfollowed(int32_t userId) {
    // The version counts changes, not players, so a removal moves it forward as well.
    SetFriendVersion(GetFriendVersion() + 1);
    RemoveFriend(userId);
    SaveToCache();
    UpdateFollowStatistic("following", -1);
}

void FriendData::OnFriendVersionUpdate(const FriendVersionUpdateMessage& message) {
    if (!UserData::Me) return;
    // No list is fetched here. The dialog passes this version to CheckAndSyncFriend in its next
    // UpdateData, and that is when the list catches up.
    UserData::Me->FriendVersion = message.FriendVersion;
    if (AppController::instance) AppController::instance->UpdateBasicInfo();
    UpdateFollowStatistic("follower", message.FollowerDelta);
}
