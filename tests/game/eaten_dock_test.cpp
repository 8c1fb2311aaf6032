#include <gtest/gtest.h>

#include "tests/game/board_fixture.h"

namespace {

class EatenDockTest : public BoardFixture {};

TEST_F(EatenDockTest, IconsShareALookWithACountAndFillInAroundTheMiddle) {
    EatenDock* dock = board->MyEatenDock;
    // The first soldier adds an icon without a visible count; the second shows "2".
    dock->Add(board->GetPiece(PieceColor::Blue, PieceType::Soldier1));
    ASSERT_EQ(dock->list.size(), 1u);
    EXPECT_EQ(dock->list[0], dock->EatenPieceModel);
    EXPECT_FALSE(dock->list[0]->Text->Parent()->ActiveSelf());
    dock->Add(board->GetPiece(PieceColor::Blue, PieceType::Soldier4));
    EXPECT_EQ(dock->list.size(), 1u);
    EXPECT_EQ(dock->list[0]->Text->Text(), "2");
    EXPECT_TRUE(dock->list[0]->Text->Parent()->ActiveSelf());
    // Four more kinds: positions 0, -0.7, +0.7, -1.4, +1.4 and the row's centre alternating.
    const PieceType kinds[] = {PieceType::Horse1, PieceType::Cannon2, PieceType::Chariot1, PieceType::Advisor2};
    const float xs[] = {-0.7f, 0.7f, -1.4f, 1.4f};
    const float centre[] = {0.35f, 0, 0.35f, 0};
    for (int i = 0; i < 4; ++i) {
        dock->Add(board->GetPiece(PieceColor::Blue, kinds[i]));
        ASSERT_EQ(dock->list.size(), static_cast<size_t>(i + 2));
        EXPECT_NEAR(dock->list.back()->LocalPosition().x, xs[i], 1e-5);
        EXPECT_FLOAT_EQ(dock->_pos.x, centre[i]);
        EXPECT_EQ(dock->list.back()->Text->Text(), "1");
        EXPECT_FALSE(dock->list.back()->Text->Parent()->ActiveSelf()) << "a copy starts without a count";
    }
    EXPECT_EQ(dock->list[0]->LocalPosition().x, 0);
    // The dock slides toward its centre every frame.
    Frames(120);
    EXPECT_NEAR(dock->LocalPosition().x, 0, 1e-3);
    dock->ResetState();
    Frames(1);
    EXPECT_TRUE(dock->list.empty());
    EXPECT_FALSE(dock->EatenPieceModel->ActiveSelf());
    size_t icons = 0;
    for (size_t i = 0; i < dock->ChildCount(); ++i) icons += dynamic_cast<EatenPiece*>(dock->Child(i)) != nullptr;
    EXPECT_EQ(icons, 1u) << "only the template is left";
}

TEST_F(EatenDockTest, APieceTakenFaceDownShowsItsFace) {
    Piece* p = board->GetPiece(PieceColor::Red, PieceType::Chariot1);
    p->SetHidden(true);
    board->OpponentEatenDock->Add(p);
    EXPECT_FALSE(p->IsHidden());
    EXPECT_EQ(board->OpponentEatenDock->list[0]->IconSprite->ArtName(), p->Sprite[1]);
}

TEST_F(EatenDockTest, ALoadRebuildsBothDocksFromTheCaptures) {
    Seat(PieceColor::Blue);
    // Red's cannon takes the Blue horse, Blue's chariot takes the cannon: for the Blue player
    // the cannon sits in the bottom dock, the horse at the top.
    RoomData::UserTurn = PieceColor::Red;
    RoomData::InitWithData({}, {MakeMove(1, 2, 1, 9), MakeMove(0, 9, 1, 9)});
    Piece* cannon = board->GetPiece(PieceColor::Red, PieceType::Cannon1);
    Piece* horse = board->GetPiece(PieceColor::Blue, PieceType::Horse1);
    EXPECT_EQ(board->MyEatenDock->CountOf(cannon->CurrentArt()), 1);
    EXPECT_EQ(board->OpponentEatenDock->CountOf(horse->CurrentArt()), 1);
    EXPECT_FALSE(cannon->ActiveSelf());
    EXPECT_FALSE(horse->ActiveSelf());
}

}  // namespace
