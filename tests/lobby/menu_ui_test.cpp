// The menu in process: every control opens its dialog, the match buttons stake a heart or say
// there is none.
#include <gtest/gtest.h>

#include "lobby/menu_ui.h"
#include "protocol/c.h"
#include "rules/user_data.h"
#include "tests/lobby/lobby_fixture.h"

namespace {

class MenuTest : public lobbytest::LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        menu = MenuUI::Create(engine().Canvas());
        Node* canvas = engine().Canvas();
        for (auto* slot : {&menu->GoodMatchDialog, &menu->RankingDialog, &menu->FriendDialog, &menu->MatchHistoryDialog,
                           &menu->GiftDialog, &menu->OptionDialog, &menu->PurchaseHeartDialog, &menu->PlayerInfoDialog}) {
            *slot = canvas->AddChild<Node>("Dialog" + std::to_string(dialogs.size()));
            (*slot)->StretchToParent();
            (*slot)->SetActive(false);
            dialogs.push_back(*slot);
        }
        UserData::Me = std::make_shared<UserData>();
        UserData::Me->Id = 9;
        UserData::Me->Heart = 3;
        menu->UpdateBasicInfo();
    }
    MenuUI* menu = nullptr;
    std::vector<Node*> dialogs;
};

TEST_F(MenuTest, NothingIsMissingFromTheMenu) { EXPECT_EQ(MenuUI::Refs().Bind(*menu, menu), std::vector<std::string>{}); }

TEST_F(MenuTest, EveryDoorOpensItsDialogInFront) {
    const std::vector<std::pair<std::string, Node* MenuUI::*>> doors{
        {"Lobby/GoodMatch", &MenuUI::GoodMatchDialog},  {"Lobby/Ranking", &MenuUI::RankingDialog},
        {"Lobby/Friend", &MenuUI::FriendDialog},        {"Lobby/MatchHistory", &MenuUI::MatchHistoryDialog},
        {"Lobby/Gift", &MenuUI::GiftDialog},            {"Lobby/Option", &MenuUI::OptionDialog},
        {"Summary/HeartShop", &MenuUI::PurchaseHeartDialog}, {"Summary/MyProfile", &MenuUI::PlayerInfoDialog}};
    for (const auto& [path, dialog] : doors) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(Tap("Canvas/MenuUI/" + path));
        Node* opened = menu->*dialog;
        EXPECT_TRUE(opened->ActiveInHierarchy());
        EXPECT_EQ(opened->SiblingIndex() + 1, static_cast<int>(engine().Canvas()->ChildCount()));
        opened->SetActive(false);
    }
}

TEST_F(MenuTest, TheProfileOpensThroughItsHookWithTheOwnId) {
    std::pair<int32_t, bool> asked{0, true};
    MenuUI::ShowPlayerInfo = [&](int32_t id, bool readOnly) { asked = {id, readOnly}; };
    ASSERT_TRUE(Tap("Canvas/MenuUI/Summary/MyProfile"));
    EXPECT_EQ(asked, (std::pair<int32_t, bool>{9, false}));
}

TEST_F(MenuTest, MatchButtonsAskForTheirVariantWhileAHeartIsLeft) {
    for (auto [path, code] : {std::pair{"Canvas/MenuUI/Play/ChineseChess", 0}, std::pair{"Canvas/MenuUI/Play/DarkChess", 1}}) {
        server->ClearSent();
        LoadingPanel::Hide();
        ASSERT_TRUE(Tap(path));
        auto match = server->LastSent(C::CategoryGame, C::FlagGameMatch);
        ASSERT_TRUE(match) << path;
        EXPECT_EQ(match->Reader().GetByte(), code);
        EXPECT_TRUE(Showing(LoadingPanel::Panel.Get()));
    }
    UserData::Me->Heart = 0;
    LoadingPanel::Hide();
    server->ClearSent();
    ASSERT_TRUE(Tap("Canvas/MenuUI/Play/DarkChess"));
    EXPECT_FALSE(server->LastSent(C::CategoryGame, C::FlagGameMatch));
    EXPECT_TRUE(Showing(MsgDialog::instance));
    EXPECT_EQ(MsgDialog::instance->content->Text(), "You don't have enough heart!\nYou can buy more or receive gift.");
}

}  // namespace
