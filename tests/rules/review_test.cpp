/*
 * Exercises the replay of finished matches: a stored record is built as JSON text, parsed, loaded
 * into the static RoomData by InitReview, and then stepped, sought or reset. ReviewCursor is the
 * index of the last move shown, -1 before the first, and the game's result is held back until the
 * last move is on the board. The load callback reports a whole new board and the move callback one
 * animated step, so the fixture's two counters show which way a call took. Two further tests check
 * the parsing of avatar ids and of the server's judgement answers.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "rules/review/match_judgement_json.h"
#include "rules/review/match_record_json.h"
#include "rules/room_data.h"
#include "tests/kit/static_state.h"

namespace {

using Json = nlohmann::json;

// Wraps a game in the outer record. inner.dump() makes data a string holding JSON, so it has to be
// parsed a second time. winner is a seat's id: 7 for seat 1, 9 for seat 2, or 0 for a draw.
std::string Record(int type, const Json& inner, int winner = 7) {
    Json outer = {{"userId1", 7},      {"user1Name", "Ann"}, {"locale1", "vn"}, {"avatar1", "123456789012"},
                  {"userId2", 9},      {"user2Name", "Bo"},  {"locale2", "us"}, {"avatar2", "-3"},
                  {"type", type},      {"userWinId", winner}, {"data", inner.dump()}};
    return outer.dump();
}

Json Inner(std::vector<int32_t> moves, std::vector<int32_t> start = {}) {
    return {{"user1Color", 1}, {"user2Color", 2}, {"startBoardPos", start}, {"moveStates", moves}};
}

class ReviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        RoomData::BoardLoadCallback = [this] { ++loads; };
        RoomData::BoardMoveCallback = [this](int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { ++animated; };
    }
    // RoomData is static, so the callbacks set in SetUp keep this beyond a single call and must
    // not run once the fixture is gone. As a member, the guard is constructed before SetUp and
    // destroyed after the test body.
    kit::StaticStateGuard statics;
    int loads = 0;
    int animated = 0;
};

}  // namespace

TEST_F(ReviewTest, LoadsSeatsAndStandardStart) {
    RoomData::UserTurn = PieceColor::Blue;
    RoomData::ViewerCount = 4;
    ASSERT_TRUE(RoomData::InitReview(Record(0, Inner({MakeMove(1, 2, 4, 2)}, {12345}))));
    EXPECT_TRUE(RoomData::IsReview);
    EXPECT_FALSE(RoomData::IsTovik);
    EXPECT_EQ(RoomData::BoardData, StartPosition(false, false));  // startBoardPos ignored for type 0
    ASSERT_TRUE(RoomData::User1 && RoomData::User2);
    EXPECT_EQ(RoomData::User1->Id, 7);
    EXPECT_EQ(RoomData::User1->Name, "Ann");
    EXPECT_EQ(RoomData::User1->Locale, "vn");
    EXPECT_EQ(RoomData::User1->Avatar, 123456789012);
    EXPECT_EQ(RoomData::User1->Color, PieceColor::Red);
    EXPECT_EQ(RoomData::User2->Avatar, -3);
    EXPECT_EQ(RoomData::User2->Color, PieceColor::Blue);
    EXPECT_FALSE(RoomData::User1->IsReady);
    EXPECT_EQ(RoomData::UserTurn, PieceColor::Blue);
    EXPECT_EQ(RoomData::ViewerCount, 4);
    EXPECT_EQ(loads, 1);
    // One move is in the record and none is shown, so the result stays -1; showing that move turns
    // it into the winner's id.
    EXPECT_EQ(RoomData::ReviewGetGameStatus(), -1);
    RoomData::ReviewNextMove();
    EXPECT_EQ(animated, 1);
    EXPECT_EQ(RoomData::ReviewGetGameStatus(), 7);
}

TEST_F(ReviewTest, SteppingOverACoveredPieceForwardAndBack) {
    const Position covered = StartPosition(true, true);
    std::vector<int32_t> start;
    for (int32_t w : covered.Cells) {
        if (w) start.push_back(w);
    }
    // A covered cannon takes the covered horse over the screen on (1, 7), a covered chariot steps,
    // and the general, face up from the start, moves.
    const std::vector<int32_t> moves = {MakeMove(1, 2, 1, 9), MakeMove(0, 9, 0, 8), MakeMove(4, 0, 4, 1)};
    ASSERT_TRUE(RoomData::InitReview(Record(1, Inner(moves, start), 0)));
    EXPECT_TRUE(RoomData::IsTovik);
    EXPECT_EQ(RoomData::BoardData, covered);
    for (int i = 0; i < 3; ++i) {
        RoomData::ReviewNextMove();
        EXPECT_EQ(RoomData::ReviewCursor(), i);
        EXPECT_EQ(RoomData::MoveState.size(), static_cast<size_t>(i + 1));
    }
    EXPECT_EQ(RoomData::ReviewGetGameStatus(), 0);  // a draw
    RoomData::ReviewNextMove();                      // at the end: nothing
    EXPECT_EQ(RoomData::MoveState.size(), 3u);
    for (int i = 0; i < 3; ++i) RoomData::ReviewPreviousMove();
    EXPECT_EQ(RoomData::ReviewCursor(), -1);
    EXPECT_EQ(RoomData::ReviewGetGameStatus(), -1);
    // The cannon moved once: back on its square, face up; the captured horse is back face down.
    EXPECT_EQ(RoomData::BoardData.At(1, 2), covered.At(1, 2) & ~kCoveredBit);
    EXPECT_EQ(RoomData::BoardData.At(1, 9), covered.At(1, 9));
    RoomData::ReviewPreviousMove();  // before the first: nothing
    EXPECT_EQ(RoomData::ReviewCursor(), -1);

    for (int i = 0; i < 3; ++i) RoomData::ReviewNextMove();
    RoomData::ReviewReset();
    EXPECT_EQ(RoomData::ReviewCursor(), -1);
    EXPECT_TRUE(RoomData::MoveState.empty());
    EXPECT_TRUE(RoomData::EatState.empty());
    EXPECT_EQ(RoomData::ReviewGetGameStatus(), -1);
    // The start position again: every piece on its square, the two pieces that were covered when
    // they moved now face up.
    Position expected = covered;
    for (auto [x, y] : {std::pair{1, 2}, std::pair{0, 9}}) expected.Set(x, y, covered.At(x, y) & ~kCoveredBit);
    EXPECT_EQ(RoomData::BoardData, expected);
}

TEST_F(ReviewTest, EmptyMoveListGivesTheResultAtOnce) {
    ASSERT_TRUE(RoomData::InitReview(Record(0, Inner({}), 9)));
    // With no moves the end is reached as soon as the record is loaded, so the winner's id is
    // there without a step.
    EXPECT_EQ(RoomData::ReviewGetGameStatus(), 9);
    const Position before = RoomData::BoardData;
    RoomData::ReviewNextMove();
    RoomData::ReviewPreviousMove();
    EXPECT_EQ(RoomData::BoardData, before);
    EXPECT_EQ(animated, 0);
}

TEST_F(ReviewTest, ToleratesLooseFieldsAndCutsUnplayableMoves) {
    // Quoted numbers count as numbers, so "2" is Blue and "65543" is a move. The last entry starts
    // from an occupied square but is lost all the same, because the list is cut at the first move
    // that cannot be played rather than having that move skipped.
    Json inner = {{"user1Color", "2"}, {"moveStates", {MakeMove(1, 2, 4, 2), "65543", 1.5, "x", nullptr,
                                                        MakeMove(4, 4, 4, 5), MakeMove(0, 0, 0, 1)}}};
    Json outer = {{"userId1", "7"}, {"user1Name", 5}, {"type", "0"}, {"data", inner.dump()}};
    const auto record = ParseMatchRecord(outer.dump());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Seat1.Id, 7);
    EXPECT_EQ(record->Seat1.Name, "5");
    EXPECT_EQ(record->Seat1.Color, PieceColor::Blue);
    EXPECT_EQ(record->Seat2.Id, 0);
    EXPECT_EQ(record->Seat2.Color, PieceColor::None);
    EXPECT_TRUE(record->Seat2.Name.empty());
    // "65543" is bytes 07 00 01 00: from (7, 0) to (1, 0), which applies (records are not judged);
    // non-numbers are dropped; (4, 4) is empty, so the list ends there.
    EXPECT_EQ(record->Moves, (std::vector<int32_t>{MakeMove(1, 2, 4, 2), 65543}));

    // Not a record at all: the table stays as it was.
    RoomData::Reset(false);
    // One move is played first so that the table differs from a fresh one; a bad record that
    // cleared it would be noticed.
    RoomData::Move(1, 2, 4, 2, 0, false);
    const Position before = RoomData::BoardData;
    // Some of these fail in the outer text: no JSON, an array, no data, an empty string. In the
    // others data itself is at fault: a number, broken JSON, or an array where an object is
    // needed.
    for (const std::string& bad :
         {std::string("not json"), std::string("[1,2]"), std::string("{}"), Json{{"data", 5}}.dump(),
          Json{{"data", "{broken"}}.dump(), Json{{"data", "[1]"}}.dump(), std::string("")}) {
        EXPECT_FALSE(RoomData::InitReview(bad)) << bad;
        EXPECT_FALSE(RoomData::IsReview);
        EXPECT_EQ(RoomData::BoardData, before);
        EXPECT_EQ(RoomData::MoveState.size(), 1u);
    }
    // Wrong shapes inside a valid record read as empty.
    Json odd = {{"moveStates", "1,2,3"}, {"startBoardPos", {{"a", 1}}}, {"user1Color", {1}}};
    ASSERT_TRUE(RoomData::InitReview(Json{{"type", 1}, {"data", odd.dump()}}.dump()));
    EXPECT_EQ(RoomData::ReviewMoveCount(), 0);
    // Type 1 makes the board a covered one even with no piece on it, so the empty position
    // expected here needs the flag set.
    Position empty;
    empty.IsTovik = true;
    EXPECT_EQ(RoomData::BoardData, empty);
}

TEST_F(ReviewTest, CoveredStartWithBadWords) {
    // The first and last words share (4, 0), and the other two lie off the board at x = 9 and y =
    // 12. One piece is left, from the later word of the shared square.
    std::vector<int32_t> start = {MakePieceData(PieceColor::Red, PieceType::General, 4, 0, false),
                                  MakePieceData(PieceColor::Red, PieceType::Chariot1, 9, 0, true),
                                  MakePieceData(PieceColor::Red, PieceType::Chariot1, 0, 12, true),
                                  MakePieceData(PieceColor::Blue, PieceType::Horse1, 4, 0, true)};
    ASSERT_TRUE(RoomData::InitReview(Record(1, Inner({MakeMove(4, 0, 4, 1)}, start))));
    EXPECT_EQ(RoomData::BoardData.At(4, 0), start[3]);  // the later word on a shared square
    EXPECT_EQ(std::count_if(RoomData::BoardData.Cells.begin(), RoomData::BoardData.Cells.end(), [](int32_t w) { return w != 0; }), 1);
    RoomData::ReviewNextMove();
    EXPECT_EQ(RoomData::BoardData.At(4, 1), SetPosition(start[3], 4, 1) & ~kCoveredBit);
}

// Quoted avatar ids read as every other 64-bit number of the client: all white space around them
// trimmed, one sign, nothing else.
TEST(MatchRecordJson, AvatarsReadAsTheCommonNumberParse) {
    struct Case { const char* text; int64_t avatar; };
    // 9223372036854775808 is one more than the largest signed 64-bit value and reads as 0, not as
    // that largest value. A second sign, or a space between digits, spoils the whole text in the
    // same way.
    const Case cases[] = {
        {"123456789012", 123456789012}, {"\n123\r\n", 123},  {"\v-5\f", -5},
        {" +7\t", 7},                   {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", 0},     {"1.0", 0},          {"", 0},
        {"+-3", 0},                     {"12 3", 0},         {"abc", 0},
    };
    for (const Case& c : cases) {
        Json outer = {{"avatar1", c.text}, {"avatar2", 99}, {"data", Inner({}).dump()}};
        const auto record = ParseMatchRecord(outer.dump());
        ASSERT_TRUE(record) << c.text;
        EXPECT_EQ(record->Seat1.Avatar, c.avatar) << '"' << c.text << '"';
        EXPECT_EQ(record->Seat2.Avatar, 99);
    }
}

TEST_F(ReviewTest, ASeekShowsThePositionAfterThatMoveAtOnceFromAnywhereInTheRecord) {
    const std::vector<int32_t> moves = {MakeMove(7, 2, 4, 2), MakeMove(7, 9, 6, 7), MakeMove(7, 0, 6, 2),
                                        MakeMove(8, 9, 7, 9), MakeMove(4, 2, 4, 6)};
    ASSERT_TRUE(RoomData::InitReview(Record(0, Inner(moves))));
    // What stepping forward from the start shows after each move, with the turn it leaves.
    std::vector<Position> after;
    std::vector<PieceColor> turns;
    for (size_t i = 0; i < moves.size(); ++i) {
        RoomData::ReviewNextMove();
        after.push_back(RoomData::BoardData);
        turns.push_back(RoomData::UserTurn);
    }
    const int animatedBefore = animated;
    // The cursor stands on the last move, 4, so this goes back, forward, to before the first move,
    // and to the same place twice running.
    for (int32_t target : {2, 0, 4, -1, 3, 3, 1}) {
        const int loadsBefore = loads;
        RoomData::ReviewSeek(target);
        EXPECT_EQ(RoomData::ReviewCursor(), target);
        // Both lists hold one entry per shown move, EatState with 0 for a quiet one, so cursor 2
        // means three entries and -1 means none.
        EXPECT_EQ(RoomData::MoveState.size(), static_cast<size_t>(target + 1));
        EXPECT_EQ(RoomData::EatState.size(), static_cast<size_t>(target + 1));
        EXPECT_EQ(RoomData::BoardData, target < 0 ? StartPosition(false, false) : after[static_cast<size_t>(target)])
            << target;
        if (target >= 0) {
            EXPECT_EQ(RoomData::UserTurn, turns[static_cast<size_t>(target)]);
        }
        // One load per seek, however many moves lie between, and also when the target is already
        // shown.
        EXPECT_EQ(loads, loadsBefore + 1);
    }
    EXPECT_EQ(animated, animatedBefore);  // no glide
    RoomData::ReviewSeek(99);             // clamped to the record
    EXPECT_EQ(RoomData::ReviewCursor(), 4);
    RoomData::ReviewSeek(-7);
    EXPECT_EQ(RoomData::ReviewCursor(), -1);
    RoomData::ReviewNextMove();  // stepping goes on from there
    EXPECT_EQ(RoomData::BoardData, after[0]);
}

TEST_F(ReviewTest, ASeekInACoveredRecordKnowsWhichMovesShowedAPiece) {
    const Position covered = StartPosition(true, true);
    std::vector<int32_t> start;
    for (int32_t w : covered.Cells)
        if (w) start.push_back(w);
    // The cannon shows itself, the horse it takes too, and the cannon moves on face up.
    const std::vector<int32_t> moves = {MakeMove(1, 2, 1, 9), MakeMove(0, 9, 0, 8), MakeMove(1, 9, 1, 8)};
    ASSERT_TRUE(RoomData::InitReview(Record(1, Inner(moves, start), 0)));
    for (int i = 0; i < 3; ++i) RoomData::ReviewNextMove();
    const std::vector<bool> stepped{RoomData::MovedCovered(0), RoomData::MovedCovered(1), RoomData::MovedCovered(2)};
    EXPECT_EQ(stepped, (std::vector<bool>{true, true, false}));
    // Seeking back wipes what has been revealed, as if the record had just been loaded; the seek
    // forward has to work it out again from the moves.
    RoomData::ReviewSeek(-1);
    EXPECT_FALSE(RoomData::MovedCovered(0));
    EXPECT_FALSE(RoomData::IsRevealed(1, 2));
    RoomData::ReviewSeek(2);
    EXPECT_EQ((std::vector<bool>{RoomData::MovedCovered(0), RoomData::MovedCovered(1), RoomData::MovedCovered(2)}),
              stepped);
    EXPECT_TRUE(RoomData::IsRevealed(1, 2));
}

// The server's judgement answers: the work's progress, the whole judgement, and what is no answer.
TEST(MatchJudgementJson, ReadsProgressAndJudgementAndRefusesTheRest) {
    const auto progress = ParseMatchJudgement(R"({"id":5,"done":false,"analysed":9,"total":4})");
    ASSERT_TRUE(progress);
    EXPECT_FALSE(progress->Done);
    EXPECT_EQ(progress->Analysed, 4);  // never past the total
    EXPECT_EQ(progress->Total, 4);

    // This answer has no analysed count, so with done true it is set to the total, 2. The first
    // loss equals the drop, 14 - (-880) = 894; a negative loss such as -3 is raised to 0.
    const auto done = ParseMatchJudgement(
        R"({"id":5,"done":true,"total":2,"moves":[{"before":14,"after":-880,"loss":894,"best":33685767,"mark":2},)"
        R"({"before":-880,"after":-870,"loss":-3,"best":0,"mark":7}]})");
    ASSERT_TRUE(done);
    ASSERT_EQ(done->Moves.size(), 2u);
    EXPECT_EQ(done->Moves[0].Mark, JudgedMark::Blunder);
    EXPECT_EQ(done->Moves[0].Best, 33685767);
    EXPECT_EQ(done->Moves[0].After, -880);
    EXPECT_EQ(done->Moves[1].Mark, JudgedMark::None);  // a mark it does not know
    EXPECT_EQ(done->Moves[1].Loss, 0);
    EXPECT_EQ(done->Analysed, 2);

    // done has to be a boolean, and a finished answer needs a moves array of objects; without them
    // there is no judgement at all, not an empty one.
    for (const char* text : {"", "not json", "[]", R"({"id":5})", R"({"id":5,"done":true})",
                             R"({"id":5,"done":true,"moves":[1]})", R"({"done":"yes"})"})
        EXPECT_FALSE(ParseMatchJudgement(text)) << text;
}
