// The profile as a player uses it against the real server: details edited and kept across a
// restart of both programs, the password changed, another player followed from the seat at a
// table, and a chosen avatar seen in the menu, in the leaderboard and by the other player at the table.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "protocol/c.h"
#include "tests/e2e/e2e_steps.h"
#include "tests/server/proto.h"
#include "tests/server/test_client.h"

namespace {

using namespace e2e;

const std::string kProfile = "Canvas/PlayerInfoDialog/bg/";
const std::string kMsgOk = "Canvas/MsgDialog/Panel/OK";
const std::string kMatch = "Canvas/MenuUI/Play/MatchButtons/ChineseChessMatch";

// A client with its own data folder and keyring, so that it signs in by itself when started
// again on them.
Client::Options Keeping(const Server& server, const TempFolder& data) {
    Client::Options o = NoAds(server);
    o.dataFolder = data.Path();
    o.keyring = true;
    return o;
}

::testing::AssertionResult OpenOwnProfile(Client& c) {
    if (!TapWhenFree(c, "Canvas/MenuUI/Lobby/Profile")) return ::testing::AssertionFailure() << "no profile door";
    if (!c.Until(kProfile + "Buttons/UpdateInfo")) return ::testing::AssertionFailure() << "no own profile";
    return ::testing::AssertionSuccess();
}

// The server's profile of `account`, read by signing in over the protocol.
nlohmann::json ServerProfile(const Server& server, const std::string& account, const std::string& password) {
    TestClient probe(static_cast<uint16_t>(server.Port()));
    probe.Send(proto::SignInAccount(account, password));
    auto reply = probe.Expect(C::CategoryAuth, C::FlagAuthSignIn);
    if (!reply) return nullptr;
    const proto::SignInReply in = proto::ReadSignIn(*reply);
    if (in.Id == 0) return nullptr;
    return nlohmann::json::parse(probe.Query("PlayerInfo?id=" + std::to_string(in.Id)).value_or("null"), nullptr, false);
}

TEST(Profile, EditsSurviveARestartOfClientAndServer) {
    Server server;
    TempFolder data("pavoro-e2e-profile");
    {
        Client c(Keeping(server, data));
        ASSERT_TRUE(Register(c, "carol_e2e", "carol-pass")) << c.GetProcess().ErrorText();
        ASSERT_TRUE(OpenOwnProfile(c));
        EXPECT_EQ(Text(c, kProfile + "InfoField/Email/Value"), "Empty");
        ASSERT_TRUE(TapWhenFree(c, kProfile + "Buttons/UpdateInfo"));
        // A first change of the name is offered; the typing goes after the name already there.
        ASSERT_TRUE(c.Send("type " + kProfile + "ChangeUserName _x")["ok"]);
        ASSERT_TRUE(c.Send("type " + kProfile + "ChangeInfoField/ChangeEmail carol@example.org")["ok"]);
        ASSERT_TRUE(c.Send("type " + kProfile + "ChangeInfoField/ChangeBirthday 24-12-1990")["ok"]);
        ASSERT_TRUE(c.Tap(kProfile + "ChangeInfoField/GenderFemale"));
        ASSERT_TRUE(c.Tap(kProfile + "Buttons/Submit"));
        ASSERT_TRUE(c.UntilText("Your information has been updated!")) << c.GetProcess().ErrorText();
        ASSERT_TRUE(TapWhenFree(c, kMsgOk));
        EXPECT_EQ(Text(c, kProfile + "PlayerName"), "carol_e2e_x");
        EXPECT_EQ(Text(c, kMenuName), "carol_e2e_x");
        EXPECT_EQ(c.Quit(), 0);
    }
    server.Stop();
    ASSERT_TRUE(server.Start());

    {
        Client again(Keeping(server, data));
        ASSERT_TRUE(UntilTextAt(again, kMenuName, "carol_e2e_x", 15)) << again.GetProcess().ErrorText();
        ASSERT_TRUE(OpenOwnProfile(again));
        EXPECT_TRUE(UntilTextAt(again, kProfile + "InfoField/Email/Value", "carol@example.org"));
        EXPECT_EQ(Text(again, kProfile + "InfoField/Gender/Value"), "Female");
        EXPECT_EQ(Text(again, kProfile + "InfoField/Birthday/Value"), "24-12-1990");
        EXPECT_EQ(Text(again, kProfile + "PlayerName"), "carol_e2e_x");
        // The name is changed once only: the form now offers the label, not the input.
        ASSERT_TRUE(TapWhenFree(again, kProfile + "Buttons/UpdateInfo"));
        EXPECT_TRUE(again.SceneNode(kProfile + "ChangeUserName").is_null());
        EXPECT_EQ(again.Quit(), 0);
    }
    // What the restarted server itself holds (not the client's cache).
    const nlohmann::json held = ServerProfile(server, "carol_e2e", "carol-pass");
    ASSERT_TRUE(held.is_object());
    EXPECT_EQ(held["userName"], "carol_e2e_x");
    EXPECT_EQ(held["email"], "carol@example.org");
    EXPECT_EQ(held["birthday"], "24-12-1990");
    EXPECT_EQ(held["gender"], 2);
    EXPECT_EQ(held["hasChangedName"], 1);
}

TEST(Profile, APasswordChangeSignsInWithTheNewPasswordOnly) {
    Server server;
    TempFolder data("pavoro-e2e-password");
    {
        Client c(Keeping(server, data));
        ASSERT_TRUE(Register(c, "dave_e2e", "old-pass-1")) << c.GetProcess().ErrorText();
        ASSERT_TRUE(OpenOwnProfile(c));
        ASSERT_TRUE(TapWhenFree(c, kProfile + "Buttons/ChangePass"));
        ASSERT_TRUE(c.Send("type " + kProfile + "ChangePassField/OldPass old-pass-1")["ok"]);
        ASSERT_TRUE(c.Send("type " + kProfile + "ChangePassField/NewPass new-pass-2")["ok"]);
        ASSERT_TRUE(c.Send("type " + kProfile + "ChangePassField/ReNewPass new-pass-2")["ok"]);
        ASSERT_TRUE(c.Tap(kProfile + "Buttons/Submit"));
        ASSERT_TRUE(c.UntilText("New password has been set!", 15)) << c.GetProcess().ErrorText();
        ASSERT_TRUE(TapWhenFree(c, kMsgOk));
        EXPECT_EQ(c.Quit(), 0);
    }
    // The next start signs in by itself: the keyring holds the new password.
    Client again(Keeping(server, data));
    ASSERT_TRUE(UntilTextAt(again, kMenuName, "dave_e2e", 15)) << again.GetProcess().ErrorText();
    ASSERT_TRUE(TapWhenFree(again, kMenuSignOut));
    ASSERT_TRUE(again.UntilText("Do you want to sign out?"));
    ASSERT_TRUE(again.Tap("Canvas/MsgDialog/Panel/Yes"));
    ASSERT_TRUE(again.Until(kLoginAccount, 10));
    // The old password is refused, the new one signs in.
    ASSERT_TRUE(again.Send("type " + kLoginAccount + " dave_e2e")["ok"]);
    ASSERT_TRUE(again.Send("type " + kLoginPassword + " old-pass-1")["ok"]);
    ASSERT_TRUE(again.Send("submit " + kLoginPassword)["ok"]);
    ASSERT_TRUE(again.UntilText("Account or Password does not match!", 15)) << again.GetProcess().ErrorText();
    ASSERT_TRUE(TapWhenFree(again, kLoginAccount));
    EXPECT_TRUE(SignIn(again, "dave_e2e", "new-pass-2")) << again.GetProcess().ErrorText();
    EXPECT_EQ(again.Quit(), 0);
}

// A player over the protocol, waiting alone at a table for the client to sit down.
struct Waiting {
    Waiting(const Server& server, const std::string& name) : client(static_cast<uint16_t>(server.Port())) {
        client.Send(proto::SignInGuest("device-" + name, name));
        if (auto reply = client.Expect(C::CategoryAuth, C::FlagAuthSignIn)) id = proto::ReadSignIn(*reply).Id;
        client.Send(proto::Match(0));
        client.Sync();
    }
    nlohmann::json Profile(int32_t who) {
        return nlohmann::json::parse(client.Query("PlayerInfo?id=" + std::to_string(who)).value_or("null"), nullptr,
                                     false);
    }
    TestClient client;
    int32_t id = 0;
};

TEST(Profile, AnotherPlayerIsFollowedFromTheSeatPictureAndUnfollowedFromTheList) {
    Server server;
    Waiting pearl(server, "Pearl");
    ASSERT_NE(pearl.id, 0);
    Client c(NoAds(server));
    ASSERT_TRUE(PlayNow(c)) << c.GetProcess().ErrorText();
    ASSERT_TRUE(TapWhenFree(c, kMatch));
    ASSERT_TRUE(UntilTextAt(c, "Canvas/GameUI/Side/Opp/Name", "Pearl")) << c.GetProcess().ErrorText();
    EXPECT_EQ(pearl.Profile(pearl.id)["follower"], 0);

    ASSERT_TRUE(TapWhenFree(c, "Canvas/GameUI/Side/Opp/AvatarFrame/Avatar"));
    ASSERT_TRUE(UntilTextAt(c, kProfile + "PlayerName", "Pearl"));
    ASSERT_TRUE(c.Until(kProfile + "Buttons/Follow"));
    EXPECT_TRUE(c.SceneNode(kProfile + "Buttons/UpdateInfo").is_null());  // someone else's: no editing
    ASSERT_TRUE(TapWhenFree(c, kProfile + "Buttons/Follow"));
    // The profile comes again: followed, no follow button any more; the server counts it.
    EXPECT_TRUE(UntilGone(c, kProfile + "Buttons/Follow")) << c.GetProcess().ErrorText();
    EXPECT_TRUE(c.SceneNode(kProfile + "PlayerName").is_object());
    EXPECT_EQ(pearl.Profile(pearl.id)["follower"], 1);
    EXPECT_TRUE(pearl.client.Expect(C::CategoryLobby, C::FlagLobbyFriendVersionUpdate));
    ASSERT_TRUE(TapWhenFree(c, kProfile + "Buttons/OK"));
    EXPECT_TRUE(UntilGone(c, "Canvas/PlayerInfoDialog"));

    // Back at the menu, the followed players' list unfollows.
    ASSERT_TRUE(TapWhenFree(c, "Canvas/GameUI/Side/TopBar/BackButton"));
    ASSERT_TRUE(TapWhenFree(c, "Canvas/MenuUI/Lobby/Friend"));
    const std::string row = "Canvas/FriendDialog/Window/Bg/Card/List/Content/FriendRow0/";
    ASSERT_TRUE(UntilTextAt(c, row + "UserName", "Pearl")) << c.GetProcess().ErrorText();
    ASSERT_TRUE(TapWhenFree(c, row + "DeleteButton"));
    ASSERT_TRUE(c.Until("Canvas/FriendDialog/Window/Bg/Card/EmptyText"));
    EXPECT_EQ(pearl.Profile(pearl.id)["follower"], 0);
    EXPECT_EQ(c.Quit(), 0);
}

TEST(Profile, AChosenAvatarShowsInTheMenuTheRankingRowAndTheOtherPlayersSeatPanel) {
    Server server;
    Client chooser(NoAds(server));
    ASSERT_TRUE(Register(chooser, "erin_e2e", "erin-pass")) << chooser.GetProcess().ErrorText();
    const std::string before = chooser.SceneNode("Canvas/MenuUI/Summary/Avatar").value("sprite", "");
    ASSERT_TRUE(OpenOwnProfile(chooser));
    ASSERT_TRUE(TapWhenFree(chooser, kProfile + "Avatar"));
    const std::string grid = "Canvas/AvatarDialog/Panel/Grid/";
    ASSERT_TRUE(chooser.Until(grid + "5/Pick"));
    const std::string chosen = chooser.SceneNode(grid + "5/Pick/Picture").value("sprite", "");
    ASSERT_FALSE(chosen.empty());
    ASSERT_NE(chosen, before);
    ASSERT_TRUE(TapWhenFree(chooser, grid + "5/Pick"));
    EXPECT_TRUE(chooser.Until(grid + "5/Mark"));
    ASSERT_TRUE(TapWhenFree(chooser, "Canvas/AvatarDialog/Panel/OK"));
    // The menu's picture, and the profile opened again with it.
    const auto shows = [&](Client& c, const std::string& path) {
        for (int i = 0; i < 100; ++i) {
            if (c.SceneNode(path).value("sprite", "") == chosen) return true;
            c.Send("wait 0.05");
        }
        return false;
    };
    EXPECT_TRUE(shows(chooser, "Canvas/MenuUI/Summary/Avatar"));
    EXPECT_TRUE(shows(chooser, kProfile + "Avatar"));
    ASSERT_TRUE(TapWhenFree(chooser, kProfile + "Close"));

    // The leaderboard's row of the player.
    ASSERT_TRUE(TapWhenFree(chooser, "Canvas/MenuUI/Lobby/Ranking"));
    const std::string rows = "Canvas/RankingDialog/Window/Bg/Card/List/Content/RankingRow";
    ASSERT_TRUE(UntilTextAt(chooser, rows + "0/UserName", "erin_e2e")) << chooser.GetProcess().ErrorText();
    EXPECT_TRUE(shows(chooser, rows + "0/Avatar"));
    ASSERT_TRUE(chooser.Send("back")["ok"]);
    ASSERT_TRUE(UntilGone(chooser, "Canvas/RankingDialog/Window"));

    // At a table with another client, each sees it: the other in the opponent's panel.
    ASSERT_TRUE(TapWhenFree(chooser, kMatch));
    ASSERT_TRUE(chooser.Until("Canvas/GameUI/Side/Me/Name")) << chooser.GetProcess().ErrorText();
    Client other(NoAds(server));
    ASSERT_TRUE(PlayNow(other)) << other.GetProcess().ErrorText();
    ASSERT_TRUE(TapWhenFree(other, kMatch));
    ASSERT_TRUE(UntilTextAt(other, "Canvas/GameUI/Side/Opp/Name", "erin_e2e")) << other.GetProcess().ErrorText();
    EXPECT_TRUE(shows(other, "Canvas/GameUI/Side/Opp/AvatarFrame/Avatar"));
    EXPECT_TRUE(shows(chooser, "Canvas/GameUI/Side/Me/AvatarFrame/Avatar"));
    EXPECT_EQ(other.Quit(), 0);
    EXPECT_EQ(chooser.Quit(), 0);
}

}  // namespace
