/*
 * Drives a Board over a fake server and compares the piece views, markers, docks and sent turns
 * with the model. Tests commonly seat the players first, then lay out a position with Start or
 * Load, because orientation, dock choice and the right to select all depend on who is viewing.
 * Taps go through the scene to the board, which shows markers and sends a turn; RoomData::Move
 * plays the server's answer, and frames must then run before the piece lands. RoomData, UserData
 * and SettingData are static state that the fixture and the tests write directly, so the order of
 * these steps matters.
 */
#include <gtest/gtest.h>

#include <functional>

#include "game/board_skin.h"
#include "game/board_skin_art.h"
#include "tests/game/board_fixture.h"

namespace {

using T = PieceType;
constexpr PieceColor R = PieceColor::Red, B = PieceColor::Blue;

// Builds one piece word. The square is part of the word, and Load reads it back to choose the
// cell, so W(R, T::Chariot1, 4, 3) both names the view and puts it on (4, 3).
int32_t W(PieceColor c, PieceType t, int x, int y, bool hidden = false) { return MakePieceData(c, t, x, y, hidden); }

class BoardTest : public BoardFixture {};

TEST_F(BoardTest, ThirtyTwoViewsNamedByColourAndTypeAndEveryReferenceBound) {
    ASSERT_EQ(board->Pieces.size(), 32u);
    for (const char* path : {"RedGeneral", "BlueCannon2", "RedSoldier5", "BlueAdvisor1", "RedChariot2"})
        EXPECT_NE(board->Find<Piece>(path), nullptr) << path;
    EXPECT_EQ(engine().World()->Find("Board/BlueCannon2"), board->GetPiece(B, T::Cannon2));
    EXPECT_EQ(board->RedGeneral, board->GetPiece(R, T::General));
    EXPECT_EQ(board->BlueGeneral, board->GetPiece(B, T::General));
    const std::vector<std::string> none;
    // Bind answers with a list of strings, which has to be empty for the board, the marker and
    // dock templates and each piece.
    EXPECT_EQ(Board::Refs().Bind(*board, board), none);
    // The templates are checked themselves because the markers shown in play are copies of them.
    for (MovablePoint* m : {board->MovablePointRedModel, board->MovablePointBlueModel})
        EXPECT_EQ(MovablePoint::Refs().Bind(*m, m), none);
    for (EatenDock* d : {board->MyEatenDock, board->OpponentEatenDock}) {
        EXPECT_EQ(EatenDock::Refs().Bind(*d, d), none);
        EXPECT_EQ(EatenPiece::Refs().Bind(*d->EatenPieceModel, d->EatenPieceModel), none);
    }
    for (Piece* p : board->Pieces) {
        EXPECT_EQ(Piece::Refs().Bind(*p, p), none) << p->Name();
        // Later tests index this array by look, with Sprite[1] to Sprite[3] as faces, so each view
        // needs the full set.
        EXPECT_EQ(p->Sprite.size(), static_cast<size_t>(BoardArt::SpriteCount));
        EXPECT_FALSE(p->ActiveSelf()) << "Init hides every view";
    }
    EXPECT_EQ(board->RedHidden.size(), BoardArt::BackStyles.size());
    EXPECT_NE(board->MyEatenDock->EatenPieceModel, nullptr);
    EXPECT_FALSE(board->MyEatenDock->EatenPieceModel->ActiveSelf());
}

// The model has rows 0 to 9 with Red's general on row 0. A Blue viewer sees row y at 9 - y, so
// that general is drawn on row 9; a spectator gets Red's view.
TEST_F(BoardTest, LoadPutsEveryViewOnItsPointAndTheBlueSideSeesRowsMirrored) {
    struct Case {
        PieceColor viewer;
        int redGeneralRow, blueGeneralRow;  // display rows
    } cases[] = {{R, 0, 9}, {B, 9, 0}, {PieceColor::None, 0, 9}};
    for (const Case& c : cases) {
        Seat(c.viewer);
        Start();
        const float oy = board->originPos.y;
        EXPECT_FLOAT_EQ(board->RedGeneral->LocalPosition().y, oy + c.redGeneralRow * Board::SPACE);
        EXPECT_FLOAT_EQ(board->BlueGeneral->LocalPosition().y, oy + c.blueGeneralRow * Board::SPACE);
        // Columns are never mirrored.
        EXPECT_FLOAT_EQ(board->GetPiece(R, T::Chariot1)->LocalPosition().x, board->originPos.x);
        // Adds one for each active view, so 32 means that the standard start left none hidden.
        int shown = 0;
        for (Piece* p : board->Pieces) shown += p->ActiveSelf();
        EXPECT_EQ(shown, 32);
        // BoardData is indexed by model square, so these two cells hold the same views for all
        // three viewers although the drawn rows differ.
        EXPECT_EQ(At(4, 0), board->RedGeneral);
        EXPECT_EQ(At(1, 2), board->GetPiece(R, T::Cannon1));
    }
}

// Each refusal leaves the earlier selection and its markers as they were and sends nothing.
TEST_F(BoardTest, SelectionRefusalsChangeNothing) {
    // Each case starts from a valid selection and then breaks one condition with spoil. The second
    // tap would otherwise pick another piece, except in the opponent case, where the tapped piece
    // is itself the reason to refuse.
    struct Case {
        const char* name;
        std::function<void()> spoil;
        bool tapOpponent;
    } cases[] = {
        {"game over", [&] { board->OnMove(0, 5, 0, 6, 0, 1); }, false},  // a mate flag, no view moved
        {"request pending", [] { RoomData::IsRequesting = true; }, false},
        {"opponent piece", [] {}, true},
        {"not my turn", [] { RoomData::UserTurn = B; }, false},
        {"spectator", [] { UserData::Me->Id = 9; }, false},
        {"seat empty", [] { RoomData::User2.reset(); }, false},
        {"first seat not ready", [] { RoomData::User1->IsReady = false; }, false},
        {"second seat not ready", [] { RoomData::User2->IsReady = false; }, false},
    };
    // The cases share one board, so Seat and Start must undo what the last spoil left, such as the
    // mate flag or the pending request; if they did not, the horse could not be selected in the
    // next round.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seat(R);
        Start();
        Piece* horse = board->GetPiece(R, T::Horse1);
        ASSERT_TRUE(Tap("World/Board/RedHorse1"));
        // The horse on (1, 0) reaches (0, 2) and (2, 2). The jump to (3, 1) is blocked by Red's
        // own piece on (2, 0). Marker names give column, then row.
        const std::vector<std::string> before{"MovablePoint0-2", "MovablePoint2-2"};
        ASSERT_EQ(Markers(), before);
        ASSERT_EQ(board->SelectingPiece, horse);
        c.spoil();
        // The tap itself still succeeds, because the piece receives it; the refusal happens in the
        // board's handler and shows in the unchanged state below.
        EXPECT_TRUE(Tap(c.tapOpponent ? "World/Board/BlueCannon1" : "World/Board/RedCannon1"));
        EXPECT_EQ(board->SelectingPiece, horse);
        EXPECT_EQ(Markers(), before);
        EXPECT_TRUE(board->SelectionFlash->ActiveSelf());
        EXPECT_TRUE(Turns().empty());
    }
}

TEST_F(BoardTest, TargetsThatExposeTheGeneralAreShownAsCantMoveAndTakeNoTap) {
    Seat(R);
    // The two generals on column 4 with a Red chariot between them: leaving the column is refused.
    Load({W(R, T::General, 4, 0), W(R, T::Chariot1, 4, 3), W(B, T::General, 4, 9), W(B, T::Horse1, 2, 3)}, R);
    // Along row 3 the chariot reaches column 2, where the horse stops it, and columns 3 and 5 to
    // 8: six squares that would leave the generals facing. On column 4 it reaches rows 1, 2 and 4
    // to 9, eight squares that are allowed, the last being the capture of the general.
    ASSERT_TRUE(engine().Tap(At(4, 3)));
    const std::vector<std::string> expected{
        "CantMove2-3", "CantMove3-3", "CantMove5-3", "CantMove6-3", "CantMove7-3", "CantMove8-3",
        "MovablePoint4-1", "MovablePoint4-2", "MovablePoint4-4", "MovablePoint4-5", "MovablePoint4-6",
        "MovablePoint4-7", "MovablePoint4-8", "MovablePoint4-9"};
    EXPECT_EQ(Markers(), expected);
    Node* cant = board->Find("CantMove2-3");  // on the Blue horse: a capture that is not allowed
    ASSERT_NE(cant, nullptr);
    EXPECT_FALSE(cant->TakesTaps());
    // Unlike a refused piece, which takes the tap and ignores it, a CantMove marker is no tap
    // target at all, so Tap reports false.
    EXPECT_FALSE(engine().Tap(cant));
    // A capture gets a ring, an empty point a dot.
    auto* capture = board->Find<MovablePoint>("MovablePoint4-9");
    auto* quiet = board->Find<MovablePoint>("MovablePoint4-5");
    ASSERT_TRUE(capture && quiet);
    EXPECT_TRUE(capture->Ring->ActiveSelf());
    EXPECT_FALSE(capture->Dot->ActiveSelf());
    EXPECT_TRUE(quiet->Dot->ActiveSelf());
    EXPECT_TRUE(Turns().empty());
}

TEST_F(BoardTest, PickingATargetSendsModelSquaresAndWaitsForTheServer) {
    // Red's cannon jumps the cannon on (1, 7) to take the horse on (1, 9). In the Blue case one
    // Red move is replayed first so that Blue is to move, and its cannon jumps (7, 2) to take the
    // horse on (7, 0).
    struct Case {
        PieceColor mine;
        std::vector<int32_t> moves;
        int fromX, fromY, toX, toY;
    } cases[] = {{R, {}, 1, 2, 1, 9}, {B, {MakeMove(1, 2, 4, 2)}, 7, 7, 7, 0}};
    for (const Case& c : cases) {
        // Turns from the previous case would otherwise spoil the count of one below.
        server.ClearSent();
        Seat(c.mine);
        Start(c.moves);
        Piece* cannon = At(c.fromX, c.fromY);
        const Vec2 before = cannon->LocalPosition();
        ASSERT_TRUE(Tap(PathOf(cannon)));
        auto* marker = board->Find<MovablePoint>("MovablePoint" + std::to_string(c.toX) + "-" + std::to_string(c.toY));
        ASSERT_NE(marker, nullptr);
        // The name carries the model row and y the display row. For Blue's target the name ends in
        // 7-0 while y is 9, so the board has to mirror the row back before it sends the turn.
        EXPECT_EQ(marker->y, RoomData::GetCorrectBlueY(c.toY)) << "markers keep the display row";
        ASSERT_TRUE(Tap(PathOf(marker)));
        ASSERT_EQ(Turns().size(), 1u);
        EXPECT_EQ(Turns()[0], (std::array<int, 4>{c.fromX, c.fromY, c.toX, c.toY}));
        EXPECT_TRUE(Markers().empty());
        EXPECT_FALSE(board->SelectionFlash->ActiveSelf());
        // Half a second passes without an answer from the server; the piece must stay put and
        // remain selected.
        Frames(30);
        EXPECT_EQ(cannon->LocalPosition(), before) << "nothing moves before the server's turn";
        EXPECT_EQ(board->SelectingPiece, cannon);
    }
}

TEST_F(BoardTest, TheOpponentsMoveLandingWhileAPieceIsSelectedKeepsItsMarkersWorking) {
    Seat(R);
    Start({MakeMove(1, 2, 4, 2)});
    // Blue's reply glides in; Red is to move and picks a piece before it lands.
    RoomData::Move(1, 9, 2, 7, 0, true);
    // The model has already applied Blue's move and passed the turn, so Red may select while the
    // view is still gliding.
    Piece* horse = At(1, 0);
    ASSERT_TRUE(Tap(PathOf(horse)));
    Frames(60);
    ASSERT_FALSE(board->IsMoving);
    EXPECT_EQ(board->SelectingPiece, horse);
    ASSERT_TRUE(Tap("World/Board/MovablePoint2-2"));
    EXPECT_EQ(Turns(), (std::vector<std::array<int, 4>>{{1, 0, 2, 2}}));

    // The piece picked is the one the landing move takes: its selection and markers go with it.
    Start({MakeMove(1, 2, 4, 2)});
    RoomData::Move(7, 7, 7, 0, 0, true);  // the cannon over the cannon onto the horse
    // The target cell keeps its old piece until the cannon lands, so the doomed horse can still be
    // picked and gets markers.
    ASSERT_TRUE(Tap(PathOf(At(7, 0))));
    ASSERT_FALSE(Markers().empty());
    Frames(60);
    EXPECT_EQ(board->SelectingPiece, nullptr);
    EXPECT_TRUE(Markers().empty());
    EXPECT_FALSE(board->SelectionFlash->ActiveSelf());
}

TEST_F(BoardTest, AMarkerTapWithoutASelectionSendsNothing) {
    Seat(R);
    Start();
    // The template is given a real square, (4, 4), so that the missing selection is the one thing
    // left to stop the send.
    board->MovablePointRedModel->x = 4;
    board->MovablePointRedModel->y = 4;
    board->OnSelectMovablePoint(board->MovablePointRedModel);
    EXPECT_TRUE(Turns().empty());
}

TEST_F(BoardTest, EachCopiedMarkerSendsItsOwnTarget) {
    Seat(R);
    Start();
    ASSERT_TRUE(engine().Tap(board->GetPiece(R, T::Cannon1)));
    // The cannon on (1, 2) has one square to the left, five to the right, one below, four above
    // and the capture on (1, 9), which makes twelve.
    ASSERT_EQ(Markers().size(), 12u);
    EXPECT_EQ(board->MovablePointsRed.size(), 12u);
    // Every marker is a copy of the template; tap each in turn through the engine().
    for (int x : {0, 6}) {
        // Sending a turn takes the markers away, so the cannon is picked again for each target.
        ASSERT_TRUE(Tap("World/Board/RedCannon1"));
        auto* m = board->Find<MovablePoint>("MovablePoint" + std::to_string(x) + "-2");
        ASSERT_NE(m, nullptr);
        EXPECT_NE(m, board->MovablePointRedModel);
        ASSERT_TRUE(Tap(PathOf(m)));
        // The two targets differ in x alone; a copy that still answered with the template's or a
        // neighbour's square would fail here.
        EXPECT_EQ(Turns().back(), (std::array<int, 4>{1, 2, x, 2}));
    }
    // A second selection reuses the pool.
    EXPECT_EQ(board->MovablePointsRed.size(), 12u);
    EXPECT_FALSE(board->MovablePointRedModel->ActiveSelf());
}

TEST_F(BoardTest, AClickOnACaptureHitsTheMarkerBeforeThePieceUnderIt) {
    Seat(R);
    Start();
    ASSERT_TRUE(engine().Tap(board->GetPiece(R, T::Cannon1)));
    Frames(2);
    // Blue's horse and the capture marker share (1, 9). If the horse won the hit test, the click
    // would count as a tap on an opponent's piece and be refused, and the capture could not be
    // played.
    Node* hit = engine().HitTest(ScreenOf(1, 9));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->Name(), "MovablePoint1-9");
    // Where no marker stands, the piece takes the click.
    EXPECT_EQ(engine().HitTest(ScreenOf(7, 2)), board->GetPiece(R, T::Cannon2));
    engine().TouchDown(0, ScreenOf(1, 9));
    engine().TouchUp(0);
    ASSERT_EQ(Turns().size(), 1u);
    EXPECT_EQ(Turns()[0], (std::array<int, 4>{1, 2, 1, 9}));
}

// The bottom dock belongs to the viewer's own captures. A spectator has no side and is treated
// like Red, so Red's captures go to the bottom and Blue's to the top.
TEST_F(BoardTest, DockChoiceForSeatedPlayersAndSpectators) {
    struct Case {
        PieceColor viewer, capturer;
        bool bottom;
    } cases[] = {{R, R, true}, {R, B, false}, {B, B, true}, {B, R, false},
                 {PieceColor::None, R, true}, {PieceColor::None, B, false}};
    for (const Case& c : cases) {
        Seat(c.viewer);
        EXPECT_EQ(board->DockOf(c.capturer), c.bottom ? board->MyEatenDock : board->OpponentEatenDock)
            << static_cast<int>(c.viewer) << " " << static_cast<int>(c.capturer);
    }
}

TEST_F(BoardTest, AServerMoveGlidesInFixedStepsAndACaptureLandsInTheCapturersDock) {
    Seat(PieceColor::None);  // a spectator: Red's captures go to the bottom dock
    Start();
    Piece* cannon = board->GetPiece(R, T::Cannon1);
    Piece* horse = board->GetPiece(B, T::Horse1);
    RoomData::Move(1, 2, 1, 9, 0, true);
    // IsMoving speaks for the whole board, WillMoving for one piece; several pieces can glide at
    // once.
    EXPECT_TRUE(board->IsMoving);
    EXPECT_TRUE(cannon->WillMoving);
    EXPECT_EQ(cannon->SortingOrder(), Board::MovingOrder);
    EXPECT_EQ(At(1, 2), nullptr);
    EXPECT_EQ(At(1, 9), horse) << "the target cell fills only on arrival";
    EXPECT_TRUE(board->MoveSignalBigRed->ActiveSelf());
    EXPECT_EQ(board->MoveSignalBigRed->LocalPosition(), board->PointOf(1, 9));
    EXPECT_EQ(board->MoveSignalSmallRed->LocalPosition(), board->PointOf(1, 2));
    engine().Frame(Engine::FixedDeltaTime);
    const float firstStep = cannon->LocalPosition().y - board->PointOf(1, 2).y;
    // The cannon has 7 rows to go and covers 8 x 0.02 = 0.16 of what remains, so the first step is
    // 1.12 times SPACE.
    EXPECT_NEAR(firstStep, 7 * Board::SPACE * 8 * 0.02f, 1e-4) << "a fraction dt x 8 of what remains";
    // Each step leaves 84% of the gap, so gliding alone would never quite arrive; the piece has to
    // snap to its point for the exact comparison below to hold. The limit of 200 keeps a glide
    // that never ends from hanging the test.
    for (int i = 0; i < 200 && cannon->WillMoving; ++i) engine().Frame(Engine::FixedDeltaTime);
    EXPECT_FALSE(board->IsMoving);
    EXPECT_EQ(cannon->LocalPosition(), board->PointOf(1, 9));
    EXPECT_EQ(At(1, 9), cannon);
    EXPECT_EQ(cannon->SortingOrder(), Board::NormalOrder);
    EXPECT_FALSE(horse->ActiveSelf());
    EXPECT_EQ(board->MyEatenDock->list.size(), 1u);
    EXPECT_EQ(board->MyEatenDock->CountOf(horse->CurrentArt()), 1);
    EXPECT_TRUE(board->OpponentEatenDock->list.empty());
}

TEST_F(BoardTest, ACoveredPieceShowsItsFaceOnArrivalNotBefore) {
    Seat(R);
    Load({W(R, T::General, 4, 0), W(B, T::General, 4, 9), W(R, T::Chariot2, 0, 3, true)}, R, true);
    Piece* p = At(0, 3);
    ASSERT_TRUE(p->IsHidden());
    const std::string back = p->CurrentArt();
    EXPECT_EQ(back, board->RedHidden[0]);
    RoomData::Move(0, 3, 0, 4, 0, true);
    engine().Frame(Engine::FixedDeltaTime);
    EXPECT_TRUE(p->IsHidden());
    EXPECT_EQ(p->CurrentArt(), back);
    Frames(60);
    EXPECT_FALSE(p->IsHidden());
    // Piece style n shows Sprite[n + 1], as the styles test checks for 1 and 2, so Sprite[1] is
    // the face of style 0.
    EXPECT_EQ(p->CurrentArt(), p->Sprite[1]);
}

TEST_F(BoardTest, AMoveArrivingWhileTheLastStillGlidesTakesThePieceThatWasHeadingThere) {
    Seat(R);
    Start();
    Piece* redCannon = board->GetPiece(R, T::Cannon1);
    Piece* blueChariot = board->GetPiece(B, T::Chariot1);
    Piece* blueHorse = board->GetPiece(B, T::Horse1);
    RoomData::Move(1, 2, 1, 9, 0, true);  // the cannon takes the horse...
    engine().Frame(Engine::FixedDeltaTime);
    // The cell (1, 9) still holds the horse when this move starts, because the cannon has not
    // landed. The board has to settle the first capture as well as the second, or the horse would
    // never reach a dock.
    RoomData::Move(0, 9, 1, 9, 0, true);  // ...and is taken back before it got there
    Frames(120);
    EXPECT_EQ(At(1, 9), blueChariot);
    EXPECT_FALSE(redCannon->ActiveSelf());
    EXPECT_FALSE(blueHorse->ActiveSelf());
    EXPECT_TRUE(blueChariot->ActiveSelf());
    // One capture in each dock: the horse counts for Red although its capturer was itself taken,
    // and the cannon counts for Blue.
    EXPECT_EQ(board->MyEatenDock->CountOf(blueHorse->CurrentArt()), 1);
    EXPECT_EQ(board->OpponentEatenDock->CountOf(redCannon->CurrentArt()), 1);
}

TEST_F(BoardTest, IndependentMovesGlideAtOnceAndEachCompletesOnce) {
    Seat(R);
    Start();
    struct Probe : BoardEvents {
        int completed = 0;
        void OnMoveCompleted() override { ++completed; }
    } probe;
    // The board keeps a plain pointer to this local probe, so it is cleared again before the test
    // returns and the probe dies.
    board->GameScreen = &probe;
    RoomData::Move(1, 0, 2, 2, 0, true);
    engine().Frame(Engine::FixedDeltaTime);
    RoomData::Move(7, 9, 6, 7, 0, true);
    EXPECT_TRUE(board->GetPiece(R, T::Horse1)->WillMoving);
    EXPECT_TRUE(board->GetPiece(B, T::Horse2)->WillMoving);
    Frames(120);
    // The moves share no square, so the second must not cut the first short. Two means one call
    // for each landing, neither merged nor repeated.
    EXPECT_EQ(probe.completed, 2);
    EXPECT_EQ(At(2, 2), board->GetPiece(R, T::Horse1));
    EXPECT_EQ(At(6, 7), board->GetPiece(B, T::Horse2));
    board->GameScreen = nullptr;
}

TEST_F(BoardTest, CheckBlinksTheGeneralOfTheSideThatDidNotMoveAndAMateEndsTheGame) {
    Seat(R);
    struct Probe : BoardEvents {
        int checkmates = 0;
        void OnCheckmate() override { ++checkmates; }
    } probe;
    board->GameScreen = &probe;
    // Red's general stands on column 3 so that the generals do not face each other. The chariot
    // moves from (0, 8) to (0, 9) and attacks along the empty row 9.
    Load({W(R, T::General, 3, 0), W(R, T::Chariot1, 0, 8), W(B, T::General, 4, 9)}, R);
    // The 1 in place of the usual 0 is what ends the game. On the board Blue's general could still
    // step to (4, 8), so the mate is taken from the server's flag and not worked out from the
    // position.
    RoomData::Move(0, 8, 0, 9, 1, true);
    Frames(60);
    EXPECT_TRUE(board->BlueGeneral->IsChecked());
    EXPECT_FALSE(board->RedGeneral->IsChecked());
    EXPECT_EQ(probe.checkmates, 1);
    ASSERT_NE(MsgText::instance, nullptr);
    EXPECT_EQ(MsgText::instance->text->Text(), "Check");
    // A mate clears both ready flags, which also closes selection, since a seat that is not ready
    // refuses it.
    EXPECT_FALSE(RoomData::User1->IsReady);
    EXPECT_FALSE(RoomData::User2->IsReady);
    EXPECT_TRUE(board->IsCheckmate());
    // The blink: 20 fixed steps a half-cycle, from white toward the red tint.
    const int before = board->BlueGeneral->ColorIndex();
    // Twenty steps are one whole half-cycle, so the index rises by exactly one whatever phase the
    // blink had reached during the frames above.
    for (int i = 0; i < 20; ++i) engine().Frame(Engine::FixedDeltaTime);
    EXPECT_EQ(board->BlueGeneral->ColorIndex(), before + 1);
    // Stopping may fall in the middle of a fade, so it has to put the tint back to white itself.
    board->BlueGeneral->StopCheckEffect();
    EXPECT_EQ(board->BlueGeneral->Tint(), Color::White());
    board->GameScreen = nullptr;
}

TEST_F(BoardTest, AReloadPutsTheLastMoveMarkersOnTheLastRemainingMove) {
    Seat(R);
    Start({MakeMove(1, 2, 4, 2), MakeMove(7, 9, 6, 7)});
    EXPECT_TRUE(board->MoveSignalBigBlue->ActiveSelf());
    EXPECT_EQ(board->MoveSignalBigBlue->LocalPosition(), board->PointOf(6, 7));
    // Drops Blue's horse move, which leaves Red's cannon move as the last. The big marker goes to
    // its target (4, 2), the small one to its origin (1, 2), and Blue's markers must disappear.
    RoomData::Undo(1);
    EXPECT_FALSE(board->MoveSignalBigBlue->ActiveSelf());
    EXPECT_TRUE(board->MoveSignalBigRed->ActiveSelf());
    EXPECT_EQ(board->MoveSignalBigRed->LocalPosition(), board->PointOf(4, 2));
    EXPECT_EQ(board->MoveSignalSmallRed->LocalPosition(), board->PointOf(1, 2));
    EXPECT_EQ(At(7, 9), board->GetPiece(B, T::Horse2));
}

TEST_F(BoardTest, StylesAndSkinsFollowTheSettings) {
    Seat(R);
    SettingData::PieceStyle = 2;
    Load({W(R, T::General, 4, 0), W(B, T::General, 4, 9), W(R, T::Soldier1, 0, 3, true)}, R, true);
    EXPECT_EQ(board->RedGeneral->CurrentArt(), board->RedGeneral->Sprite[3]);
    EXPECT_EQ(At(0, 3)->CurrentArt(), board->RedHidden[1]) << "style 2 shows the second back";
    SettingData::PieceStyle = 1;
    // The setting is stored first and the board told afterwards, so both agree on the style
    // whichever of them the pieces read.
    board->OnPieceStyleChanged(1);
    EXPECT_EQ(board->RedGeneral->CurrentArt(), board->RedGeneral->Sprite[2]);
    EXPECT_EQ(At(0, 3)->CurrentArt(), board->RedHidden[0]) << "styles 0 and 1 share the first back";
    // Stored values beyond the art fall back instead of reading past it.
    SettingData::PieceStyle = 40;
    board->OnPieceStyleChanged(40);
    // Style 40 has no back of its own, so the first one is shown.
    EXPECT_EQ(At(0, 3)->CurrentArt(), board->RedHidden[0]);
    board->OnBoardSkinChanged(1);
    EXPECT_EQ(board->ShownSkin(), 1);
    // Skin 1 exists and is kept; 99 does not, and falls back to skin 0.
    board->OnBoardSkinChanged(99);
    EXPECT_EQ(board->ShownSkin(), 0);
}

TEST_F(BoardTest, ArtNamesDescribeTheirLook) {
    // Names are built by one function and read by the other, so these checks fail if the two ever
    // disagree about the format.
    const BoardArt::PieceLook general = BoardArt::LookOf(BoardArt::FaceArtName(1, R, PieceKind::General));
    EXPECT_TRUE(general.valid);
    EXPECT_STREQ(general.text, "帥");
    EXPECT_STREQ(BoardArt::LookOf(BoardArt::FaceArtName(1, B, PieceKind::Soldier)).text, "卒");
    EXPECT_STREQ(BoardArt::LookOf(BoardArt::FaceArtName(3, B, PieceKind::Horse)).text, "H");
    EXPECT_TRUE(BoardArt::LookOf(BoardArt::BackArtName(1, B)).back);
    // Each name breaks one rule: empty, too short, a style, colour, kind or back that does not
    // exist, and a part too many at the end.
    for (const char* bad : {"", "pieces", "pieces/9/red/General", "pieces/1/green/General", "pieces/1/red/Queen",
                            "pieces/hidden/7/red", "pieces/1/red/General/x"})
        EXPECT_FALSE(BoardArt::LookOf(bad).valid) << bad;
}

}  // namespace

TEST_F(BoardTest, ARevealPutsTheTrueViewOnTheSquareAndTheMoveGlidesDocksAndChecksWithIt) {
    Seat(B);
    // A withheld covered start: every covered square shows its own start piece.
    std::vector<int32_t> words;
    // Gathers the words of the occupied squares; a zero cell is empty. Passing them to
    // InitWithData gives this covered layout, where Start passes an empty list for the standard
    // one.
    for (int32_t w : StartPosition(true, true).Cells)
        if (w) words.push_back(w);
    RoomData::IsTovik = true;
    RoomData::UserTurn = R;
    RoomData::InitWithData(words, {});
    Piece* chariotView = board->GetPiece(R, T::Chariot1);
    Piece* cannonView = board->GetPiece(R, T::Cannon1);
    ASSERT_EQ(At(0, 3), board->GetPiece(R, T::Soldier1));
    ASSERT_EQ(At(1, 2), cannonView);
    // The blue player has picked the covered piece on (1, 7) while Red's reveal comes in.
    RoomData::UserTurn = B;
    // The turn is lent to Blue for this call because a selection out of turn is refused, then
    // handed back to Red, whose move is about to arrive.
    board->OnSelectPiece(At(1, 7));
    RoomData::UserTurn = R;
    Piece* selected = board->SelectingPiece;
    ASSERT_NE(selected, nullptr);

    // Red's covered piece on the cannon square is a chariot; it takes Blue's covered piece on
    // (1, 7), which is Blue's Chariot2 (the server decides the move; the model only applies it).
    RoomData::Reveal(W(R, T::Chariot1, 1, 2, true));
    RoomData::Reveal(W(B, T::Chariot2, 1, 7, true));
    EXPECT_EQ(At(1, 2), chariotView) << "the true view takes the square";
    // The two views swap squares: Chariot1 comes from (0, 0) to (1, 2) and Cannon1 goes the other
    // way. Both stay covered, since the reveal changes identity and not the side shown.
    EXPECT_EQ(At(0, 0), cannonView) << "the placeholder it stood for trades places";
    EXPECT_EQ(cannonView->LocalPosition(), board->PointOf(0, 0));
    EXPECT_EQ(chariotView->LocalPosition(), board->PointOf(1, 2));
    EXPECT_TRUE(cannonView->IsHidden());
    EXPECT_TRUE(chariotView->IsHidden());
    EXPECT_EQ(At(1, 7), board->GetPiece(B, T::Chariot2));
    // The reveal on (1, 7) replaced the view that was picked, so SelectingPiece has to move on to
    // Chariot2; holding the old view would select a piece on another square.
    EXPECT_EQ(board->SelectingPiece, At(1, 7)) << "the selection stays on its square";
    EXPECT_EQ(GetPiecePosX(board->SelectingPiece->Data), 1);
    EXPECT_EQ(GetPiecePosY(board->SelectingPiece->Data), 7);
    // Word, cell and view must agree for each piece still shown, including those displaced by the
    // two swaps.
    for (Piece* p : board->Pieces) {
        const int32_t x = GetPiecePosX(p->Data), y = GetPiecePosY(p->Data);
        if (p->ActiveSelf()) {
            EXPECT_EQ(At(x, y), p) << "every view stands where its word says";
        }
    }

    RoomData::Move(1, 2, 1, 7, 0, true);
    EXPECT_TRUE(chariotView->WillMoving);
    Frames(120);
    EXPECT_EQ(At(1, 7), chariotView);
    EXPECT_FALSE(chariotView->IsHidden());
    EXPECT_EQ(chariotView->CurrentArt(), chariotView->Sprite[1]) << "arrives face up as what it is";
    Piece* taken = board->GetPiece(B, T::Chariot2);
    EXPECT_FALSE(taken->ActiveSelf());
    // Counted under the face and not the back it wore when taken. The viewer is Blue, so Red's
    // capture lies in the opponent's dock.
    EXPECT_EQ(board->OpponentEatenDock->CountOf(taken->Sprite[1]), 1) << "the dock shows the true piece";
    // The check test runs on the true position: a chariot on (1, 7) does not attack the general.
    EXPECT_FALSE(RoomData::IsDanger(B));
}

TEST_F(BoardTest, TheBetterMoveRunsFromItsOriginToARingOnItsTargetInTheBoardsOrientation) {
    Seat(PieceColor::Blue);  // Black's side at the bottom: rows mirrored
    // One byte for each coordinate, lowest first: from column 7, row 2 to column 6, row 2.
    const int32_t move = 7 | 2 << 8 | 6 << 16 | 2 << 24;  // a Red cannon one file across
    board->ShowBetterMove(move);
    Node* hint = board->Find("BetterMove");
    ASSERT_TRUE(hint && hint->ActiveSelf());
    // PointOf already mirrors rows for the Blue viewer, so comparing with it checks the
    // orientation of the hint too.
    const Vec2 from = board->PointOf(7, 2), to = board->PointOf(6, 2);
    EXPECT_EQ(hint->Find("From")->LocalPosition(), from);
    EXPECT_EQ(hint->Find("To")->LocalPosition(), to);
    // The line lies between the two, short of the ring.
    Node* line = hint->Find("Line");
    // The move runs along one row, so the line's width is its length and comparing x is enough.
    EXPECT_GT(line->SizeDelta().x, 0);
    EXPECT_LT(line->SizeDelta().x, std::abs(to.x - from.x));
    EXPECT_LT(std::min(from.x, to.x), line->LocalPosition().x);
    EXPECT_LT(line->LocalPosition().x, std::max(from.x, to.x));
    // Zero stands for no hint; unpacked it would run from (0, 0) to (0, 0), which is no move.
    board->ShowBetterMove(0);
    EXPECT_FALSE(hint->ActiveSelf());
}
