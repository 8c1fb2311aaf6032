/*
 * Tests the live table kept in RoomData's static members: BoardData with one packed word per
 * square, MoveState and EatState growing together by one entry per applied move, and UserTurn.
 * Reset, Init and InitWithData set up a table, Move and Undo change it, and callbacks report what
 * the screen has to show. The last group covers deals withheld by the server, where covered pieces
 * carry placeholder identities until Reveal names them. IsTovik selects the covered variant and
 * has to be set before InitWithData, which relies on it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "rules/room_data.h"
#include "tests/kit/static_state.h"

namespace {

class RoomDataTest : public ::testing::Test {
protected:
    kit::StaticStateGuard statics;
    void SetUp() override {
        RoomData::BoardMoveCallback = [this](int32_t fx, int32_t fy, int32_t tx, int32_t ty, int32_t data, int32_t mate) {
            moves.emplace_back(fx, fy, tx, ty, data, mate);
        };
        RoomData::BoardLoadCallback = [this] { ++loads; };
    }

    static std::shared_ptr<UserData> Seat(int32_t id, PieceColor color, bool ready = false) {
        auto u = std::make_shared<UserData>();
        u->Id = id;
        u->Color = color;
        u->IsReady = ready;
        return u;
    }

    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t>> moves;
    int loads = 0;
};

int CountWords(const Position& p, bool covered) {
    return static_cast<int>(std::count_if(p.Cells.begin(), p.Cells.end(), [&](int32_t w) {
        return w != 0 && (GetPieceHidden(w) == 1) == covered;
    }));
}

}  // namespace

TEST_F(RoomDataTest, ResetBuildsBothStarts) {
    RoomData::Reset(true);
    EXPECT_EQ(CountWords(RoomData::BoardData, true), 30);
    EXPECT_EQ(CountWords(RoomData::BoardData, false), 2);
    EXPECT_EQ(RoomData::BoardData.At(4, 0), MakePieceData(PieceColor::Red, PieceType::General, 4, 0, false));
    EXPECT_EQ(RoomData::BoardData.At(4, 9), MakePieceData(PieceColor::Blue, PieceType::General, 4, 9, false));
    RoomData::Reset(false);
    EXPECT_EQ(CountWords(RoomData::BoardData, false), 32);
    EXPECT_EQ(RoomData::BoardData.At(7, 7), MakePieceData(PieceColor::Blue, PieceType::Cannon2, 7, 7, false));
}

TEST_F(RoomDataTest, InitDealsEachColourItsOwnIdentities) {
    int calls = 0;
    // The result has to stay in [lo, hi), and hi must be above lo or the remainder would divide by
    // zero. The first call gives lo + 7 % (hi - lo).
    RoomData::RandomSource = [&](int lo, int hi) {
        ++calls;
        return lo + (calls * 7) % (hi - lo);  // deterministic, uneven picks
    };
    RoomData::Init();
    EXPECT_EQ(calls, 30);
    EXPECT_TRUE(RoomData::IsTovik);
    EXPECT_EQ(RoomData::UserTurn, PieceColor::Red);
    std::map<std::pair<int, int>, int> types;  // (colour, type) -> count
    bool shuffled = false;
    for (int sq = 0; sq < 90; ++sq) {
        const int32_t w = RoomData::BoardData.Cells[sq];
        if (w == 0) continue;
        // Cells run row by row, so sq 64 is x = 64 % 9 = 1 and y = 64 / 9 = 7. The word repeats
        // its own square, and dealing must keep the two in step.
        EXPECT_EQ(GetPiecePosX(w), sq % 9);
        EXPECT_EQ(GetPiecePosY(w), sq / 9);
        EXPECT_EQ(GetPieceColor(w), sq / 9 <= 4 ? PieceColor::Red : PieceColor::Blue);
        EXPECT_EQ(GetPieceHidden(w), GetPieceType(w) == PieceType::General ? 0 : 1);
        shuffled = shuffled || GetPieceType(w) != DefaultBoard[sq / 9][sq % 9];
        ++types[{static_cast<int>(GetPieceColor(w)), static_cast<int>(GetPieceType(w))}];
    }
    EXPECT_TRUE(shuffled);
    // The shift binds tighter than the mask, so this reads bits 8 to 15 directly and ties down the
    // layout of the word, which the accessors would hide.
    EXPECT_EQ(RoomData::BoardData.At(4, 0) >> 8 & 0xFF, 1);
    EXPECT_EQ(RoomData::BoardData.At(4, 9) >> 8 & 0xFF, 1);
    // Shuffling within a colour may neither lose nor double an identity: each of the types 1 to 16
    // occurs once a colour, the general included.
    for (int color = 1; color <= 2; ++color) {
        for (int type = 1; type <= 16; ++type) EXPECT_EQ((types[{color, type}]), 1) << color << " " << type;
    }
    // A source that answers out of range cannot reach outside the pool.
    RoomData::RandomSource = [](int, int) { return 1000; };
    RoomData::Init();
    EXPECT_EQ(CountWords(RoomData::BoardData, true), 30);
}

TEST_F(RoomDataTest, InitStartsWithNoMovesAndNoCaptures) {
    RoomData::Reset(false);
    RoomData::Move(1, 2, 1, 9, 0, false);  // a capture recorded on the old table
    RoomData::Init();
    EXPECT_TRUE(RoomData::MoveState.empty());
    EXPECT_TRUE(RoomData::EatState.empty());
    // The first move of the new deal is taken back against its own record only.
    const Position dealt = RoomData::BoardData;
    ASSERT_TRUE(RoomData::Move(0, 3, 0, 4, 0, false));
    // Asks for two moves back with one played. A capture left over from the old table would land
    // on (0, 4) or keep EatState from emptying.
    RoomData::Undo(2);
    EXPECT_EQ(RoomData::BoardData.At(0, 3), dealt.At(0, 3) & ~kCoveredBit);
    EXPECT_EQ(RoomData::BoardData.At(0, 4), 0);
    EXPECT_TRUE(RoomData::EatState.empty());
}

TEST_F(RoomDataTest, MoveRecordsCapturesAndUncovers) {
    RoomData::IsTovik = true;
    RoomData::Reset(true);
    RoomData::EatState.clear();
    RoomData::UserTurn = PieceColor::Red;
    const int32_t cannon = RoomData::BoardData.At(1, 2);
    // Quiet move of a covered cannon: uncovered, same type and colour, 0 recorded.
    EXPECT_TRUE(RoomData::Move(1, 2, 1, 4, 0, true));
    // Built by hand from the bits: the covered bit goes, 0xFF00FFFF clears bits 16 to 23, and x =
    // 1 and y = 4 are put in from bit 16 and bit 20, together 0x410000.
    EXPECT_EQ(RoomData::BoardData.At(1, 4), (cannon & ~kCoveredBit & 0xFF00FFFF) | (1 << 16) | (4 << 20));
    EXPECT_EQ(RoomData::BoardData.At(1, 2), 0);
    EXPECT_EQ(RoomData::EatState, std::vector<int32_t>{0});
    EXPECT_EQ(RoomData::MoveState, std::vector<int32_t>{MakeMove(1, 2, 1, 4)});
    EXPECT_EQ(RoomData::UserTurn, PieceColor::Blue);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(std::get<4>(moves[0]), RoomData::BoardData.At(1, 4));
    // Capturing a covered piece records its word with the covered bit still set.
    const int32_t victim = RoomData::BoardData.At(1, 7);
    // Move applies moves without judging them: nothing stands between (1, 4) and (1, 7), so a
    // cannon could not take here by the rules.
    EXPECT_TRUE(RoomData::Move(1, 4, 1, 7, 1, true));
    EXPECT_EQ(RoomData::EatState.back(), victim);
    EXPECT_EQ(GetPieceHidden(victim), 1);
    EXPECT_EQ(std::get<5>(moves.back()), 1);
    // Without the hook flag nothing is animated.
    EXPECT_TRUE(RoomData::Move(0, 9, 0, 8, 0, false));
    EXPECT_EQ(moves.size(), 2u);
}

TEST_F(RoomDataTest, IgnoredMovesChangeNothing) {
    RoomData::Reset(false);
    RoomData::UserTurn = PieceColor::Red;
    const Position before = RoomData::BoardData;
    struct Case { int32_t fx, fy, tx, ty; };
    // Apart from the empty square (4, 4), each case leaves the board by a coordinate. Testing the
    // cell number alone would not do: (9, 0) gives 0 * 9 + 9 = 9, which is the cell of (0, 1).
    for (const Case& c : {Case{4, 4, 4, 5}, Case{9, 0, 0, 1}, Case{0, 10, 0, 1}, Case{0, 0, 15, 0}, Case{0, 0, 0, 15},
                          Case{-1, 0, 0, 1}, Case{255, 255, 0, 0}}) {
        EXPECT_FALSE(RoomData::Move(c.fx, c.fy, c.tx, c.ty, 0, true));
    }
    EXPECT_EQ(RoomData::BoardData, before);
    EXPECT_TRUE(RoomData::MoveState.empty());
    EXPECT_TRUE(RoomData::EatState.empty());
    EXPECT_EQ(RoomData::UserTurn, PieceColor::Red);
    EXPECT_TRUE(moves.empty());
}

TEST_F(RoomDataTest, UndoTakesBackCapturesAndTurns) {
    RoomData::IsTovik = true;
    RoomData::Reset(true);
    RoomData::UserTurn = PieceColor::Red;
    const Position start = RoomData::BoardData;
    const int32_t cannon = start.At(1, 2);
    RoomData::Move(1, 2, 1, 9, 0, false);  // covered cannon captures the covered horse
    RoomData::Move(0, 9, 0, 8, 0, false);
    loads = 0;
    RoomData::Undo(2);
    EXPECT_EQ(RoomData::UserTurn, PieceColor::Red);
    EXPECT_TRUE(RoomData::MoveState.empty());
    EXPECT_TRUE(RoomData::EatState.empty());
    EXPECT_EQ(loads, 1);
    // Everything is back, except that the two movers stay uncovered on their own squares.
    EXPECT_EQ(RoomData::BoardData.At(1, 2), cannon & ~kCoveredBit);
    EXPECT_EQ(RoomData::BoardData.At(0, 9), start.At(0, 9) & ~kCoveredBit);
    EXPECT_EQ(RoomData::BoardData.At(1, 9), start.At(1, 9));
    EXPECT_EQ(GetPieceHidden(RoomData::BoardData.At(1, 9)), 1);

    RoomData::Move(1, 2, 1, 9, 0, false);
    RoomData::Undo(1);
    EXPECT_EQ(RoomData::UserTurn, PieceColor::Red);  // Blue after the move, flipped back by one undo
    RoomData::Undo(0);
    EXPECT_EQ(RoomData::UserTurn, PieceColor::Red);
    // Undo(2), Undo(1) and Undo(0) each reported a load, so even an undo of nothing has the board
    // redrawn.
    EXPECT_EQ(loads, 3);
}

TEST_F(RoomDataTest, UndoOfMoreThanWasPlayedStopsAtTheStart) {
    RoomData::Reset(false);
    RoomData::UserTurn = PieceColor::Red;
    const Position start = RoomData::BoardData;
    RoomData::Move(1, 2, 4, 2, 0, false);
    // Only one move exists, so the undo ends when MoveState is empty. No cover was involved, and
    // the board equals the start exactly.
    RoomData::Undo(5);
    EXPECT_EQ(RoomData::BoardData, start);
    EXPECT_TRUE(RoomData::MoveState.empty());
    RoomData::Undo(1);  // nothing left: no turn flip
    EXPECT_EQ(RoomData::UserTurn, PieceColor::Blue);
    EXPECT_EQ(RoomData::BoardData, start);
    RoomData::Undo(-3);
    EXPECT_EQ(RoomData::BoardData, start);
}

TEST_F(RoomDataTest, InitWithDataReplaysMovesAndParity) {
    RoomData::IsRequesting = true;
    RoomData::IsReview = true;
    RoomData::IsTovik = false;
    RoomData::UserTurn = PieceColor::Blue;
    // The table is not covered, so the standard start is used and 12345 is ignored. The moves
    // switch the turn from its preset Blue to Red, to Blue and to Red again.
    RoomData::InitWithData({12345}, {MakeMove(1, 2, 4, 2), MakeMove(7, 7, 4, 7), MakeMove(4, 2, 4, 6)});
    EXPECT_EQ(RoomData::UserTurn, PieceColor::Red);  // three switches
    EXPECT_EQ(RoomData::MoveState.size(), 3u);
    EXPECT_EQ(RoomData::EatState, (std::vector<int32_t>{0, 0, MakePieceData(PieceColor::Blue, PieceType::Soldier3, 4, 6, false)}));
    EXPECT_FALSE(RoomData::IsRequesting);
    EXPECT_FALSE(RoomData::IsReview);
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(loads, 1);
}

TEST_F(RoomDataTest, InitWithDataCoveredStartIgnoresWhatIsOffTheBoard) {
    RoomData::IsTovik = true;
    RoomData::UserTurn = PieceColor::Red;
    const int32_t general = MakePieceData(PieceColor::Red, PieceType::General, 4, 0, false);
    const int32_t first = MakePieceData(PieceColor::Blue, PieceType::Horse1, 2, 2, true);
    const int32_t later = MakePieceData(PieceColor::Blue, PieceType::Horse2, 2, 2, true);
    // The closing 0 is an empty word; taken as a piece it would fall on (0, 0).
    std::vector<int32_t> start = {general, first, later, 0};
    // A coordinate has four bits in the word, so values up to 15 can arrive, beyond the 9 columns
    // and 10 rows.
    for (int x : {9, 12, 15}) start.push_back(MakePieceData(PieceColor::Red, PieceType::Chariot1, x, 0, false));
    for (int y : {10, 15}) start.push_back(MakePieceData(PieceColor::Red, PieceType::Chariot1, 0, y, false));
    // The first move starts off the board and is passed over without ending the replay. It leaves
    // no entry and no turn switch, so Red's turn becomes Blue after the one move that applies.
    RoomData::InitWithData(start, {MakeMove(9, 9, 0, 0), MakeMove(4, 0, 4, 1)});
    EXPECT_EQ(RoomData::BoardData.At(2, 2), later);
    EXPECT_EQ(RoomData::BoardData.At(0, 0), 0);
    EXPECT_EQ(RoomData::BoardData.At(4, 1), SetPosition(general, 4, 1));
    EXPECT_EQ(std::count_if(RoomData::BoardData.Cells.begin(), RoomData::BoardData.Cells.end(), [](int32_t w) { return w != 0; }), 2);
    EXPECT_EQ(RoomData::MoveState, std::vector<int32_t>{MakeMove(4, 0, 4, 1)});
    EXPECT_EQ(RoomData::UserTurn, PieceColor::Blue);
}

TEST_F(RoomDataTest, SeatsAndTheLocalUser) {
    EXPECT_EQ(RoomData::MyId(), 0);
    RoomData::User1 = Seat(7, PieceColor::Red, true);
    RoomData::User2 = Seat(9, PieceColor::Blue, false);
    // Not signed in, or signed in as a spectator.
    for (int32_t me : {0, 5}) {
        if (me) {
            UserData::Me = std::make_shared<UserData>();
            UserData::Me->Id = me;
        }
        EXPECT_EQ(RoomData::GetMyColor(), PieceColor::None);
        EXPECT_EQ(RoomData::GetMyInfo(), nullptr);
        EXPECT_FALSE(RoomData::IsPlayer(RoomData::MyId()));
        EXPECT_EQ(RoomData::GetOppInfo(), RoomData::User1);
        EXPECT_EQ(RoomData::GetCorrectBlueY(0), 0);
        EXPECT_EQ(RoomData::GetCorrectBlueY(9), 9);
    }
    UserData::Me->Id = 9;
    EXPECT_EQ(RoomData::GetMyColor(), PieceColor::Blue);
    EXPECT_EQ(RoomData::GetMyInfo(), RoomData::User2);
    EXPECT_EQ(RoomData::GetOppInfo(), RoomData::User1);
    // Blue sees the board from the other end, so row y becomes 9 - y; 3 gives 6.
    EXPECT_EQ(RoomData::GetCorrectBlueY(0), 9);
    EXPECT_EQ(RoomData::GetCorrectBlueY(9), 0);
    EXPECT_EQ(RoomData::GetCorrectBlueY(3), 6);
    UserData::Me->Id = 7;
    EXPECT_EQ(RoomData::GetCorrectBlueY(2), 2);
    // Readiness of the seat is the seat's own record, not the signed-in player's.
    EXPECT_FALSE(RoomData::IsPlaying());
    RoomData::User2->IsReady = true;
    EXPECT_TRUE(RoomData::IsPlaying());
    EXPECT_FALSE(UserData::Me->IsReady);
    RoomData::User2.reset();
    EXPECT_FALSE(RoomData::IsPlaying());
    EXPECT_TRUE(RoomData::IsPlayer(7));
    EXPECT_FALSE(RoomData::IsPlayer(9));
}

TEST_F(RoomDataTest, RulesReadTheCurrentTable) {
    RoomData::Reset(false);
    // The horse has three squares on the board to jump to, but (3, 1) is barred by the piece at
    // its leg on (2, 0).
    EXPECT_EQ(RoomData::GetPossibleMove(RoomData::BoardData.At(1, 0)),
              (std::vector<int32_t>{MakeTarget(0, 2), MakeTarget(2, 2)}));
    EXPECT_FALSE(RoomData::IsDanger(PieceColor::Red));
    const Position before = RoomData::BoardData;
    // Along the row the cannon reaches (0, 2) and x 2 to 6, six squares; along the file (1, 1), y
    // 3 to 6, and the horse on (1, 9) over the screen at y 7, six more.
    EXPECT_EQ(RoomData::GetMovablePoints(RoomData::BoardData.At(1, 2)).size(), 12u);
    EXPECT_EQ(RoomData::BoardData, before);
}

TEST_F(RoomDataTest, SwitchTurnFromAnyValue) {
    for (auto [from, to] : {std::pair{PieceColor::Red, PieceColor::Blue}, std::pair{PieceColor::Blue, PieceColor::Red},
                            std::pair{PieceColor::None, PieceColor::Red}}) {
        RoomData::UserTurn = from;
        RoomData::SwitchTurn();
        EXPECT_EQ(RoomData::UserTurn, to);
    }
}

namespace {

// A covered start as a server that withholds the deal sends it: every covered square shows its
// own start piece.
void LoadPlaceholderStart() {
    // InitWithData takes the variant and the side to move from what is set before the call, so
    // both come first.
    RoomData::IsTovik = true;
    RoomData::UserTurn = PieceColor::Red;
    std::vector<int32_t> words;
    for (int32_t w : StartPosition(true, true).Cells)
        if (w) words.push_back(w);
    RoomData::InitWithData(words, {});
}

}  // namespace

TEST_F(RoomDataTest, ARevealGivesTheTrueIdentityAndTradesPlaceholdersSoEachViewIsNamedOnce) {
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> reveals;
    RoomData::BoardRevealCallback = [&](int32_t x, int32_t y, int32_t ox, int32_t oy) { reveals.emplace_back(x, y, ox, oy); };
    LoadPlaceholderStart();
    const auto R = PieceColor::Red;
    // The piece on the chariot's square is a horse; the horse's square takes the chariot placeholder.
    ASSERT_EQ(RoomData::Reveal(MakePieceData(R, PieceType::Horse1, 0, 0, true)), RoomData::RevealResult::Applied);
    EXPECT_EQ(RoomData::BoardData.At(0, 0), MakePieceData(R, PieceType::Horse1, 0, 0, true));
    // The trade rewrites the square inside the placeholder's word. (1, 0) stays unrevealed, since
    // what it now shows is still only a placeholder.
    EXPECT_EQ(RoomData::BoardData.At(1, 0), MakePieceData(R, PieceType::Chariot1, 1, 0, true));
    EXPECT_TRUE(RoomData::IsRevealed(0, 0));
    EXPECT_FALSE(RoomData::IsRevealed(1, 0));
    // A piece whose placeholder was already its identity trades with nobody.
    ASSERT_EQ(RoomData::Reveal(MakePieceData(R, PieceType::Cannon1, 1, 2, true)), RoomData::RevealResult::Applied);
    // The second pair names the square that took the traded placeholder; -1, -1 means that no
    // other square changed.
    EXPECT_EQ(reveals, (std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>>{{0, 0, 1, 0}, {1, 2, -1, -1}}));
    // The revealed covered piece still moves as its square's piece (a chariot's straight line) and
    // arrives face up as what it is.
    RoomData::Move(0, 0, 0, 2, 0, true);
    EXPECT_EQ(RoomData::BoardData.At(0, 2), MakePieceData(R, PieceType::Horse1, 0, 2, false));
    // After a trade and a move without a capture, all 32 words must differ in colour or type; two
    // equal ones would leave one key fewer.
    std::map<std::pair<int, int>, int> named;
    for (int32_t w : RoomData::BoardData.Cells)
        if (w) ++named[{static_cast<int>(GetPieceColor(w)), static_cast<int>(GetPieceType(w))}];
    EXPECT_EQ(named.size(), 32u) << "no two words name one view";
}

TEST_F(RoomDataTest, RevealsThatDoNotFitChangeNothing) {
    const auto R = PieceColor::Red, B = PieceColor::Blue;
    using T = PieceType;
    using Res = RoomData::RevealResult;
    struct Case {
        const char* what;
        std::vector<int32_t> before;  // reveals applied first
        int32_t word;
        Res expected;
    };
    // A square must hold a covered piece of the word's colour before the identity counts; (4, 0)
    // holds the general, which lies face up. A revealed square refuses a second word even for
    // another identity, and a general is no identity for a covered piece.
    const std::vector<Case> cases = {
        {"off the board", {}, MakePieceData(R, T::Horse1, 9, 0, true), Res::NotOnBoard},
        {"an empty square", {}, MakePieceData(R, T::Horse1, 4, 4, true), Res::NoCoveredPiece},
        {"a face-up piece", {}, MakePieceData(R, T::Advisor1, 4, 0, true), Res::NoCoveredPiece},
        {"the other colour's square", {}, MakePieceData(B, T::Horse1, 0, 0, true), Res::NoCoveredPiece},
        {"the same piece twice", {MakePieceData(R, T::Horse1, 0, 0, true)}, MakePieceData(R, T::Horse2, 0, 0, true),
         Res::AlreadyRevealed},
        {"a general", {}, MakePieceData(R, T::General, 0, 0, true), Res::NotAnIdentity},
        {"no type", {}, MakePieceData(R, T::None, 0, 0, true), Res::NotAnIdentity},
        {"an identity shown elsewhere", {MakePieceData(R, T::Horse1, 0, 0, true)},
         MakePieceData(R, T::Horse1, 2, 0, true), Res::IdentityShown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadPlaceholderStart();
        // The reveals that prepare a case run before the counting callback is set, so calls counts
        // only the refused one.
        for (int32_t w : c.before) ASSERT_EQ(RoomData::Reveal(w), Res::Applied);
        const Position before = RoomData::BoardData;
        int calls = 0;
        RoomData::BoardRevealCallback = [&](int32_t, int32_t, int32_t, int32_t) { ++calls; };
        EXPECT_EQ(RoomData::Reveal(c.word), c.expected);
        EXPECT_EQ(RoomData::BoardData, before);
        EXPECT_EQ(calls, 0);
        // The callback holds calls by reference, and calls ends with this pass, so it must be gone
        // before the next pass reveals anything.
        RoomData::BoardRevealCallback = nullptr;
    }
    // A piece taken after its reveal keeps its identity to itself: nobody else may claim it.
    LoadPlaceholderStart();
    // Revealing Cannon2 on (1, 2) sends the Cannon1 placeholder to (7, 2). The capture then takes
    // Cannon2 off the board, so the refusal has to come from what was remembered, not from a
    // search of the squares.
    ASSERT_EQ(RoomData::Reveal(MakePieceData(R, T::Cannon2, 1, 2, true)), Res::Applied);
    RoomData::Move(1, 7, 1, 2, 0, false);
    EXPECT_EQ(RoomData::Reveal(MakePieceData(R, T::Cannon2, 7, 2, true)), Res::IdentityShown);
}

TEST_F(RoomDataTest, PiecesTurnedUpByMovesCountAsRevealedAndANewTableForgetsThem) {
    LoadPlaceholderStart();
    RoomData::Move(1, 2, 1, 9, 0, false);  // a covered cannon takes a covered horse
    RoomData::Move(0, 9, 0, 8, 0, false);  // a covered chariot moves
    RoomData::Move(1, 9, 1, 5, 0, false);  // the cannon, face up now, moves on
    // Revealed is kept by the square a piece started on: the cannon counts under (1, 2) and the
    // taken horse under (1, 9), while (1, 5), where the cannon stands now, says nothing.
    for (auto [x, y] : std::vector<std::pair<int, int>>{{1, 2}, {1, 9}, {0, 9}}) EXPECT_TRUE(RoomData::IsRevealed(x, y));
    EXPECT_FALSE(RoomData::IsRevealed(1, 5));
    EXPECT_FALSE(RoomData::IsRevealed(7, 2));
    EXPECT_TRUE(RoomData::MovedCovered(0));
    EXPECT_TRUE(RoomData::MovedCovered(1));
    EXPECT_FALSE(RoomData::MovedCovered(2)) << "the cannon was face up by then";
    EXPECT_FALSE(RoomData::MovedCovered(3));
    RoomData::Undo(2);
    EXPECT_TRUE(RoomData::MovedCovered(0));
    EXPECT_FALSE(RoomData::MovedCovered(1)) << "taken back with its move";
    EXPECT_TRUE(RoomData::IsRevealed(0, 9)) << "what was seen stays seen";
    // After Undo(2) the red cannon still stands face up on (1, 9), since its capture was not taken
    // back.
    EXPECT_EQ(RoomData::Reveal(MakePieceData(PieceColor::Blue, PieceType::Chariot1, 1, 9, true)),
              RoomData::RevealResult::NoCoveredPiece);
    LoadPlaceholderStart();
    EXPECT_FALSE(RoomData::IsRevealed(1, 2));
}
