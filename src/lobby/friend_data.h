#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct FriendVersionUpdateMessage;

// One followed player.
struct FriendModel {
    int32_t UserId = 0;
    std::string UserName;
    std::string Locale;  // country code: names the flag
    int64_t Avatar = 0;  // below 1: built-in picture; otherwise a provider picture id
    bool operator==(const FriendModel&) const = default;
};

// The players the signed-in player follows: a local copy kept in the text cache, brought up to
// the server's list by a version number. A static model; its state lives in one object that
// Clear puts back as at start-up. Main thread only.
class FriendData {
public:
    static constexpr const char* FriendKey = "FriendData";
    static constexpr const char* FriendVersionKey = "FriendVersion";

    // A new empty list, then the cached one.
    static void Init();
    // Inserts or overwrites; the avatar text is read as a 64-bit number (0 when it is none).
    static void AddFriend(int32_t userId, const std::string& userName, const std::string& locale,
                          const std::string& avatar);
    static void RemoveFriend(int32_t userId);
    static bool GetFriendStatus(int32_t userId);
    // Every record in the list's order: each keeps the place it was added at, and one added after
    // removals takes the place of the one removed last.
    static std::vector<FriendModel> GetFollowing();
    static size_t Count();
    static void SaveToCache();
    static int32_t GetFriendVersion();
    static void SetFriendVersion(int32_t friendVersion);
    // Brings the list up to `version` from the server when the local one is older, then calls
    // `callback` (at once when nothing is to be done).
    static void CheckAndSyncFriend(int32_t version, std::function<void()> callback = nullptr);
    // Changes a count ("follower" or "following") of the cached own profile; nothing when none is
    // cached.
    static void UpdateFollowStatistic(const std::string& followType, int32_t delta);
    static void UpdateFollower(int32_t follower);
    // Nothing is followed until Init runs again.
    static void Clear();

    // After the server answered "0" to a follow or an unfollow: the list changes without a sync
    // and the local version moves one step ahead.
    static void Followed(int32_t userId, const std::string& userName, const std::string& locale,
                         const std::string& avatar);
    static void Unfollowed(int32_t userId);

    // The lobby message telling that the list's version moved and by how much the follower count
    // changed: with a signed-in player, the new version is kept in the player's record, the menu
    // hears of it and the cached follower count changes.
    static void OnFriendVersionUpdate(const FriendVersionUpdateMessage& message);

private:
    // Slots in insertion order; a removed record leaves a hole that the next addition fills,
    // the hole left last first.
    struct State {
        std::vector<std::optional<FriendModel>> slots;
        std::map<int32_t, size_t> index;
        std::vector<size_t> freeSlots;
    };
    static inline State sState;
    static void SetCount(const std::string& field, const std::function<int32_t(int32_t)>& change);
};
