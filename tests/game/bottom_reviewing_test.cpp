// The review bar in process: stepping, play at one move a second, the end, the board's animation
// holding a step back, the move list in each notation and the PGN on the clipboard.
#include <gtest/gtest.h>

#include "core/setting_data.h"
#include "game/bottom_reviewing.h"
#include "platform/fakes.h"
#include "platform/services.h"
#include "rules/fen.h"
#include "rules/pgn.h"
#include "rules/room_data.h"
#include "tests/kit/scene_kit.h"
#include "ui/msg_text.h"

namespace {

// Packs a move into one integer, a byte per coordinate from the lowest up: fx, fy, tx, ty. M(7, 2,
// 4, 2) gives 0x02040207. The copy test compares moves read back from the PGN with these values,
// so the byte order has to match the one the rules code uses.
int32_t M(int fx, int fy, int tx, int ty) { return fx | fy << 8 | tx << 16 | ty << 24; }

// Red: cannon to the centre, horse out, cannon takes the centre soldier with check... five plies.
const std::vector<int32_t> kMoves{M(7, 2, 4, 2), M(7, 9, 6, 7), M(7, 0, 6, 2), M(8, 9, 7, 9), M(4, 2, 4, 6)};

// Each test gets a new bar on the canvas and the five-move record loaded. The room's state is
// static, so Load in SetUp is what puts the cursor back to -1 between tests.
class ReviewTest : public kit::SceneTest {
protected:
    void SetUp() override {
        Platform::Install(&clipboard);
        MsgText::Create(engine().Canvas());
        bar = BottomReviewing::Create(engine().Canvas());
        // Stands in for the board. The lambda reads the flag on each call, so a test can start or
        // end an animation just by setting moving.
        bar->BoardIsMoving = [this] { return moving; };
        Load(kMoves, 7);
    }
    // The winner is a user id, not a colour: 7 makes Ann, and so Red, the winner, and 0 is a draw.
    // Calling it again replaces the record SetUp loaded.
    void Load(const std::vector<int32_t>& moves, int32_t winner) {
        MatchRecord r;
        r.Seat1 = {7, "Ann", "VN", 0, PieceColor::Red};
        r.Seat2 = {8, "Bo", "JP", 0, PieceColor::Blue};
        r.Moves = moves;
        r.UserWinId = winner;
        RoomData::LoadReview(r);
        engine().Frame(1.0 / 60);
    }
    // The colour passed is fixed at Red, so two strings differ only when the pieces stand
    // differently, whoever is to move.
    std::string Fen() const { return ToFen(RoomData::BoardData, PieceColor::Red); }
    // Asks both sprites, since the button swaps one for the other.
    bool Playing() const { return bar->PauseSprite->ActiveSelf() && !bar->PlaySprite->ActiveSelf(); }

    FakeClipboard clipboard;
    BottomReviewing* bar = nullptr;
    bool moving = false;
};

TEST_F(ReviewTest, NothingIsMissingFromTheBar) {
    EXPECT_EQ(BottomReviewing::Refs().Bind(*bar, bar), std::vector<std::string>{});
}

TEST_F(ReviewTest, StepsForwardAndBackWithinTheRecord) {
    const std::string start = Fen();
    // The button is not interactable at the start, so the tap itself reports false and no handler
    // moves the cursor.
    ASSERT_TRUE(Tap("Canvas/BottomReviewing/PreviousMoveButton") == false);  // nothing before the start
    EXPECT_EQ(RoomData::ReviewCursor(), -1);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Tap("Canvas/BottomReviewing/NextMoveButton"));
    // The cursor is the index of the last move played, -1 before the first. Three steps give 2,
    // which the counter shows as 2 + 1 of 5.
    EXPECT_EQ(RoomData::ReviewCursor(), 2);
    EXPECT_EQ(bar->Counter->Text(), "3/5");
    // Index 2 is Red's second move, hence "2."; one step back is index 1, Blue's reply in the
    // first pair, hence "1...".
    EXPECT_EQ(bar->CurrentMove->Text(), "2. H2+3");
    ASSERT_TRUE(Tap("Canvas/BottomReviewing/PreviousMoveButton"));
    EXPECT_EQ(bar->CurrentMove->Text(), "1... H8+7");
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(Tap("Canvas/BottomReviewing/PreviousMoveButton"));
    EXPECT_EQ(Fen(), start);
    EXPECT_FALSE(bar->PreviousMoveButton->Interactable());
}

TEST_F(ReviewTest, AStepWhileTheBoardStillAnimatesDoesNothing) {
    bar->OnNextMoveButton();
    moving = true;
    // The handlers are called directly, so the refusal has to come from them and not from a
    // disabled button. Calls made during an animation are dropped, not queued: the next one after
    // it goes from 0 to 1.
    bar->OnNextMoveButton();
    bar->OnPreviousMoveButton();
    EXPECT_EQ(RoomData::ReviewCursor(), 0);
    moving = false;
    bar->OnNextMoveButton();
    EXPECT_EQ(RoomData::ReviewCursor(), 1);
}

TEST_F(ReviewTest, PlayStepsOneMoveASecondToTheEndAndShowsTheResult) {
    ASSERT_TRUE(Tap("Canvas/BottomReviewing/PlayMoveButton"));
    EXPECT_TRUE(Playing());
    // The first move waits a full second after the tap: nothing at 0.9, move 0 by 1.1, move 1 by
    // 2.1.
    RunSeconds(0.9);
    EXPECT_EQ(RoomData::ReviewCursor(), -1);
    RunSeconds(0.2);
    EXPECT_EQ(RoomData::ReviewCursor(), 0);
    RunSeconds(1.0);
    EXPECT_EQ(RoomData::ReviewCursor(), 1);
    // A move still gliding lets a tick pass.
    moving = true;
    RunSeconds(1.0);
    EXPECT_EQ(RoomData::ReviewCursor(), 1);
    moving = false;
    // Moves 2, 3 and 4 are still to come and need three ticks; the extra tenth keeps the last one
    // clear of the boundary.
    RunSeconds(3.1);
    EXPECT_EQ(RoomData::ReviewCursor(), 4);
    EXPECT_FALSE(Playing());
    EXPECT_FALSE(bar->IsPlaying());
    // At the end the result takes the place of the current move, and the last move goes behind the
    // counter instead. Winner 7 sits on Red, so it reads "Red Wins".
    EXPECT_EQ(bar->CurrentMove->Text(), "Red Wins");
    EXPECT_EQ(bar->Counter->Text(), "5/5  ·  3. C5+4");
}

TEST_F(ReviewTest, PauseKeepsTheCursorAndPlayAtTheEndStartsOver) {
    bar->OnPlayMoveButton();
    // Two ticks fit in 2.05 seconds, which leaves the cursor at 1; the three manual steps below
    // then reach 4, the last move.
    RunSeconds(2.05);
    bar->OnPlayMoveButton();  // pause
    EXPECT_FALSE(Playing());
    RunSeconds(3);
    EXPECT_EQ(RoomData::ReviewCursor(), 1);
    for (int i = 0; i < 3; ++i) bar->OnNextMoveButton();
    // The status at the last move is the winner's user id. The rewind below depends on being at
    // the end, so the test stops here if it is not.
    ASSERT_EQ(RoomData::ReviewGetGameStatus(), 7);
    // From the end, play first puts the starting position back at once, then waits a second before
    // move 0 as usual.
    bar->OnPlayMoveButton();
    EXPECT_EQ(RoomData::ReviewCursor(), -1);
    EXPECT_EQ(Fen(), ToFen(RoomData::ReviewStart(), PieceColor::Red));
    RunSeconds(1.05);
    EXPECT_EQ(RoomData::ReviewCursor(), 0);
    bar->StopReview();
    EXPECT_FALSE(Playing());
    RunSeconds(2);
    EXPECT_EQ(RoomData::ReviewCursor(), 0);
}

TEST_F(ReviewTest, ARecordWithoutMovesPlaysNothing) {
    Load({}, 0);
    // With no moves the cursor's start is also the end, so play has nothing to step to and the
    // result shows straight away.
    bar->OnPlayMoveButton();
    EXPECT_FALSE(Playing());
    EXPECT_EQ(bar->CurrentMove->Text(), "Draw");
    EXPECT_EQ(bar->Counter->Text(), "0/0");
}

TEST_F(ReviewTest, LeavingTheScreenStopsThePlayback) {
    bar->OnPlayMoveButton();
    bar->SetActive(false);
    // Showing the bar again must not resume what hiding it stopped; two seconds would otherwise
    // have played a move.
    bar->SetActive(true);
    EXPECT_FALSE(Playing());
    RunSeconds(2);
    EXPECT_EQ(RoomData::ReviewCursor(), -1);
}

TEST_F(ReviewTest, TheMoveListFollowsTheNotationSetting) {
    struct Case {
        int32_t setting;
        std::vector<std::string> moves;
    };
    // Settings 0 and 1 count files from the mover's own right, so Red's x = 7 is file 2 and Blue's
    // x = 7 is file 8. Setting 2 writes x as a letter from a and y as it is: (7, 2) to (4, 2) is
    // h2e2.
    for (const Case& c : {Case{0, {"C2.5", "H8+7", "H2+3", "R9.8", "C5+4"}},
                          Case{1, {"炮二平五", "马８进７", "马二进三", "车９平８", "炮五进四"}},
                          Case{2, {"h2e2", "h9g7", "h0g2", "i9h9", "e2e6"}}}) {
        SettingData::MoveNotation = c.setting;
        engine().Frame(1.0 / 60);
        EXPECT_EQ(bar->MoveTexts(), c.moves);
    }
    ASSERT_TRUE(Tap("Canvas/BottomReviewing/MovesButton"));
    EXPECT_TRUE(bar->MoveList->ActiveInHierarchy());
    bar->OnNextMoveButton();
    // The loop left the setting at 2, hence coordinates. The cursor is at 0, so the first move
    // alone carries the highlight and its reply stays plain.
    EXPECT_NE(bar->MoveLines->Text().find("1.  <color=#E0B252><b>h2e2</b></color>    h9g7"), std::string::npos);
    bar->OnMoveNotationChanged(0);
    // The fifth move has no reply and stands alone in row 3. No frame runs in between, so the
    // handler rewrites the list itself.
    EXPECT_NE(bar->MoveLines->Text().find("3.  C5+4"), std::string::npos);
}

TEST_F(ReviewTest, CopyPutsTheGamesPgnOnTheClipboardAndSaysSo) {
    // The notation setting also decides how the PGN is written: its Format tag and its move text
    // both follow it.
    SettingData::MoveNotation = 1;
    ASSERT_TRUE(Tap("Canvas/BottomReviewing/CopyPgnButton"));
    ASSERT_EQ(clipboard.copies, 1);
    // Reading the text back checks the moves themselves, whatever the notation. The Blue seat
    // comes out under PGN's Black tag, and winner 7 as 1-0.
    const std::vector<PgnGame> games = ReadPgn(clipboard.text);
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(*games[0].Tag("Red"), "Ann");
    EXPECT_EQ(*games[0].Tag("Black"), "Bo");
    EXPECT_EQ(games[0].Result, "1-0");
    EXPECT_EQ(*games[0].Tag("Format"), "Chinese");
    std::vector<int32_t> read;
    for (const PgnMove& m : games[0].Moves) read.push_back(m.Move);
    EXPECT_EQ(read, kMoves);
    EXPECT_NE(clipboard.text.find("炮二平五"), std::string::npos);
    EXPECT_TRUE(MsgText::instance->ActiveSelf());
    EXPECT_EQ(MsgText::instance->text->Text(), "PGN copied to the clipboard");
    // A clipboard that refuses: said so, nothing claimed.
    clipboard.refuse = true;
    bar->OnCopyPgnButton();
    EXPECT_EQ(MsgText::instance->text->Text(), "Could not copy the PGN");
}

}  // namespace
