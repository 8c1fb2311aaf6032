// The menu in process: every door opens its dialog, and nothing on it covers anything else.
// (The match buttons are MatchButtons', tested with the lobby listener; the profile, options and
// rules doors are the controller's, tested with it.)
#include <gtest/gtest.h>

#include "lobby/menu_ui.h"
#include "rules/user_data.h"
#include "tests/lobby/lobby_fixture.h"
#include "tests/kit/layout_check.h"
#include "ui/scene_probe.h"
#include "ui/ui_kit.h"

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
    // Every control of the menu, the match buttons, the heart shop, sign out and the eight doors,
    // on phones of two densities, a taller phone and a landscape desktop window.
    std::vector<Node*> controls{menu->HeartButton, menu->SignOutButton, menu->ChineseChessButton, menu->DarkChessButton};
    for (Node* door : {menu->GoodMatchButton, menu->RankingButton, menu->FriendButton, menu->MatchHistoryButton,
                       menu->GiftButton, menu->ProfileButton, menu->OptionsButton, menu->RulesButton})
        controls.push_back(door);
    for (auto [w, h] : {std::pair{750, 1334}, {450, 800}, {1080, 1920}, {720, 1600}, {1000, 1000}, {1280, 720}, {1280, 800},
                        {1920, 1080}, {2560, 1440}}) {
        engine().SetScreenSize(w, h);
        engine().Frame(1.0 / 60);
        EXPECT_TRUE(kit::InsideAndApart(engine(), controls));
        // A door's caption and its seal share the tile without covering each other: the seal over
        // the caption in portrait, at its left in a landscape door's wide row, on its middle line.
        for (Button* door : {menu->GoodMatchButton, menu->FriendButton}) {
            const Rect seal = SceneProbe::WindowRect(engine(), door->Find<Node>("Seal"));
            const Rect caption = SceneProbe::WindowRect(engine(), Ui::ButtonLabel(door));
            const Rect tile = SceneProbe::WindowRect(engine(), door);
            if (engine().Landscape()) {
                EXPECT_LE(seal.XMax(), caption.x + 0.5f) << SceneProbe::PathOf(door) << " at " << w << " x " << h;
                EXPECT_NEAR(seal.Center().y, tile.Center().y, 1) << SceneProbe::PathOf(door) << " at " << w << " x " << h;
            } else {
                EXPECT_LE(seal.YMax(), caption.y + 0.5f) << SceneProbe::PathOf(door) << " at " << w << " x " << h;
            }
            EXPECT_TRUE(kit::InsideAndApart(engine(), {door->Find<Node>("Seal"), Ui::ButtonLabel(door)}, door));
        }
    }
}

}  // namespace
