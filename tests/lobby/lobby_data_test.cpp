/*
 * Checks how the online status of listed players is asked for, cached and announced. A load names
 * its page by key and asks the server about the ids unless an answer no older than a minute is
 * cached. OnCheckOnline merges an answer into the shared OnlineData, stores the result under
 * currentKey and tells the listeners. That state is shared by all pages, so the order of loads and
 * answers within a test decides the outcome. The fixture supplies the hand-set clock, the private
 * cache folder and the fake server.
 */
#include <gtest/gtest.h>

#include "api/cache_utils.h"
#include "api/json_utils.h"
#include "lobby/lobby_data.h"
#include "lobby/lobby_listener.h"
#include "tests/lobby/lobby_screen_fixture.h"

namespace {

// Copies OnlineData at each call, so a test can check both how often it was told and what was
// known then. The `during` hook runs after the copy, letting a listener change the list in the
// middle of a notification.
struct Recorder : IOnlineStatusChanged {
    std::vector<std::vector<int32_t>> seen;
    std::function<void()> during;
    void OnOnlineStatusChanged() override {
        seen.push_back(LobbyData::OnlineData);
        if (during) during();
    }
};

using LobbyDataTest = LobbyScreenTest;

TEST_F(LobbyDataTest, KeysNameTheBoardVariantTabAndPage) {
    EXPECT_EQ(LobbyData::RankingKey("trending", false), "trendingOnlineStatus_0");
    EXPECT_EQ(LobbyData::RankingKey("master", true), "masterOnlineStatus_1");
    EXPECT_EQ(LobbyData::FriendKey("0", 1), "0OnlineStatus_page_1");
}

TEST_F(LobbyDataTest, APageAskedTwiceWithinAMinuteAsksTheServerOnce) {
    Recorder r;
    LobbyData::AddListener(&r);
    LobbyData::LoadRankingOnlineStatus("trending", false, {1, 2, 3});
    EXPECT_EQ(OnlineQuestions(), (std::vector<std::vector<int32_t>>{{1, 2, 3}}));
    EXPECT_TRUE(r.seen.empty());  // nothing known until the answer
    LobbyData::OnCheckOnline(Online({2}, {1}));
    EXPECT_EQ(r.seen, (std::vector<std::vector<int32_t>>{{2}}));

    // The answer went into the cache: the same page a minute later is drawn from it.
    LobbyData::OnlineData = {3};
    // Exactly 60 seconds still counts as fresh, and one second more does not. OnlineData was
    // overwritten with {3} just before, so the {2} seen below can only come from the cache.
    clock.AdvanceSeconds(60);
    LobbyData::LoadRankingOnlineStatus("trending", false, {1, 2, 3});
    EXPECT_EQ(OnlineQuestions().size(), 1u);
    EXPECT_EQ(LobbyData::OnlineData, std::vector<int32_t>{2});
    EXPECT_EQ(r.seen.back(), std::vector<int32_t>{2});

    // Older than a minute: asked again, and the known ids stay until the answer.
    clock.AdvanceSeconds(1);
    LobbyData::LoadRankingOnlineStatus("trending", false, {1, 2, 3});
    EXPECT_EQ(OnlineQuestions().size(), 2u);
    EXPECT_EQ(LobbyData::OnlineData, std::vector<int32_t>{2});
    // Another board or variant has a page of its own.
    LobbyData::LoadRankingOnlineStatus("trending", true, {1, 2, 3});
    EXPECT_EQ(OnlineQuestions().size(), 3u);
}

TEST_F(LobbyDataTest, ALateAnswerIsMergedAndKeptUnderThePageDrawnLast) {
    LobbyData::LoadRankingOnlineStatus("pro", false, {1, 2});
    // Two questions are now open, and an answer does not say which page it belongs to. The later
    // load has moved currentKey, so the answer is stored there.
    LobbyData::LoadFriendOnlineStatus("0", 2, {5, 6});
    // The answer about the ranking page comes after the followed-players page was drawn.
    LobbyData::OnCheckOnline(Online({1}));
    EXPECT_EQ(LobbyData::currentKey, "0OnlineStatus_page_2");
    // The cached text is a JSON array of the online ids.
    EXPECT_EQ(JsonUtils::AsInt(JsonUtils::Parse(*Kesto::CacheUtils::GetText("0OnlineStatus_page_2"))[0]), 1);
    EXPECT_FALSE(Kesto::CacheUtils::GetText("proOnlineStatus_0"));
}

TEST_F(LobbyDataTest, AnAnswerAddsAndRemovesOnlyTheIdsItNames) {
    LobbyData::OnlineData = {4, 5};
    // Starting from {4, 5}: 6 is added once although named twice, 4 is already there, 5 goes, and
    // 9 was never known, so removing it does nothing.
    LobbyData::OnCheckOnline(Online({6, 4, 6}, {5, 9}));
    EXPECT_EQ(LobbyData::OnlineData, (std::vector<int32_t>{4, 6}));
    Recorder r;
    LobbyData::AddListener(&r);
    // An answer without entries changes no id but still notifies.
    LobbyData::OnCheckOnline(Online({}));
    EXPECT_EQ(r.seen, (std::vector<std::vector<int32_t>>{{4, 6}}));
}

TEST_F(LobbyDataTest, OnlyTheFirstHundredIdsAreAskedFor) {
    std::vector<int32_t> ids;
    for (int i = 0; i < 130; ++i) ids.push_back(1000 + i);
    LobbyData::LoadFriendOnlineStatus("0", 1, ids);
    ASSERT_EQ(OnlineQuestions().size(), 1u);
    // The ids past the hundredth, 1100 to 1129, are dropped and not sent in a second question.
    EXPECT_EQ(OnlineQuestions()[0], std::vector<int32_t>(ids.begin(), ids.begin() + 100));
}

TEST_F(LobbyDataTest, ListenersLeaveByTheirFirstEntryAndMayLeaveWhileTold) {
    Recorder a, b;
    LobbyData::AddListener(&a);
    LobbyData::AddListener(&b);
    LobbyData::AddListener(&a);
    // The list is a, b, a. Removing a takes out the first entry and leaves b, a, so each hears the
    // next call once.
    LobbyData::RemoveListener(&a);
    LobbyData::NotifyOnlineStatus(false);
    EXPECT_EQ(a.seen.size(), 1u);
    EXPECT_EQ(b.seen.size(), 1u);
    // b leaves while it is told; a, after it, still hears.
    b.during = [&] { LobbyData::RemoveListener(&b); };
    LobbyData::NotifyOnlineStatus(false);
    EXPECT_EQ(a.seen.size(), 2u);
    LobbyData::NotifyOnlineStatus(false);
    // b recorded the second call before leaving, so it ends with 2, while a heard all three.
    EXPECT_EQ(b.seen.size(), 2u);
    EXPECT_EQ(a.seen.size(), 3u);
}

TEST_F(LobbyDataTest, TheLobbyListenerHandsTheServersAnswersOn) {
    SignIn(7, 1);
    API::UpdateMyFullInfo(R"({"id":7,"follower":2})");
    Recorder r;
    LobbyData::AddListener(&r);
    LobbyListener listener;
    listener.OnCheckOnline(Online({5, 6}, {7}));
    EXPECT_EQ(r.seen, (std::vector<std::vector<int32_t>>{{5, 6}}));
    listener.OnFriendVersionUpdate({3, 1});
    EXPECT_EQ(UserData::Me->FriendVersion, 3);
    EXPECT_EQ(app.basicInfo, 1);
    // The follower count in the cached profile moves from 2 to 3 along with the user record, so a
    // later read from the cache agrees with it.
    EXPECT_EQ(JsonUtils::GetInt(JsonUtils::Parse(*API::GetMyFullInfoFromCache()), "follower"), 3);
}

}  // namespace
