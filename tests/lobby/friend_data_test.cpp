/*
 * Exercises the list of followed players as a local copy that is kept in step with the server by a
 * version number. Tests change the list directly or through a sync, then read it back in display
 * order with Ids. A sync sends a query only when the server's version is ahead of the local one;
 * the fixture records that query with Sent and supplies the reply with Answer, after which list,
 * version and callback are checked. Several tests call Init afterwards to reload from the cache,
 * which shows what was saved and not just what was in memory.
 */
#include <gtest/gtest.h>

#include "api/cache_utils.h"
#include "api/json_utils.h"
#include "lobby/friend_data.h"
#include "lobby/lobby_links.h"
#include "tests/lobby/lobby_screen_fixture.h"

namespace {

using FriendDataTest = LobbyScreenTest;

// Keeps the order of GetFollowing, so comparing two results checks positions as well as
// membership.
std::vector<int32_t> Ids() {
    std::vector<int32_t> ids;
    for (const FriendModel& f : FriendData::GetFollowing()) ids.push_back(f.UserId);
    return ids;
}

// Places freed by removals are reused, the last freed first, and only then does the list grow.
// This order decides what the dialog shows on each page, so a plain vector with erase and append
// would not do.
TEST_F(FriendDataTest, AnAdditionAfterRemovalsTakesThePlaceRemovedLast) {
    struct Step {
        char op;  // '+' add, '-' remove
        int32_t id;
    };
    // In the third case, removing 1 and then 3 frees places 0 and 2. Player 4 takes place 2,
    // player 5 takes place 0, and 6 goes to the end, which gives 5, 2, 4, 6. In the last case,
    // removing the unknown 9 must free no place.
    const struct {
        std::vector<Step> steps;
        std::vector<int32_t> order;
    } cases[] = {
        {{{'+', 1}, {'+', 2}, {'+', 3}}, {1, 2, 3}},
        {{{'+', 1}, {'+', 2}, {'+', 3}, {'-', 2}, {'+', 4}}, {1, 4, 3}},
        {{{'+', 1}, {'+', 2}, {'+', 3}, {'-', 1}, {'-', 3}, {'+', 4}, {'+', 5}, {'+', 6}}, {5, 2, 4, 6}},
        // Overwriting keeps the place.
        {{{'+', 1}, {'+', 2}, {'+', 1}}, {1, 2}},
        {{{'+', 1}, {'-', 9}, {'+', 2}}, {1, 2}},
    };
    for (const auto& c : cases) {
        FriendData::Clear();
        for (const Step& s : c.steps) {
            if (s.op == '+') FriendData::AddFriend(s.id, "player", "vn", "0");
            else FriendData::RemoveFriend(s.id);
        }
        EXPECT_EQ(Ids(), c.order);
    }
}

TEST_F(FriendDataTest, TheListComesBackFromTheCacheAndAnUnreadableOneLeavesItEmpty) {
    FriendData::AddFriend(5, "Five", "vn", "-3");
    FriendData::AddFriend(6, "Six \"quoted\"", "us", "123456789012");
    // The avatar arrives as text and is stored as a number: this one cannot be parsed and becomes
    // 0, while the one above it needs more than 32 bits.
    FriendData::AddFriend(7, "Seven", "", "not a number");
    FriendData::SaveToCache();
    // Memory is emptied first, so that what Init brings back can only have come from the cache.
    FriendData::Clear();
    EXPECT_FALSE(FriendData::GetFriendStatus(5));
    FriendData::Init();
    EXPECT_EQ(FriendData::GetFollowing(), (std::vector<FriendModel>{{5, "Five", "vn", -3},
                                                                      {6, "Six \"quoted\"", "us", 123456789012},
                                                                      {7, "Seven", "", 0}}));
    // Written by the client's writer: every value quoted.
    EXPECT_NE(Kesto::CacheUtils::GetText(FriendData::FriendKey)->find("\"userId\":\"5\""), std::string::npos);

    Kesto::CacheUtils::PutText(FriendData::FriendKey, "{ not json", -1);
    // Three players are in memory at this point, so Init has to drop them when the cached text
    // does not parse, not merely skip the load.
    FriendData::Init();
    EXPECT_TRUE(FriendData::GetFollowing().empty());
}

TEST_F(FriendDataTest, AnUpToDateListSyncsWithoutAQuery) {
    FriendData::SetFriendVersion(5);
    int calls = 0;
    FriendData::CheckAndSyncFriend(5, [&] { ++calls; });
    // The callback runs even when there is nothing to fetch, so a caller can always draw from it.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(FriendDataTest, AnOlderListAsksFromItsVersionAndAppliesTheChangesInOrder) {
    FriendData::SetFriendVersion(3);
    FriendData::AddFriend(1, "One", "vn", "0");
    FriendData::AddFriend(2, "Two", "vn", "0");
    int calls = 0;
    FriendData::CheckAndSyncFriend(7, [&] { ++calls; });
    EXPECT_EQ(Sent(), std::vector<std::string>{"GetFriends?currentVersion=3"});
    EXPECT_EQ(calls, 0);
    // The changes depend on their order. Removing 1 frees the first place, 9 takes it, 8 goes to
    // the end and is then removed, leaving 9 and 2. Numbers and flags may come quoted or bare.
    ASSERT_TRUE(Answer(R"([{"isConfirm":0,"userId":1},
                           {"isConfirm":1,"userId":9,"userName":"Nine","locale":"cn","avatar":"44"},
                           {"isConfirm":"1","userId":"8","userName":"Eight","locale":"us","avatar":"0"},
                           {"isConfirm":0,"userId":8}])"));
    EXPECT_EQ(calls, 1);
    // The new version is the one passed to the sync call; the reply itself carries none.
    EXPECT_EQ(FriendData::GetFriendVersion(), 7);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{9, 2}));
    EXPECT_EQ(FriendData::GetFollowing()[0], (FriendModel{9, "Nine", "cn", 44}));
    // Saved: a fresh start reads the same list.
    FriendData::Init();
    EXPECT_EQ(Ids(), (std::vector<int32_t>{9, 2}));
}

TEST_F(FriendDataTest, AReplyThatIsNoListChangesNeitherListNorVersion) {
    FriendData::SetFriendVersion(2);
    FriendData::AddFriend(1, "One", "vn", "0");
    // Nothing at all, text that is not JSON, and valid JSON that is an object instead of an array.
    // As the version stays at 2, each round is still behind 4 and sends a new query for Answer to
    // serve.
    for (const char* reply : {"", "oops", "{\"isConfirm\":1}"}) {
        int calls = 0;
        FriendData::CheckAndSyncFriend(4, [&] { ++calls; });
        ASSERT_TRUE(Answer(reply));
        // The callback must run on a bad reply too, or a screen waiting for it would never draw.
        EXPECT_EQ(calls, 1) << reply;
        EXPECT_EQ(FriendData::GetFriendVersion(), 2) << reply;
        EXPECT_EQ(Ids(), std::vector<int32_t>{1}) << reply;
    }
}

TEST_F(FriendDataTest, FollowingMovesTheVersionOnWithoutAQuery) {
    SignIn(7, 4);
    API::UpdateMyFullInfo(R"({"id":"7","follower":"2","following":"3"})");
    FriendData::SetFriendVersion(4);
    // One call adds the player, moves the version from 4 to 5 and raises the cached "following"
    // count from 3 to 4. Without the version step, the next sync would fetch a change already
    // applied here.
    FriendData::Followed(12, "Twelve", "vn", "0");
    EXPECT_EQ(FriendData::GetFriendVersion(), 5);
    EXPECT_TRUE(FriendData::GetFriendStatus(12));
    EXPECT_EQ(JsonUtils::GetInt(JsonUtils::Parse(*API::GetMyFullInfoFromCache()), "following"), 4);
    // The server's version is not ahead: no sync.
    FriendData::CheckAndSyncFriend(5);
    EXPECT_TRUE(Sent().empty());

    FriendData::Unfollowed(12);
    EXPECT_EQ(FriendData::GetFriendVersion(), 6);
    EXPECT_FALSE(FriendData::GetFriendStatus(12));
    EXPECT_EQ(JsonUtils::GetInt(JsonUtils::Parse(*API::GetMyFullInfoFromCache()), "following"), 3);
    // If Unfollowed had left player 12 in the cache, this reload would bring them back.
    FriendData::Init();
    EXPECT_TRUE(FriendData::GetFollowing().empty());
}

TEST_F(FriendDataTest, CountsChangeOnlyInACachedOwnProfile) {
    SignIn(7);
    // With no profile cached, neither call may create one, since it would hold a count and no
    // other field.
    FriendData::UpdateFollowStatistic("follower", 1);
    FriendData::UpdateFollower(9);
    EXPECT_FALSE(API::GetMyFullInfoFromCache());

    API::UpdateMyFullInfo(R"({"id":7,"userName":"Me","follower":3})");
    // UpdateFollowStatistic adds its argument, so 3 becomes 2, while UpdateFollower below replaces
    // the count with 40.
    FriendData::UpdateFollowStatistic("follower", -1);
    EXPECT_EQ(JsonUtils::GetInt(JsonUtils::Parse(*API::GetMyFullInfoFromCache()), "follower"), 2);
    FriendData::UpdateFollower(40);
    const JsonUtils::Json profile = JsonUtils::Parse(*API::GetMyFullInfoFromCache());
    EXPECT_EQ(JsonUtils::GetInt(profile, "follower"), 40);
    // The count is changed inside the stored profile, so the other fields must survive the
    // rewrite.
    EXPECT_EQ(JsonUtils::GetString(profile, "userName"), "Me");
}

TEST_F(FriendDataTest, AVersionUpdateReachesTheSignedInPlayerTheMenuAndTheFollowerCount) {
    // UserData::Me is null here, so the update has to stop before it touches the user or the menu.
    FriendData::OnFriendVersionUpdate({9, 1});
    EXPECT_EQ(app.basicInfo, 0);  // nobody signed in

    SignIn(7, 2);
    API::UpdateMyFullInfo(R"({"id":7,"follower":5})");
    // The first value is the new version, stored as it is; the second is added to the follower
    // count, so 5 becomes 4.
    FriendData::OnFriendVersionUpdate({9, -1});
    EXPECT_EQ(UserData::Me->FriendVersion, 9);
    EXPECT_EQ(app.basicInfo, 1);
    EXPECT_EQ(JsonUtils::GetInt(JsonUtils::Parse(*API::GetMyFullInfoFromCache()), "follower"), 4);
}

}  // namespace
