/*
 * Pins down the query text of the API operations, how long their replies are cached, and when the
 * loading overlay is shown. SetUp replaces the transport with one that stores queries in sent and
 * their callbacks in answers, so nothing is answered until the test calls Reply. A call that finds
 * a stored reply answers inside the call and leaves sent and the overlay counters alone, which is
 * how the tests tell a hit from a request. AdvanceMinutes moves the cache's clock to reach the end
 * of a lifetime.
 */
#include "api/api.h"

#include <gtest/gtest.h>

#include "api/cache_utils.h"
#include "net/end_point.h"
#include "rules/user_data.h"
#include "tests/api/cache_fixture.h"

using Kesto::CacheUtils;

namespace {

class ApiTest : public CacheFixture {
protected:
    void SetUp() override {
        CacheFixture::SetUp();
        API::SetQueryTransport([this](const std::string& query, API::Callback answer) {
            sent.push_back(query);
            answers.push_back(std::move(answer));
        });
        API::ShowLoading = [this] { ++shown; };
        API::HideLoading = [this] { ++hidden; };
    }

    // Answers the oldest query still waiting, as the endpoint does: in order, exactly once.
    void Reply(const std::string& text) {
        ASSERT_FALSE(answers.empty());
        auto answer = std::move(answers.front());
        // Removed before it is run, so a callback that sends another query finds the list in
        // order.
        answers.erase(answers.begin());
        answer(text);
    }

    // The lifetime the text cache holds for a key; nullopt when nothing is stored.
    std::optional<int> StoredLifetime(const std::string& key) {
        auto root = CacheUtils::OpenTextCache();
        // A cache that can't be opened counts as nothing stored.
        if (!root || !root->Find(key)) return std::nullopt;
        return (*root)[key]["cacheTime"].AsInt();
    }

    // Replaces the signed-in user with a fresh one, of which the id matters here: it forms the key
    // of the own profile, so 7 gives PlayerInfo?id=7.
    void SignIn(int32_t id) {
        UserData::Me = std::make_shared<UserData>();
        UserData::Me->Id = id;
    }

    std::vector<std::string> sent;
    std::vector<API::Callback> answers;
    int shown = 0;
    int hidden = 0;
};

}  // namespace

TEST_F(ApiTest, EveryOperationSendsItsQueryWithItsCacheRule) {
    // One operation, the exact text it must send and the minutes its reply is kept. A lifetime of
    // -1 means that it does not run out.
    struct Case {
        std::function<void(API::Callback)> call;
        std::string query;
        std::optional<int> lifetime;  // nullopt: never stored, always asked again
    };
    // The query text doubles as the cache key. Values go in as they are: the user name with a
    // space and an ampersand is sent unescaped. The last row has id 0 because nobody has signed
    // in, and it is kept without a limit, while the profiles of other players last 60 minutes.
    const std::vector<Case> cases = {
        {[](auto cb) { API::GetPlayerInfo(42, cb); }, "PlayerInfo?id=42", 60},
        {[](auto cb) { API::GetPlayerInfo(-3, cb); }, "PlayerInfo?id=-3", 60},
        {[](auto cb) { API::GetRanking("trending", false, cb); }, "Ranking?board=trending&type=0", 30},
        {[](auto cb) { API::GetRanking("master", true, cb); }, "Ranking?board=master&type=1", 30},
        {[](auto cb) { API::AddFriend(5, cb); }, "AddFriend?userId=5", std::nullopt},
        {[](auto cb) { API::RemoveFriends(5, cb); }, "RemoveFriend?userId=5", std::nullopt},
        {[](auto cb) { API::GetFriends(0, cb); }, "GetFriends?currentVersion=0", std::nullopt},
        {[](auto cb) { API::GetMatchHistory(9, cb); }, "GetMatchHistory?userId=9", 180},
        {[](auto cb) { API::FindFriend("ann lee&x=1", cb); }, "FindFriend?username=ann lee&x=1", std::nullopt},
        {[](auto cb) { API::GetOnPlayingMatch(-1, cb); }, "GetOnPlayingMatch?type=-1", std::nullopt},
        {[](auto cb) { API::GetRecentMatch(cb); }, "GetRecentMatch", 60},
        {[](auto cb) { API::GetBestMatch(1, cb); }, "GetBestMatch?type=1", 180},
        {[](auto cb) { API::GetMatchData(77, cb); }, "GetMatchData?matchId=77", std::nullopt},
        {[](auto cb) { API::SelectAvatar(1234567890123LL, cb); }, "SelectAvatar?avatar=1234567890123", std::nullopt},
        {[](auto cb) { API::SelectAvatar(-4, cb); }, "SelectAvatar?avatar=-4", std::nullopt},
        {[](auto cb) { API::RequestGift(cb); }, "RequestGift", std::nullopt},
        {[](auto cb) { API::RewardedAd(cb); }, "RewardedAd", std::nullopt},
        {[](auto cb) { API::GetMyFullInfo(cb); }, "PlayerInfo?id=0", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        sent.clear();
        // An always-reloaded query goes to the server even with a text cached under its key,
        // and, with cache time 0, leaves that text as it was.
        const bool always = !c.lifetime;
        // Planted under the same key, so an operation that looked into the cache would answer
        // "stale" and send nothing.
        if (always) CacheUtils::PutText(c.query, "stale", -1);
        std::vector<std::string> got;
        c.call([&](const std::string& r) { got.push_back(r); });
        ASSERT_EQ(sent, std::vector<std::string>{c.query});
        Reply("reply");
        EXPECT_EQ(got, std::vector<std::string>{"reply"});
        if (always) {
            EXPECT_EQ(CacheUtils::GetText(c.query), "stale");
        } else {
            EXPECT_EQ(StoredLifetime(c.query), c.lifetime);
        }

        // The second call is answered from the cache when the reply was stored, else asked again.
        c.call([&](const std::string& r) { got.push_back(r); });
        if (c.lifetime) {
            EXPECT_EQ(sent.size(), 1u);
            EXPECT_EQ(got.size(), 2u);
        } else {
            EXPECT_EQ(sent.size(), 2u);
            // Each round has to use up its answers: Reply takes the oldest one, so a query left
            // open here would receive the next case's reply. Its callback also refers to this
            // round's got.
            Reply("again");
        }
    }
}

TEST_F(ApiTest, ACachedReplyAnswersAtOnceWithoutTheWireOrTheOverlay) {
    std::vector<std::string> got;
    API::GetRanking("pro", false, [&](const std::string& r) { got.push_back(r); });
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(hidden, 0);
    Reply("[ {\"id\":\"1\"} ]");
    EXPECT_EQ(hidden, 1);

    // The 30 minutes are inclusive, so this is the last moment of the hit; half a minute later the
    // same call goes out.
    AdvanceMinutes(30);
    API::GetRanking("pro", false, [&](const std::string& r) { got.push_back(r); });
    EXPECT_EQ(got.size(), 2u);  // inside the call
    EXPECT_EQ(got[1], got[0]);
    EXPECT_EQ(sent.size(), 1u);
    // A hit must not make the overlay flash, so both counters stay where the first request left
    // them.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(hidden, 1);

    // Past the lifetime it goes to the server again.
    AdvanceMinutes(0.5);
    API::GetRanking("pro", false, [&](const std::string& r) { got.push_back(r); });
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(shown, 2);
    // The other game type is an entry of its own.
    API::GetRanking("pro", true, [&](const std::string& r) { got.push_back(r); });
    EXPECT_EQ(sent.size(), 3u);
}

// An empty text is what a lost query gets, so it must not be taken for a real reply later. The
// second call goes out to the server and its callback is still waiting at the end, which leaves
// calls at 1.
TEST_F(ApiTest, AnEmptyReplyIsNeverServedFromTheCache) {
    int calls = 0;
    API::GetMatchHistory(3, [&](const std::string& r) {
        EXPECT_EQ(r, "");
        ++calls;
    });
    Reply("");
    EXPECT_EQ(calls, 1);
    API::GetMatchHistory(3, [&](const std::string&) { ++calls; });
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(calls, 1);
}

TEST_F(ApiTest, SendWithSilenceAndForceLoad) {
    CacheUtils::PutText("Custom?x=1", "cached", -1);
    std::vector<std::string> got;
    // The two flags together keep the overlay out of sight and pass over the cached text. The 5 is
    // the lifetime of the new reply; as it is not 0, the reply replaces the old text, unlike the
    // operations in the table that leave it alone.
    API::Send("Custom?x=1", [&](const std::string& r) { got.push_back(r); }, true, 5, true);
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(shown, 0);
    Reply("fresh");
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(got, std::vector<std::string>{"fresh"});
    EXPECT_EQ(StoredLifetime("Custom?x=1"), 5);
    EXPECT_EQ(CacheUtils::GetText("Custom?x=1"), "fresh");
}

TEST_F(ApiTest, OwnProfileIsKeptUntilAMatchEndsOrItIsEdited) {
    SignIn(7);
    EXPECT_EQ(API::MyInfoKey(), "PlayerInfo?id=7");
    EXPECT_FALSE(API::GetMyFullInfoFromCache());
    std::vector<std::string> got;
    // The same call as for any other player, but the id is the user's own, so the reply is kept
    // without a limit instead of for 60 minutes.
    API::GetPlayerInfo(7, [&](const std::string& r) { got.push_back(r); });
    ASSERT_EQ(sent, std::vector<std::string>{"PlayerInfo?id=7"});
    Reply("{\"id\":7,\"heart\":3}");
    EXPECT_EQ(StoredLifetime("PlayerInfo?id=7"), -1);

    AdvanceMinutes(60 * 24 * 30);
    // Thirty days on, GetMyFullInfo is served by the entry that GetPlayerInfo stored, because both
    // build the same key for the signed-in user.
    API::GetMyFullInfo([&](const std::string& r) { got.push_back(r); });
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(got.size(), 2u);

    // Rewrites the stored text without asking the server, and both ways of reading the profile see
    // the change.
    API::UpdateMyFullInfo("{\"id\":7,\"heart\":4}");
    API::GetPlayerInfo(7, [&](const std::string& r) { got.push_back(r); });
    EXPECT_EQ(got.back(), "{\"id\":7,\"heart\":4}");
    EXPECT_EQ(API::GetMyFullInfoFromCache(), "{\"id\":7,\"heart\":4}");

    API::RemoveMyInfoCache();
    EXPECT_FALSE(API::GetMyFullInfoFromCache());
    API::GetMyFullInfo([&](const std::string& r) { got.push_back(r); });
    // Once the entry is gone the next call has to ask again, under the real id and not 0.
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent.back(), "PlayerInfo?id=7");
}

TEST_F(ApiTest, CountryCodeIsKeptForAWeekAndAnEmptyOneIsNotStored) {
    std::vector<std::string> got;
    API::GetCountryCode([&](const std::string& r) { got.push_back(r); });
    ASSERT_EQ(sent, std::vector<std::string>{"getLocationCode"});
    Reply("");
    EXPECT_EQ(got, std::vector<std::string>{""});
    // The query is sent as getLocationCode but its reply is kept under LocaleCache, so both keys
    // are checked: an empty reply may be under neither.
    EXPECT_FALSE(CacheUtils::GetText("LocaleCache"));
    EXPECT_FALSE(StoredLifetime("getLocationCode"));

    API::GetCountryCode([&](const std::string& r) { got.push_back(r); });
    ASSERT_EQ(sent.size(), 2u);
    Reply("VN");
    EXPECT_EQ(got.back(), "VN");
    EXPECT_EQ(StoredLifetime("LocaleCache"), 10080);

    // Exactly a week, 10080 minutes, is still a hit; the one minute added below is what ends it.
    AdvanceMinutes(10080);
    API::GetCountryCode([&](const std::string& r) { got.push_back(r); });
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(got.back(), "VN");
    AdvanceMinutes(1);
    API::GetCountryCode([&](const std::string& r) { got.push_back(r); });
    EXPECT_EQ(sent.size(), 3u);
}

// The answer comes inside the call. The overlay is shown and hidden once each, so the missing
// transport does not leave it on screen.
TEST_F(ApiTest, WithNoEndpointEveryQueryIsAnsweredEmptyOnce) {
    API::SetQueryTransport(nullptr);
    int calls = 0;
    API::GetRecentMatch([&](const std::string& r) {
        EXPECT_EQ(r, "");
        ++calls;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(hidden, 1);
}

TEST_F(ApiTest, QueriesLostByAnEndpointWithoutConnectionAreAnsweredOnceEach) {
    Kesto::EndPoint endPoint;  // never connected: each query is answered "" in a later frame
    // Takes the place of the transport from SetUp, so sent and answers stay unused here and the
    // replies come from the end point's Update.
    API::SetQueryTransport([&](const std::string& q, API::Callback answer) { endPoint.Send(q, std::move(answer)); });
    std::vector<std::string> got;
    API::GetMatchHistory(1, [&](const std::string& r) { got.push_back("history:" + r); });
    API::GetRanking("trending", false, [&](const std::string& r) { got.push_back("ranking:" + r); });
    EXPECT_EQ(shown, 2);
    // Stops as soon as both answers are in; the limit of 10 frames keeps a lost answer from
    // looping for good.
    for (int frame = 0; frame < 10 && got.size() < 2; ++frame) endPoint.Update();
    EXPECT_EQ(got, (std::vector<std::string>{"history:", "ranking:"}));
    EXPECT_EQ(hidden, 2);
    // The lost replies are not served later.
    API::GetMatchHistory(1, [&](const std::string& r) { got.push_back("again:" + r); });
    // A cached reply would have been delivered inside the call, so an unchanged count shows that
    // the query went out again. The following Update answers it, empty as before.
    EXPECT_EQ(got.size(), 2u);
    endPoint.Update();
    EXPECT_EQ(got.size(), 3u);
}
