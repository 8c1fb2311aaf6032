/*
 * Drives the auth listener that wraps the account screens' listener: auth messages are passed on
 * to the wrapped one, a successful sign-in also puts the follower count into the cached own
 * profile and asks for the friend list, and a sign-out empties that list. Recorder stands in for
 * the account screens and keeps the order of the calls it gets. The fixture's Sent and Answer show
 * the queries that went out and reply to them.
 */
#include <gtest/gtest.h>

#include "ads/ad_manager.h"
#include "api/cache_utils.h"
#include "api/json_utils.h"
#include "app/followed_players_auth.h"
#include "lobby/friend_data.h"
#include "tests/ads/fake_ad_network.h"
#include "tests/lobby/lobby_screen_fixture.h"

namespace {

struct Recorder : IAuthListener {
    std::vector<std::string> seen;
    void OnSignIn(const SignInMessage&) override { seen.push_back("sign-in"); }
    // As the account screens do: the text cache goes with the player.
    void OnSignOut() override {
        seen.push_back("sign-out");
        Kesto::CacheUtils::ClearTextCacheKeepingLocale();
    }
    void OnCreateAccount(const CreateAccountMessage&) override { seen.push_back("account"); }
};

using FollowedPlayersAuthTest = LobbyScreenTest;

TEST_F(FollowedPlayersAuthTest, ASignInSyncsTheListAndASignOutEmptiesIt) {
    Recorder accounts;
    FollowedPlayersAuth auth(accounts);
    SignIn(7);
    API::UpdateMyFullInfo(R"({"id":7,"follower":1})");
    SignInMessage m;
    m.Player.FriendVersion = 2;
    m.Follower = 6;
    auth.OnSignIn(m);
    EXPECT_EQ(accounts.seen, std::vector<std::string>{"sign-in"});
    EXPECT_EQ(JsonUtils::GetInt(JsonUtils::Parse(*API::GetMyFullInfoFromCache()), "follower"), 6);
    // The query names the version held here, still 0, and not the 2 that the sign-in message
    // brings.
    EXPECT_EQ(Sent(), std::vector<std::string>{"GetFriends?currentVersion=0"});
    ASSERT_TRUE(Answer(R"([{"isConfirm":1,"userId":9,"userName":"Nine","locale":"vn","avatar":"0"}])"));
    EXPECT_TRUE(FriendData::GetFriendStatus(9));

    // A refused sign-in changes nothing here.
    m.Result = SignInResult::WrongAccountOrPassword;
    m.Player.FriendVersion = 5;
    auth.OnSignIn(m);
    EXPECT_EQ(Sent().size(), 1u);

    // Signing out forgets the list for the next player, who starts from version 0.
    auth.OnSignOut();
    EXPECT_FALSE(FriendData::GetFriendStatus(9));
    EXPECT_EQ(accounts.seen.back(), "sign-out");
    CreateAccountMessage created;
    created.Player.FriendVersion = 1;
    auth.OnCreateAccount(created);
    EXPECT_EQ(Sent().back(), "GetFriends?currentVersion=0");
}

// The sign-out ends with an interstitial, as a return to the menu does.
TEST_F(FollowedPlayersAuthTest, ASignOutShowsALoadedInterstitialLast) {
    Recorder accounts;
    FollowedPlayersAuth auth(accounts);
    auto log = std::make_shared<FakeAdLog>();
    auto owned = std::make_unique<FakeAdNetwork>(log);
    // The raw pointer is taken before the move, because owned is empty once AdManager has the
    // network, and the test still has to drive it.
    FakeAdNetwork* net = owned.get();
    AdManager::Create(engine().Canvas(), std::move(owned));
    net->FinishInitialize();
    ASSERT_NE(net->interstitial, nullptr);
    net->interstitial->loaded = true;
    SignIn(7);
    auth.OnSignOut();
    EXPECT_EQ(accounts.seen, std::vector<std::string>{"sign-out"});
    EXPECT_EQ(log->interstitialShows, 1);
}

}  // namespace
