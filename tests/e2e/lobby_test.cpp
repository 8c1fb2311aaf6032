// The lobby against the real server: a finished match in the recent tab replayed move by move,
// a live match watched from the playing tab, and challenges shown, queued, refused, accepted and
// stopped. The other players are protocol clients that play their moves themselves.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <memory>

#include "platform/desktop/file_preferences.h"
#include "protocol/c.h"
#include "rules/pgn.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/server/proto.h"
#include "tests/server/test_client.h"

namespace {

using namespace proto;

int32_t M(int fx, int fy, int tx, int ty) { return fx | fy << 8 | tx << 16 | ty << 24; }

const std::string kMenu = "Canvas/MenuUI/";
const std::string kDialog = "Canvas/GoodMatchDialog/Window/";
const std::string kRow0 = kDialog + "Bg/List/Content/OnPlayingRow0";
const std::string kBar = "Canvas/GameUI/Side/BottomReviewing/";
const std::string kInvite = "Canvas/InviteDialog/Panel/";

// A player on the protocol itself, signed in as a guest.
struct Player {
    Player(const e2e::Server& server, const std::string& playerName)
        : client(static_cast<uint16_t>(server.Port())), name(playerName) {
        client.Send(SignInGuest("device-" + name, name));
        if (auto reply = client.Expect(C::CategoryAuth, C::FlagAuthSignIn)) id = ReadSignIn(*reply).Id;
    }
    void Send(const std::vector<uint8_t>& frame) {
        client.Send(frame);
        client.Sync();
    }
    TestClient client;
    std::string name;
    int32_t id = 0;
};

// Two players seated and ready at one table; the first returned plays Red.
std::pair<std::unique_ptr<Player>, std::unique_ptr<Player>> Table(const e2e::Server& server, const std::string& a,
                                                                  const std::string& b) {
    auto first = std::make_unique<Player>(server, a), second = std::make_unique<Player>(server, b);
    first->Send(Match(0));
    second->Send(Match(0));
    first->Send(Ready());
    second->Send(Ready());
    first->client.Sync();
    std::optional<MatchStart> both;
    while (auto f = first->client.Expect(C::CategoryGame, C::FlagGameMatch, std::chrono::milliseconds(200))) {
        MatchStart m = ReadMatchStart(*f);
        if (m.Seats[0] && m.Seats[1]) both = m;
    }
    if (both) {
        const auto& red = both->Seats[0]->Color == 1 ? *both->Seats[0] : *both->Seats[1];
        if (red.Id != first->id) std::swap(first, second);
    }
    return {std::move(first), std::move(second)};
}

// A client under --control, signed in as a guest and on the menu.
std::unique_ptr<e2e::Client> SignedIn(const e2e::Server& server, std::string preferences = "", bool window = false) {
    e2e::Client::Options o;
    o.serverUrl = server.Url();
    o.preferencesText = std::move(preferences);
    o.headless = !window;
    // Ads are not under test here.
    o.extraArgs = {"--ads", "none"};
    auto client = std::make_unique<e2e::Client>(o);
    EXPECT_TRUE(client->Until("Canvas/LoginDialog/Panel/PlayNow", 15)) << client->GetProcess().ErrorText();
    EXPECT_TRUE(client->Tap("Canvas/LoginDialog/Panel/PlayNow"));
    EXPECT_TRUE(client->Until(kMenu + "Summary/SignOut", 15)) << client->GetProcess().ErrorText();
    client->Send("frames 10");
    return client;
}

std::string Text(e2e::Client& c, const std::string& path) {
    const e2e::Json node = c.SceneNode(path);
    return node.is_object() ? node.value("text", "") : "";
}

// Taps a review step until the counter shows `counter` first: a tap while the board still
// glides the last move is ignored, as a player's would be.
bool Step(e2e::Client& c, const std::string& button, const std::string& counter) {
    for (int i = 0; i < 120; ++i) {
        if (!c.Tap(kBar + button)) return false;
        c.Send("frames 3");
        if (Text(c, kBar + "MovesButton/Counter").rfind(counter, 0) == 0) return true;
    }
    return false;
}

const std::vector<int32_t> kPlayed{M(7, 2, 4, 2), M(7, 9, 6, 7), M(7, 0, 6, 2)};

// Red: cannon to the centre; Black: horse out; Red: horse out; Black resigns.
void PlayAndResign(Player& red, Player& black) {
    red.Send(Turn(kPlayed[0]));
    black.Send(Turn(kPlayed[1]));
    red.Send(Turn(kPlayed[2]));
    black.Send(Plain(C::CategoryGame, C::FlagGameLose));
    red.client.Sync();
}

TEST(Lobby, AFinishedMatchReplaysMoveByMoveFromTheRecentTab) {
    e2e::Server server;
    auto [red, black] = Table(server, "Ruby", "Onyx");
    PlayAndResign(*red, *black);
    auto viewer = SignedIn(server);

    ASSERT_TRUE(viewer->Tap(kMenu + "Lobby/GoodMatch"));
    // Nothing live: the dialog shows the recent matches.
    ASSERT_TRUE(viewer->Until(kRow0, 10));
    const std::set<std::string> names{Text(*viewer, kRow0 + "/Player1/UserName"),
                                      Text(*viewer, kRow0 + "/Player2/UserName")};
    EXPECT_EQ(names, (std::set<std::string>{"Ruby", "Onyx"}));
    ASSERT_TRUE(viewer->Tap(kRow0));
    ASSERT_TRUE(viewer->Until(kBar + "NextMoveButton", 10));
    EXPECT_EQ(Text(*viewer, kBar + "MovesButton/Counter"), "0/3");

    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(Step(*viewer, "NextMoveButton", std::to_string(i) + "/3"));
    EXPECT_EQ(Text(*viewer, kBar + "MovesButton/CurrentMove"), "Red Wins");
    EXPECT_EQ(Text(*viewer, kBar + "MovesButton/Counter"), "3/3  ·  2. H2+3");
    ASSERT_TRUE(Step(*viewer, "PreviousMoveButton", "2/3"));
    EXPECT_EQ(Text(*viewer, kBar + "MovesButton/CurrentMove"), "1... H8+7");
    // Play goes on at one move a second to the end.
    // (The counter, not "Red Wins": the game screen flashes the winner at the end of a replay.)
    ASSERT_TRUE(viewer->Tap(kBar + "PlayMoveButton"));
    EXPECT_TRUE(viewer->UntilText("3/3  ·  2. H2+3", 5));
    EXPECT_EQ(Text(*viewer, kBar + "MovesButton/CurrentMove"), "Red Wins");

    // The copied PGN is the game the players played.
    ASSERT_TRUE(viewer->Tap(kBar + "CopyPgnButton"));
    EXPECT_TRUE(viewer->UntilText("PGN copied to the clipboard", 5));
    const std::string pgn = viewer->Send("clipboard").value("text", "");
    const std::vector<PgnGame> games = ReadPgn(pgn);
    ASSERT_EQ(games.size(), 1u) << pgn;
    EXPECT_EQ(*games[0].Tag("Red"), red->name);
    EXPECT_EQ(*games[0].Tag("Black"), black->name);
    EXPECT_EQ(games[0].Result, "1-0");
    std::vector<int32_t> moves;
    for (const PgnMove& m : games[0].Moves) moves.push_back(m.Move);
    EXPECT_EQ(moves, kPlayed);

    // The whole list, in the default notation.
    ASSERT_TRUE(viewer->Tap(kBar + "MovesButton"));
    EXPECT_NE(Text(*viewer, kBar + "MoveList/Scroll/Content/Lines").find("1.  C2.5    H8+7"), std::string::npos);

    // The back key closes the list first, then leaves the review for the dialog it came from.
    ASSERT_TRUE(viewer->Send("back").value("ok", false));
    viewer->Send("frames 2");
    EXPECT_TRUE(viewer->SceneNode(kBar + "MoveList").is_null());
    EXPECT_FALSE(viewer->SceneNode(kBar + "NextMoveButton").is_null());
    ASSERT_TRUE(viewer->Send("back").value("ok", false));
    EXPECT_TRUE(viewer->Until(kRow0, 5)) << "the review was not left for the matches";
    EXPECT_TRUE(viewer->SceneNode("Canvas/GameUI").is_null());
    EXPECT_EQ(viewer->Quit(), 0);

    // Another player who chose the Chinese notation reads the same moves in it.
    std::map<std::string, FilePreferences::Entry> prefs;
    prefs["MoveNotation"].isInt = true;
    prefs["MoveNotation"].number = 1;
    auto reader = SignedIn(server, FilePreferences::Serialize(prefs));
    ASSERT_TRUE(reader->Tap(kMenu + "Lobby/GoodMatch"));
    ASSERT_TRUE(reader->Until(kRow0, 10));
    ASSERT_TRUE(reader->Tap(kRow0));
    ASSERT_TRUE(reader->Until(kBar + "MovesButton", 10));
    ASSERT_TRUE(reader->Tap(kBar + "MovesButton"));
    EXPECT_NE(Text(*reader, kBar + "MoveList/Scroll/Content/Lines").find("1.  炮二平五    马８进７"), std::string::npos);
    EXPECT_EQ(reader->Quit(), 0);
}

TEST(Lobby, ALiveMatchIsListedAndAThirdPlayerJoinsItAsASpectator) {
    e2e::Server server;
    auto [red, black] = Table(server, "Jade", "Coal");
    red->Send(Turn(kPlayed[0]));
    auto viewer = SignedIn(server);
    ASSERT_TRUE(viewer->Tap(kMenu + "Lobby/GoodMatch"));
    ASSERT_TRUE(viewer->Until(kRow0, 10));
    const std::set<std::string> names{Text(*viewer, kRow0 + "/Player1/UserName"),
                                      Text(*viewer, kRow0 + "/Player2/UserName")};
    EXPECT_EQ(names, (std::set<std::string>{"Jade", "Coal"}));
    EXPECT_EQ(Text(*viewer, kRow0 + "/Views/ViewCount"), "0");
    red->client.Clear();
    ASSERT_TRUE(viewer->Tap(kRow0));
    // The players hear of their spectator.
    auto count = red->client.Expect(C::CategoryLobby, C::FlagLobbyViewerUpdate, std::chrono::seconds(10));
    ASSERT_TRUE(count);
    In in(*count);
    EXPECT_EQ(in.R.GetByte(), 1);
    EXPECT_EQ(viewer->Quit(), 0);
}

TEST(Lobby, ChallengesAreShownOneAtATimeAcceptedRefusedAndStopped) {
    e2e::Server server;
    auto player = SignedIn(server);
    // Each challenger alone at a table of its own.
    Player first(server, "Hana"), second(server, "Ivo");
    first.Send(Match(0));
    second.Send(Match(1));

    first.Send(Plain(C::CategoryLobby, C::FlagLobbyInviteJoinRoom));
    ASSERT_TRUE(player->Until(kInvite + "Content", 10));
    EXPECT_EQ(Text(*player, kInvite + "Content"),
              "Hana (elo 1,200) sends you a challenge request, do you want to fight?");
    EXPECT_EQ(Text(*player, kInvite + "GameTypeName"), "Chinese Chess");
    second.Send(Plain(C::CategoryLobby, C::FlagLobbyInviteJoinRoom));
    player->Send("frames 10");
    EXPECT_NE(Text(*player, kInvite + "Content").find("Hana"), std::string::npos);  // the second one waits
    // Refused: the queued challenge comes next.
    ASSERT_TRUE(player->Tap(kInvite + "No"));
    EXPECT_TRUE(player->UntilText("Ivo (elo 1,200) sends you a challenge request, do you want to fight?", 5));

    // Accepted: seated at the challenger's table.
    second.client.Clear();
    ASSERT_TRUE(player->Tap(kInvite + "Yes"));
    bool seated = false;
    while (auto f = second.client.Expect(C::CategoryGame, C::FlagGameMatch, std::chrono::seconds(10))) {
        MatchStart m = ReadMatchStart(*f);
        if ((seated = m.Seats[0] && m.Seats[1])) break;
    }
    EXPECT_TRUE(seated);
    EXPECT_EQ(player->SceneNode("Canvas/InviteDialog"), nullptr);

    // Stopped: a player who asked for no challenges is shown none.
    auto quiet = SignedIn(server);
    Player third(server, "Kit");
    third.Send(Match(1));  // the covered table before is full now
    third.Send(Plain(C::CategoryLobby, C::FlagLobbyInviteJoinRoom));
    ASSERT_TRUE(quiet->Until(kInvite + "DontReceive", 10));
    ASSERT_TRUE(quiet->Tap(kInvite + "DontReceive"));
    ASSERT_TRUE(quiet->Tap(kInvite + "No"));
    Player fourth(server, "Lu"), fifth(server, "Mo");
    fourth.Send(Match(0));  // sits with the first challenger
    fifth.Send(Match(0));   // alone at a new table
    fifth.Send(Plain(C::CategoryLobby, C::FlagLobbyInviteJoinRoom));
    // A query sent after the challenge is answered after it: once its reply is on screen, the
    // challenge has been handled.
    ASSERT_TRUE(quiet->Tap(kMenu + "Lobby/GoodMatch"));
    ASSERT_TRUE(quiet->Until(kDialog + "Bg/Pager/PageStatus", 10));
    EXPECT_EQ(quiet->SceneNode("Canvas/InviteDialog"), nullptr);
    EXPECT_EQ(quiet->Quit(), 0);
    EXPECT_EQ(player->Quit(), 0);
}

}  // namespace

namespace {

// Pictures of the lobby's screens for a person to judge, at both phone sizes: only when
// PAVORO_SHOTS names a folder.
TEST(Lobby, Screenshots) {
    const char* folder = std::getenv("PAVORO_SHOTS");
    if (!folder || !*folder) GTEST_SKIP() << "PAVORO_SHOTS names no folder";
    for (auto [w, h] : {std::pair{450, 800}, std::pair{1080, 1920}}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        e2e::Server server;
        auto [red, black] = Table(server, "Ruby", "Onyx");
        PlayAndResign(*red, *black);
        auto [live1, live2] = Table(server, "Jade", "Coal");
        live1->Send(Turn(kPlayed[0]));
        e2e::Client::Options o;
        o.serverUrl = server.Url();
        o.headless = false;
        o.extraArgs = {"--ads", "none"};  // as SignedIn
        o.width = w;
        o.height = h;
        e2e::Client c(o);
        ASSERT_TRUE(c.Until("Canvas/LoginDialog/Panel/PlayNow", 15));
        ASSERT_TRUE(c.Tap("Canvas/LoginDialog/Panel/PlayNow"));
        ASSERT_TRUE(c.Until(kMenu + "Summary/SignOut", 15));
        auto shot = [&](const std::string& name) {
            c.Send("wait 0.6");
            EXPECT_TRUE(c.Send("shot " + std::string(folder) + "/" + name + "-" + size + ".png").value("ok", false));
        };
        shot("menu");
        ASSERT_TRUE(c.Tap(kMenu + "Lobby/GoodMatch"));
        ASSERT_TRUE(c.Until(kRow0, 10));
        shot("matches-playing");
        ASSERT_TRUE(c.Tap(kDialog + "Panel/Tab2"));
        shot("matches-best");
        ASSERT_TRUE(c.Tap(kDialog + "Panel/Tab1"));
        ASSERT_TRUE(c.Until(kRow0, 10));
        shot("matches-recent");
        ASSERT_TRUE(c.Tap(kRow0));
        ASSERT_TRUE(c.Until(kBar + "NextMoveButton", 10));
        ASSERT_TRUE(Step(c, "NextMoveButton", "1/"));
        shot("review");
        ASSERT_TRUE(c.Tap(kBar + "MovesButton"));
        ASSERT_TRUE(Step(c, "NextMoveButton", "2/"));
        shot("review-moves");
        ASSERT_TRUE(c.Tap(kBar + "MoveList/Close"));
        ASSERT_TRUE(c.Tap(kBar + "CopyPgnButton"));
        c.Send("wait 0.2");
        EXPECT_TRUE(c.Send("shot " + std::string(folder) + "/review-copied-" + size + ".png").value("ok", false));
        c.Send("back");
        Player lone(server, "Hana");
        lone.Send(Match(1));
        lone.Send(Plain(C::CategoryLobby, C::FlagLobbyInviteJoinRoom));
        ASSERT_TRUE(c.Until(kInvite + "Content", 10));
        shot("challenge");
        EXPECT_EQ(c.Quit(), 0);
    }
}

}  // namespace
