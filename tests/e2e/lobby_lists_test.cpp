// The lobby's lists on the real local server: leaderboard pages, the followed players with their
// online marks, search, unfollowing, the gift, and a finished match in both players' histories.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "server/store/sqlite_storage.h"
#include "tests/e2e/e2e_harness.h"

namespace {

// Scene paths the tests share. Those of the dialogs end in "/", so a child's path is made by
// appending its name; kName and kHeart are whole paths, read as they stand.
const std::string kName = "Canvas/MenuUI/Summary/UserName";
const std::string kHeart = "Canvas/MenuUI/Summary/Heart";
const std::string kRanking = "Canvas/RankingDialog/Window/";
const std::string kFriends = "Canvas/FriendDialog/Window/";
const std::string kHistory = "Canvas/MatchHistoryDialog/Window/";
const std::string kGift = "Canvas/GiftDialog/Window/";

// The node must be in the scene: `value` works on an object and throws on the null that SceneNode
// gives for an absent one, so wait for the node before reading it. A node without a text gives "".
std::string Text(e2e::Client& c, const std::string& path) { return c.SceneNode(path).value("text", ""); }

// The server's own database, opened while the server is stopped.
std::string Database(const e2e::Server& server) {
    // The file name has to be the one the server uses in its data folder, or the test would change
    // a database the server does not read.
    return (std::filesystem::path(server.DataFolder()) / "pavoro-server.db").string();
}

// Signs in as a new guest from the first screen; the player's name, "" when it failed.
std::string PlayNow(e2e::Client& c) {
    // The tap is tried only once the button is in the scene. Every failure comes back as "", so
    // callers assert that the name is not empty before using it.
    if (!c.Until("Canvas/LoginDialog/Panel/PlayNow", 15) || !c.Tap("Canvas/LoginDialog/Panel/PlayNow")) return "";
    if (!c.UntilText("Player", 15)) return "";
    c.Send("wait 0.3");
    return Text(c, kName);
}

// The rows of a list shown now, in order, by their template's name.
std::vector<e2e::Json> Rows(e2e::Client& c, const std::string& content, const std::string& row) {
    // Copies of the nodes: they stay as they were when the scene was taken, whatever the client
    // does afterwards.
    std::vector<e2e::Json> out;
    // The whole path has to match, so "RankingRow12" counts as a row while its children, such as
    // "RankingRow12/Medal", do not.
    const std::regex pattern(std::regex_replace(content, std::regex(R"([/])"), "/") + row + "[0-9]+");
    for (const e2e::Json& n : c.Scene())
        if (std::regex_match(n.value("path", ""), pattern)) out.push_back(n);
    return out;
}

// Stops the server, changes its database, starts it again.
template <class F>
bool WithDatabase(e2e::Server& server, F change) {
    // Stopped first, so that server and test never have the database open at the same time.
    server.Stop();
    {
        // The inner block ends the storage object's life before Start, so the server opens the
        // file after the test has let go of it. When Open fails, the function returns with the
        // server still stopped.
        SqliteStorage s;
        if (!s.Open(Database(server))) return false;
        change(s);
    }
    // Start keeps the port and the data folder, so clients can use the same Url() and the server
    // finds the changed data.
    return server.Start();
}

TEST(LobbyLists, RankingPagesOfFortyFivePlayersAreTwentyTwentyAndFiveWithMedalsOnTheFirstThree) {
    e2e::Server server;
    ASSERT_TRUE(server.Running());
    // 44 players above the client's starting rating, active now; the client makes 45.
    ASSERT_TRUE(WithDatabase(server, [](Storage& s) {
        // Ratings run from 2000 down to 2000 - 10 * 43 = 1570, all different and all above the
        // newcomer's 1,200, which fixes the newcomer at rank 45.
        for (int i = 0; i < 44; ++i) {
            NewPlayer p;
            p.Kind = PlayerKind::Account;
            p.Login = "seeded" + std::to_string(i);
            p.UserName = "Seeded" + std::to_string(i);
            p.Locale = "vn";
            p.Elo = 2000 - 10 * i;
            p.Now = static_cast<int64_t>(std::time(nullptr));
            // A failed ASSERT leaves only the lambda: WithDatabase still restarts the server and
            // may return true, while the test is already marked as failed.
            ASSERT_NE(s.CreatePlayer(p), 0);
        }
    }));
    e2e::Client client(server.Url());
    ASSERT_FALSE(PlayNow(client).empty()) << client.GetProcess().ErrorText();
    ASSERT_TRUE(client.Tap("Canvas/MenuUI/Lobby/Ranking"));
    const std::string content = kRanking + "Bg/Card/List/Content/";
    // RankingRow19 is the twentieth row, so the first page is complete before its rows are
    // counted.
    ASSERT_TRUE(client.Until(content + "RankingRow19", 10)) << client.GetProcess().ErrorText();
    // The ranks run on across the pages: 1 to 20, 21 to 40 and 41 to 45.
    const struct {
        size_t rows;
        int firstRank;
        const char* status;
    } pages[] = {{20, 1, "1/3"}, {20, 21, "2/3"}, {5, 41, "3/3"}};
    for (size_t p = 0; p < 3; ++p) {
        if (p > 0) {
            ASSERT_TRUE(client.Tap(kRanking + "Pager/NextButton"));
        }
        const std::vector<e2e::Json> rows = Rows(client, content, "RankingRow");
        // Page 2 has as many rows as page 1, so the count alone cannot tell that the page turned;
        // the status and the ranks below do.
        ASSERT_EQ(rows.size(), pages[p].rows) << "page " << p + 1;
        EXPECT_EQ(Text(client, kRanking + "Pager/PageStatus"), pages[p].status);
        for (size_t i = 0; i < rows.size(); ++i) {
            const int rank = pages[p].firstRank + static_cast<int>(i);
            // Row names start again at 0 on each page: RankingRow4 is rank 5 on the first page and
            // rank 41 + 4 = 45 on the last.
            const std::string row = content + "RankingRow" + std::to_string(i);
            const bool medal = !client.SceneNode(row + "/Medal").is_null();
            EXPECT_EQ(medal, rank <= 3) << "rank " << rank;
            // A medal row carries its number on the medal, the others in their own Rank node.
            EXPECT_EQ(Text(client, row + (medal ? "/Medal/Number" : "/Rank")), std::to_string(rank));
        }
    }
    // The last of the 45 is the newcomer, at the starting rating.
    EXPECT_EQ(Text(client, content + "RankingRow4/UserName"), Text(client, kName));
    // The loop ended on page 3, so row 4 is still the newcomer's here.
    EXPECT_EQ(Text(client, content + "RankingRow4/Value"), "1,200");
    EXPECT_EQ(client.Quit(), 0);
}

TEST(LobbyLists, AFollowedPlayerIsListedWithItsMarkFoundByPartOfItsNameAndUnfollowed) {
    e2e::Server server;
    e2e::Client a(server.Url()), b(server.Url());
    const std::string nameA = PlayNow(a), nameB = PlayNow(b);
    ASSERT_FALSE(nameA.empty()) << a.GetProcess().ErrorText();
    ASSERT_FALSE(nameB.empty()) << b.GetProcess().ErrorText();
    // A follows B from B's row in the ranking, on B's profile.
    const std::string board = kRanking + "Bg/Card/List/Content/";
    ASSERT_TRUE(a.Tap("Canvas/MenuUI/Lobby/Ranking"));
    // The fresh server knows just these two players, so RankingRow1 in the scene means both are
    // listed.
    ASSERT_TRUE(a.Until(board + "RankingRow1", 10)) << a.GetProcess().ErrorText();
    a.Send("wait 0.5");
    std::string rowOfB;
    // Both have the starting rating, so B's row is found by name and no order between the two is
    // assumed.
    for (const e2e::Json& row : Rows(a, board, "RankingRow"))
        if (Text(a, row.value("path", "") + "/UserName") == nameB) rowOfB = row.value("path", "");
    ASSERT_FALSE(rowOfB.empty());
    ASSERT_TRUE(a.Tap(rowOfB));
    const std::string follow = "Canvas/PlayerInfoDialog/bg/Buttons/Follow";
    ASSERT_TRUE(a.Until(follow, 10)) << a.GetProcess().ErrorText();
    a.Send("wait 0.5");
    ASSERT_TRUE(a.Tap(follow));
    // The profile comes back with B followed: no follow button any more.
    for (int i = 0; i < 50 && !a.SceneNode(follow).is_null(); ++i) a.Send("wait 0.1");
    // The loop above gives up silently after 50 waits of 0.1 s, about 5 s; this check reports it.
    EXPECT_TRUE(a.SceneNode(follow).is_null());
    a.Send("back");
    a.Send("back");
    a.Send("wait 0.3");

    const std::string content = kFriends + "Bg/Card/List/Content/";
    ASSERT_TRUE(a.Tap("Canvas/MenuUI/Lobby/Friend"));
    ASSERT_TRUE(a.Until(content + "FriendRow0", 10)) << a.GetProcess().ErrorText();
    EXPECT_EQ(Rows(a, content, "FriendRow").size(), 1u);
    EXPECT_EQ(Text(a, content + "FriendRow0/UserName"), nameB);
    // The mark: the online colour once the server has answered.
    auto mark = [&] { return a.SceneNode(content + "FriendRow0/Avatar/Status").value("color", std::string()); };
    const std::string online = "#71C07AFF";
    // The row can be there before its mark has the colour, hence up to 40 looks 0.1 s apart.
    for (int i = 0; i < 40 && mark() != online; ++i) a.Send("wait 0.1");
    EXPECT_EQ(mark(), online) << a.SceneNode(content + "FriendRow0/Avatar/Status").dump();

    // B goes away; within the page's minute the mark comes from the cache, after it from the server.
    EXPECT_EQ(b.Quit(), 0);
    ASSERT_TRUE(a.Send("back")["ok"]);
    ASSERT_TRUE(a.Tap("Canvas/MenuUI/Lobby/Friend"));
    ASSERT_TRUE(a.Until(content + "FriendRow0", 10));
    // A mark that should not change cannot be polled for: the fixed wait gives a new answer time
    // to show before the check.
    a.Send("wait 1");
    EXPECT_EQ(mark(), online);
    a.Send("back");
    // One second past the page's minute. The dialog is closed before and opened after, so the page
    // is loaded anew.
    ASSERT_TRUE(a.Send("later 61")["ok"]);
    ASSERT_TRUE(a.Tap("Canvas/MenuUI/Lobby/Friend"));
    ASSERT_TRUE(a.Until(content + "FriendRow0", 10));
    for (int i = 0; i < 40 && mark() == online; ++i) a.Send("wait 0.1");
    EXPECT_NE(mark(), online);
    // The mark must have taken another colour, not merely lost its own.
    EXPECT_FALSE(mark().empty());

    // Search by part of the name.
    ASSERT_TRUE(a.Tap(kFriends + "Panel/Tab2"));
    // A's name may share these first eight characters, so the check below looks for B among the
    // results and does not count them.
    const std::string part = nameB.substr(0, 8);
    ASSERT_TRUE(a.Send("type " + kFriends + "Bg/Card/FindField/InputField " + part)["ok"]);
    ASSERT_TRUE(a.Tap(kFriends + "Bg/Card/FindField/FindButton"));
    const std::string found = kFriends + "Bg/Card/FindField/DisplayField/List/Content/";
    ASSERT_TRUE(a.Until(found + "FindFriendRow0", 10));
    bool listed = false;
    for (const e2e::Json& row : Rows(a, found, "FindFriendRow"))
        listed = listed || Text(a, row.value("path", "") + "/UserName") == nameB;
    EXPECT_TRUE(listed) << "searching " << part;

    // Unfollow: the list is empty and says so.
    ASSERT_TRUE(a.Tap(kFriends + "Panel/Tab0"));
    ASSERT_TRUE(a.Until(content + "FriendRow0", 10));
    ASSERT_TRUE(a.Tap(content + "FriendRow0/DeleteButton"));
    ASSERT_TRUE(a.Until(kFriends + "Bg/Card/EmptyText", 10));
    EXPECT_TRUE(Rows(a, content, "FriendRow").empty());
    // Opening the dialog again shows that the unfollowing lasted and was not just a row taken off
    // the open page.
    a.Send("back");
    ASSERT_TRUE(a.Tap("Canvas/MenuUI/Lobby/Friend"));
    ASSERT_TRUE(a.Until(kFriends + "Bg/Card/EmptyText", 10));
    EXPECT_EQ(a.Quit(), 0);
}

TEST(LobbyLists, TheGiftGrantsHeartsOncePerOpening) {
    e2e::Server::Options o;
    o.gift = true;
    // With 0 the reopened dialog can grant again at once, as the end of this test needs.
    o.extraArgs = {"--gift-every", "0"};
    e2e::Server server(o);
    e2e::Client client(server.Url());
    ASSERT_TRUE(client.Until("Canvas/LoginDialog/Panel/PlayNow", 15));
    ASSERT_TRUE(client.Tap("Canvas/LoginDialog/Panel/PlayNow"));
    // Offered at sign-in.
    ASSERT_TRUE(client.Until("Canvas/GiftDialog", 15)) << client.GetProcess().ErrorText();
    client.Send("wait 0.5");
    // The starting count: one gift of 5 makes it 15, the refused second box leaves it there, and
    // the gift after reopening makes it 20.
    EXPECT_EQ(Text(client, kHeart), "10");
    ASSERT_TRUE(client.Tap(kGift + "Box1"));
    ASSERT_TRUE(client.Until(kGift + "Badge", 10));
    EXPECT_EQ(Text(client, kGift + "Badge/Value"), "+5");
    EXPECT_TRUE(client.SceneNode(kGift + "Box1").is_null());
    EXPECT_EQ(Text(client, kHeart), "15");
    // A second box in the same opening: only the message.
    ASSERT_TRUE(client.Tap(kGift + "Box0"));
    ASSERT_TRUE(client.UntilText("You have already received gift!", 5));
    client.Send("wait 0.5");
    // Read after a wait, so that a second grant arriving late would still be seen.
    EXPECT_EQ(Text(client, kHeart), "15");
    // The message lies over the gift dialog and has to go before Close can be tapped.
    ASSERT_TRUE(client.Tap("Canvas/MsgDialog/Panel/OK"));
    ASSERT_TRUE(client.Tap(kGift + "Close"));
    // Opened again: every box closed, one more gift.
    ASSERT_TRUE(client.Tap("Canvas/MenuUI/Lobby/Gift"));
    ASSERT_TRUE(client.Until(kGift + "Box1", 5));
    EXPECT_TRUE(client.SceneNode(kGift + "Badge").is_null());
    client.Send("wait 0.5");
    ASSERT_TRUE(client.Tap(kGift + "Box2"));
    ASSERT_TRUE(client.Until(kGift + "Badge", 10));
    EXPECT_EQ(Text(client, kHeart), "20");
    EXPECT_EQ(client.Quit(), 0);
}

TEST(LobbyLists, AFinishedMatchShowsInBothPlayersHistories) {
    // The default botWait of 0 means no bot, so the two clients can only be paired with each
    // other.
    e2e::Server server;
    // No banner: here it would lie over the game's buttons.
    e2e::Client::Options o;
    o.serverUrl = server.Url();
    o.extraArgs = {"--ads", "none"};
    e2e::Client a(o), b(o);
    const std::string nameA = PlayNow(a), nameB = PlayNow(b);
    ASSERT_FALSE(nameA.empty());
    ASSERT_FALSE(nameB.empty());
    for (e2e::Client* c : {&a, &b}) ASSERT_TRUE(c->Tap("Canvas/MenuUI/Play/MatchButtons/ChineseChessMatch"));
    for (e2e::Client* c : {&a, &b}) {
        ASSERT_TRUE(c->Until("Canvas/GameUI/BoardArea/ReadyButton", 15)) << c->GetProcess().ErrorText();
        c->Send("wait 0.5");
        ASSERT_TRUE(c->Tap("Canvas/GameUI/BoardArea/ReadyButton"));
    }
    // A resigns once the game runs.
    ASSERT_TRUE(a.Until("Canvas/GameUI/Side/BottomPlaying/LoseButton", 15));
    bool asked = false;
    std::string why;
    // The tap may come too early or be covered, so it is repeated until the question shows, each
    // round waiting up to 0.2 s. The dialog, not the tap's answer, decides; `why` keeps the last
    // answer for the failure message.
    for (int i = 0; i < 50 && !asked; ++i) {
        why = a.Send("tap Canvas/GameUI/Side/BottomPlaying/LoseButton").dump();
        asked = a.Until("Canvas/MsgDialog/Panel/Yes", 0.2);
    }
    ASSERT_TRUE(asked) << why;
    ASSERT_TRUE(a.Tap("Canvas/MsgDialog/Panel/Yes"));
    a.Send("wait 2");
    // Back to the menu, then each player's own history.
    for (e2e::Client* c : {&a, &b}) {
        // What stands between the game and the menu can differ for the loser and the winner, so
        // each round closes whichever dialog is up and tries the back button. Results are ignored
        // here; the ASSERT after the loop decides.
        for (int i = 0; i < 10 && c->SceneNode("Canvas/MenuUI").is_null(); ++i) {
            if (c->Until("Canvas/MsgDialog/Panel/OK", 0.2)) c->Tap("Canvas/MsgDialog/Panel/OK");
            if (c->Until("Canvas/MsgDialog/Panel/Yes", 0.2)) c->Tap("Canvas/MsgDialog/Panel/Yes");
            c->Tap("Canvas/GameUI/Side/TopBar/BackButton");
            // Leaving may ask for confirmation; the && taps Yes only when that question appears.
            c->Until("Canvas/MsgDialog/Panel/Yes", 1) && c->Tap("Canvas/MsgDialog/Panel/Yes");
            c->Until("Canvas/MenuUI", 2);
        }
        ASSERT_FALSE(c->SceneNode("Canvas/MenuUI").is_null()) << c->GetProcess().ErrorText();
    }
    const std::string content = kHistory + "Bg/Card/List/Content/";
    // Each side expects the other's name. A resigned, so A's row says "Lose" and B's "Win".
    const struct {
        e2e::Client* client;
        const std::string& opponent;
        const char* result;
    } sides[] = {{&a, nameB, "Lose"}, {&b, nameA, "Win"}};
    for (const auto& s : sides) {
        ASSERT_TRUE(s.client->Tap("Canvas/MenuUI/Lobby/MatchHistory"));
        ASSERT_TRUE(s.client->Until(content + "MatchHistoryRow0", 10)) << s.client->GetProcess().ErrorText();
        EXPECT_EQ(Rows(*s.client, content, "MatchHistoryRow").size(), 1u);
        EXPECT_EQ(Text(*s.client, content + "MatchHistoryRow0/Username"), s.opponent);
        EXPECT_EQ(Text(*s.client, content + "MatchHistoryRow0/Result"), s.result);
        EXPECT_EQ(Text(*s.client, kHistory + "Pager/PageStatus"), "1/1");
    }
    // The row's review replays the match on the game screen; leaving it comes back to the history.
    ASSERT_TRUE(a.Tap(content + "MatchHistoryRow0/ViewButton"));
    ASSERT_TRUE(a.Until("Canvas/GameUI/Side/BottomReviewing/NextMoveButton", 10)) << a.GetProcess().ErrorText();
    // The history must be out of the scene during the review; the short time-out keeps this
    // expected miss cheap.
    EXPECT_FALSE(a.Until(kHistory + "Pager/PageStatus", 0.2));
    ASSERT_TRUE(a.Tap("Canvas/GameUI/Side/TopBar/BackButton"));
    EXPECT_TRUE(a.Until(content + "MatchHistoryRow0", 10));
    EXPECT_EQ(a.Quit(), 0);
    EXPECT_EQ(b.Quit(), 0);
}

}  // namespace
