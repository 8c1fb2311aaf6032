// The menu in process: every door opens its dialog, and nothing on it covers anything else.
// (The match buttons are MatchButtons', tested with the lobby listener; the profile, options and
// rules doors are the controller's, tested with it.)
#include <gtest/gtest.h>

#include "lobby/menu_ui.h"
#include "rules/user_data.h"
#include "tests/lobby/lobby_fixture.h"
#include "ui/scene_probe.h"

namespace {

class MenuTest : public lobbytest::LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        menu = MenuUI::Create(engine().Canvas());
        Node* canvas = engine().Canvas();
        for (auto* slot : {&menu->GoodMatchDialog, &menu->RankingDialog, &menu->FriendDialog, &menu->MatchHistoryDialog,
                           &menu->GiftDialog, &menu->PurchaseHeartDialog}) {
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
        {"Lobby/Gift", &MenuUI::GiftDialog},            {"Summary/HeartShop", &MenuUI::PurchaseHeartDialog}};
    for (const auto& [path, dialog] : doors) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(Tap("Canvas/MenuUI/" + path));
        Node* opened = menu->*dialog;
        EXPECT_TRUE(opened->ActiveInHierarchy());
        EXPECT_EQ(opened->SiblingIndex() + 1, static_cast<int>(engine().Canvas()->ChildCount()));
        opened->SetActive(false);
    }
}

TEST_F(MenuTest, TheSummaryThePlayPanelAndTheDoorsLieOnTheScreenWithoutOverlapping) {
    // Every control of the menu, the match buttons, the heart shop, sign out and the eight doors.
    std::vector<Node*> controls{menu->HeartButton, menu->SignOutButton, menu->ChineseChessButton, menu->DarkChessButton};
    for (Node* door : {menu->GoodMatchButton, menu->RankingButton, menu->FriendButton, menu->MatchHistoryButton,
                       menu->GiftButton, menu->ProfileButton, menu->OptionsButton, menu->RulesButton})
        controls.push_back(door);
    const Rect screen = SceneProbe::WindowRect(engine(), engine().Canvas());
    auto apart = [](const Rect& a, const Rect& b) {
        return a.XMax() <= b.x || b.XMax() <= a.x || a.YMax() <= b.y || b.YMax() <= a.y;
    };
    for (size_t i = 0; i < controls.size(); ++i) {
        const Rect r = SceneProbe::WindowRect(engine(), controls[i]);
        const std::string name = SceneProbe::PathOf(controls[i]);
        EXPECT_TRUE(r.x >= screen.x && r.y >= screen.y && r.XMax() <= screen.XMax() && r.YMax() <= screen.YMax())
            << name;
        for (size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_TRUE(apart(r, SceneProbe::WindowRect(engine(), controls[j])))
                << name << " overlaps " << SceneProbe::PathOf(controls[j]);
    }
}

}  // namespace
