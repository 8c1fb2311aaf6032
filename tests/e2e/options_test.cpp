// The options and rules dialogs as a player meets them: the language switched while the dialog
// is open changes every label at once, the choices come back after a restart, and the rules show
// the page of the chosen language and variant.
#include <gtest/gtest.h>

#include "tests/e2e/e2e_harness.h"

namespace {

std::string TextOf(e2e::Client& c, const std::string& path) { return c.SceneNode(path).value("text", ""); }

const std::string kOptions = "Canvas/MenuUI/Lobby/Options";

// Signs in as a guest on the first start (a later start signs in by itself), then opens the
// options from the menu once nothing covers it.
::testing::AssertionResult OpenOptions(e2e::Client& c, bool firstStart) {
    if (firstStart) {
        if (!c.Until("Canvas/LoginDialog/Panel/PlayNow")) return ::testing::AssertionFailure() << "no sign-in dialog";
        if (!c.Tap("Canvas/LoginDialog/Panel/PlayNow")) return ::testing::AssertionFailure() << "no play-now";
    }
    for (int i = 0; i < 100; ++i) {
        if (c.SceneNode("Canvas/LoginDialog").is_null() && c.SceneNode("Canvas/ConnectPanel").is_null() &&
            c.SceneNode("Canvas/LoadingPanel").is_null() && c.Tap(kOptions))
            return c.Until("Canvas/OptionDialog/Dialog/Close") ? ::testing::AssertionSuccess()
                                                               : ::testing::AssertionFailure() << "no options dialog";
        c.Send("wait 0.1");
    }
    return ::testing::AssertionFailure() << "the menu never came free";
}

TEST(Options, LanguageAndChoicesSwitchLiveAndSurviveARestart) {
    e2e::Server server;
    ASSERT_TRUE(server.Running());
    e2e::Client::Options o;
    o.serverUrl = server.Url();
    auto client = std::make_unique<e2e::Client>(o);
    const std::string dialog = "Canvas/OptionDialog/Dialog";
    ASSERT_TRUE(OpenOptions(*client, true)) << client->GetProcess().ErrorText();
    client->Send("wait 0.5");
    EXPECT_EQ(TextOf(*client, dialog + "/Title"), "Options");
    // Vietnamese: the dialog's labels and the menu's under it change together.
    ASSERT_TRUE(client->Tap(dialog + "/Language/1"));
    client->Send("frames 2");
    EXPECT_EQ(TextOf(*client, dialog + "/Title"), "Tùy chọn");
    EXPECT_EQ(TextOf(*client, dialog + "/PieceStyleTitle"), "Kiểu quân cờ");
    EXPECT_EQ(TextOf(*client, dialog + "/Close/Text"), "Đóng");
    EXPECT_EQ(TextOf(*client, "Canvas/MenuUI/Lobby/Rules/Text"), "Luật chơi");
    ASSERT_TRUE(client->Tap(dialog + "/PieceSkin/1"));
    ASSERT_TRUE(client->Tap(dialog + "/BoardSkin/2"));
    ASSERT_TRUE(client->Tap(dialog + "/Notation/1"));
    ASSERT_TRUE(client->Tap(dialog + "/Music"));
    ASSERT_TRUE(client->Tap(dialog + "/Close"));
    EXPECT_EQ(client->Quit(), 0);

    // The same data folder: the choices and the language are there again.
    o.dataFolder = client->DataFolder();
    auto keep = std::move(client);
    e2e::Client again(o);
    ASSERT_TRUE(OpenOptions(again, false)) << again.GetProcess().ErrorText();
    EXPECT_EQ(TextOf(again, kOptions + "/Text"), "Tùy chọn");
    auto on = [&](const std::string& path) { return again.SceneNode(path).value("on", false); };
    EXPECT_TRUE(on(dialog + "/Language/1"));
    EXPECT_FALSE(on(dialog + "/Language/0"));
    EXPECT_TRUE(on(dialog + "/PieceSkin/1"));
    EXPECT_TRUE(on(dialog + "/BoardSkin/2"));
    EXPECT_TRUE(on(dialog + "/Notation/1"));
    EXPECT_FALSE(on(dialog + "/Music"));
    EXPECT_TRUE(on(dialog + "/Sound"));
    EXPECT_EQ(again.Quit(), 0);
}

TEST(Options, RulesShowThePageOfTheChosenLanguageAndVariant) {
    e2e::Server server;
    e2e::Client client(server.Url());
    ASSERT_TRUE(OpenOptions(client, true)) << client.GetProcess().ErrorText();
    client.Send("wait 0.5");
    ASSERT_TRUE(client.Tap("Canvas/OptionDialog/Dialog/Language/4"));
    ASSERT_TRUE(client.Tap("Canvas/OptionDialog/Dialog/Links/Rules"));
    const std::string content = "Canvas/RuleDialog/Panel/Scroll/Content/";
    ASSERT_TRUE(client.Until(content + "Xiangqi_tw"));
    EXPECT_EQ(TextOf(client, content + "Xiangqi_tw/P0"), "棋盤");
    EXPECT_TRUE(client.SceneNode(content + "Xiangqi_en").is_null());  // hidden pages are not in the scene
    ASSERT_TRUE(client.Tap("Canvas/RuleDialog/Panel/Tabs/Jieqi"));
    ASSERT_TRUE(client.Until(content + "Jieqi_tw"));
    EXPECT_EQ(TextOf(client, content + "Jieqi_tw/P0"), "暗棋");
    EXPECT_TRUE(client.SceneNode(content + "Xiangqi_tw").is_null());
    EXPECT_EQ(client.Quit(), 0);
}

}  // namespace
