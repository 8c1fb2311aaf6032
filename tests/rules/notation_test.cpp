#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "rules/fen.h"
#include "rules/move_gen.h"
#include "rules/notation.h"

namespace {

FenPosition Fen(const std::string& text) {
    std::string error;
    const std::optional<FenPosition> f = ParseFen(text, &error);
    EXPECT_TRUE(f.has_value()) << text << ": " << error;
    return f.value_or(FenPosition{});
}

// The string must hold a file a to i and a rank 0 to 9, twice, since nothing here checks it.
// "h2e2" becomes MakeMove(7, 2, 4, 2).
int32_t Iccs(const std::string& s) { return MakeMove(s[0] - 'a', s[1] - '0', s[2] - 'a', s[3] - '0'); }

// Two of a kind on one file, for both sides.
const char* const kTwoCannonsRed = "5k3/9/9/9/4C4/9/9/4C4/9/3K5 w";
// Front means nearer the enemy, so for Black it is the lower rank: the front horse is on c5, the
// rear one on c7.
const char* const kTwoHorsesBlack = "3k5/9/2n6/9/2n6/9/9/9/9/4K4 b";
// Three, four and five soldiers on one file.
const char* const kThreeSoldiersRed = "3k5/9/2P6/2P6/2P6/9/9/9/9/4K4 w";
const char* const kThreeSoldiersBlack = "3k5/9/9/9/9/4p4/4p4/4p4/9/5K3 b";
// With four on a file the WXF marks run ++, +, -, -- from front to rear, here e8, e7, e6, e5. The
// outer two drop the piece letter: e8e9 is "+++1", where ++ picks the soldier and +1 is the step.
const char* const kFourSoldiersRed = "3k5/4P4/4P4/4P4/4P4/9/9/9/9/5K3 w";
// The third of five, on e7, keeps its letter and file, as in "P5.6"; the other four are marked as
// above.
const char* const kFiveSoldiersRed = "3kP4/4P4/4P4/4P4/4P4/9/9/9/9/5K3 w";
// Tandem soldiers on two files.
const char* const kTwoFilesRed = "3k5/9/2P6/2P3P2/2P3P2/9/9/9/9/4K4 w";
const char* const kTwoFilesBlack = "4k4/9/9/9/9/2p3p2/2p3p2/9/9/3K5 b";
// Advisors and elephants sharing a file: no mark in standard xiangqi.
const char* const kAdvisorsOneFile = "3k5/9/9/9/9/9/9/3A5/9/3A1K3 w";
// From c0 an elephant can only go forward, and from c4, at the river, only back, so plus or minus
// tells the two apart without a mark.
const char* const kElephantsOneFile = "3k5/9/9/9/9/2B6/9/9/9/2B1K4 w";
// The covered variant: revealed advisors free of the palace, and face-down pieces.
const char* const kFreeAdvisors = "3k5/9/9/9/9/1A7/9/1A7/9/4K4 w dark";
// The star marks a face-down piece and the letter after it what it really is. a3 is a Red
// soldier's starting square, so this chariot first steps as a soldier.
const char* const kCoveredChariotRed = "3k5/9/9/9/9/9/*R8/9/9/4K4 w";
const char* const kCoveredHorseBlack = "4k4/9/9/8*n/9/9/9/9/9/3K5 b";
const char* const kChariotsBack = "4k4/9/9/9/8R/9/r8/9/9/3K5 w";

struct Row {
    const char* Fen;
    const char* Iccs;
    const char* Wxf;
    const char* Chinese;
};

// Files count from the mover's own right: with x = 0 on file a, Red's number is 9 - x and Black's
// x + 1. So h2e2 (x 7 to 4) is C2.5 for Red, and h7e7 is C8.5 for Black. Forward and back,
// chariot, cannon, soldier and general give the number of ranks, but horse, elephant and advisor
// give the file reached, as in H2+3. Chinese text has Chinese numerals for Red and full-width
// digits for Black.
const Row kRows[] = {
    // Red from the start.
    {"startpos", "h2e2", "C2.5", "炮二平五"},
    {"startpos", "h0g2", "H2+3", "马二进三"},
    {"startpos", "b0c2", "H8+7", "马八进七"},
    {"startpos", "i0i1", "R1+1", "车一进一"},
    {"startpos", "g0e2", "E3+5", "相三进五"},
    {"startpos", "f0e1", "A4+5", "仕四进五"},
    {"startpos", "e0e1", "K5+1", "帅五进一"},
    {"startpos", "c3c4", "P7+1", "兵七进一"},
    {"startpos", "b2b9", "C8+7", "炮八进七"},
    // Black from the start.
    {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR b", "h7e7", "C8.5", "炮８平５"},
    {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR b", "h9g7", "H8+7", "马８进７"},
    {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR b", "b9c7", "H2+3", "马２进３"},
    {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR b", "c6c5", "P3+1", "卒３进１"},
    {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR b", "i9i8", "R9+1", "车９进１"},
    {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR b", "b7b0", "C2+7", "炮２进７"},
    {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR b", "d9e8", "A4+5", "士４进５"},
    {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR b", "g9e7", "E7+5", "象７进５"},
    // Going back.
    {kChariotsBack, "i5i2", "R1-3", "车一退三"},
    {"4k4/9/9/9/8R/9/r8/9/9/3K5 b", "a3a8", "R1-5", "车１退５"},
    // Two on a file.
    {kTwoCannonsRed, "e5a5", "C+.9", "前炮平九"},
    {kTwoCannonsRed, "e5e8", "C++3", "前炮进三"},
    {kTwoCannonsRed, "e2e1", "C--1", "后炮退一"},
    {kTwoCannonsRed, "e2e4", "C-+2", "后炮进二"},
    {kTwoHorsesBlack, "c5d3", "H++4", "前马进４"},
    {kTwoHorsesBlack, "c5a6", "H+-1", "前马退１"},
    {kTwoHorsesBlack, "c7b9", "H--2", "后马退２"},
    {kTwoHorsesBlack, "c7d5", "H-+4", "后马进４"},
    // Three on a file: the middle one keeps its file in WXF.
    {kThreeSoldiersRed, "c7d7", "P+.6", "前兵平六"},
    {kThreeSoldiersRed, "c7c8", "P++1", "前兵进一"},
    {kThreeSoldiersRed, "c6b6", "P7.8", "中兵平八"},
    {kThreeSoldiersRed, "c5d5", "P-.6", "后兵平六"},
    {kThreeSoldiersBlack, "e2e1", "P++1", "前卒进１"},
    {kThreeSoldiersBlack, "e3d3", "P5.4", "中卒平４"},
    {kThreeSoldiersBlack, "e4f4", "P-.6", "后卒平６"},
    // Four and five.
    {kFourSoldiersRed, "e8e9", "+++1", "一兵进一"},
    {kFourSoldiersRed, "e7d7", "P+.6", "二兵平六"},
    {kFourSoldiersRed, "e6f6", "P-.4", "三兵平四"},
    {kFourSoldiersRed, "e5d5", "--.6", "四兵平六"},
    {kFiveSoldiersRed, "e9f9", "++.4", "一兵平四"},
    {kFiveSoldiersRed, "e8f8", "P+.4", "二兵平四"},
    {kFiveSoldiersRed, "e7d7", "P5.6", "三兵平六"},
    {kFiveSoldiersRed, "e6d6", "P-.6", "四兵平六"},
    {kFiveSoldiersRed, "e5f5", "--.4", "五兵平四"},
    // Tandems on two files: the file replaces the piece.
    {kTwoFilesRed, "c7b7", "7+.8", "前七平八"},
    {kTwoFilesRed, "c6d6", "77.6", "中七平六"},
    {kTwoFilesRed, "c5b5", "7-.8", "后七平八"},
    {kTwoFilesRed, "g6g7", "3++1", "前三进一"},
    {kTwoFilesRed, "g5f5", "3-.4", "后三平四"},
    {kTwoFilesBlack, "c3c2", "3++1", "前３进１"},
    {kTwoFilesBlack, "c4b4", "3-.2", "后３平２"},
    {kTwoFilesBlack, "g3h3", "7+.8", "前７平８"},
    {kTwoFilesBlack, "g4f4", "7-.6", "后７平６"},
    // Advisors and elephants on one file go by direction.
    {kAdvisorsOneFile, "d0e1", "A6+5", "仕六进五"},
    {kAdvisorsOneFile, "d2e1", "A6-5", "仕六退五"},
    {kElephantsOneFile, "c0a2", "E7+9", "相七进九"},
    {kElephantsOneFile, "c4a2", "E7-9", "相七退九"},
    // ...unless, freed in the covered variant, both could make the same move.
    {kFreeAdvisors, "b4c5", "A++7", "前仕进七"},
    {kFreeAdvisors, "b2c3", "A-+7", "后仕进七"},
    {kFreeAdvisors, "b2c1", "A--7", "后仕退七"},
    // A face-down piece moves as its square's piece and shows what it is.
    {kCoveredChariotRed, "a3a4", "P9+1=R", "兵九进一=车"},
    {kCoveredHorseBlack, "i6i5", "P9+1=H", "卒９进１=马"},
};

}  // namespace

TEST(Notation, TableBothWays) {
    for (const Row& row : kRows) {
        const FenPosition f = Fen(row.Fen);
        const int32_t move = Iccs(row.Iccs);
        const PieceColor side = f.SideToMove;
        SCOPED_TRACE(std::string(row.Fen) + " " + row.Iccs);
        ASSERT_TRUE(IsLegalMove(f.Pos, MoveFromX(move), MoveFromY(move), MoveToX(move), MoveToY(move)));
        const bool reveals = GetPieceHidden(f.Pos.At(MoveFromX(move), MoveFromY(move))) != 0;
        // A move that turns a piece over shows its identity in ICCS too, so the last two
        // characters of the WXF text are appended: "a3a4" and "P9+1=R" give "a3a4=R".
        const std::string iccsText = std::string(row.Iccs) + (reveals ? std::string(row.Wxf).substr(std::string(row.Wxf).size() - 2) : "");
        EXPECT_EQ(FormatMove(f.Pos, move, Notation::Iccs), iccsText);
        EXPECT_EQ(FormatMove(f.Pos, move, Notation::Wxf), row.Wxf);
        EXPECT_EQ(FormatMove(f.Pos, move, Notation::Chinese), row.Chinese);
        // The bare ICCS text is read as well, so leaving out the identity of a face-down piece
        // must not be an error.
        for (const std::string& text : {std::string(row.Iccs), iccsText, std::string(row.Wxf), std::string(row.Chinese)}) {
            const ParsedMove parsed = ParseMove(f.Pos, side, text);
            EXPECT_TRUE(parsed.Ok()) << text << ": " << parsed.Error;
            EXPECT_EQ(parsed.Move, move) << text;
        }
    }
}

TEST(Notation, VariantSpellingsRead) {
    struct Case {
        const char* Fen;
        const char* Text;
        const char* Iccs;
    };
    const char* black = "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR b";
    const Case cases[] = {
        {"startpos", "炮二平五", "h2e2"},  {"startpos", "砲二平五", "h2e2"},  {"startpos", "炮2平5", "h2e2"},
        {"startpos", "炮２平５", "h2e2"},  {"startpos", "傌二進三", "h0g2"},  {"startpos", "馬八进七", "b0c2"},
        {"startpos", "俥一進一", "i0i1"},  {"startpos", "帥五進一", "e0e1"},  {"startpos", "象三进五", "g0e2"},
        {"startpos", "士四进五", "f0e1"},  {"startpos", "卒七进一", "c3c4"},  {"startpos", "c2=5", "h2e2"},
        {"startpos", "C2.5+", "h2e2"},    {"startpos", "C2.5!?", "h2e2"},   {"startpos", "n8+7", "b0c2"},
        // Full-width letters, digits and signs, as Chinese-language files write WXF and ICCS.
        {"startpos", "Ｃ２＝５", "h2e2"},  {"startpos", "Ｈ８＋７", "b0c2"},  {"startpos", "ｈ２ｅ２", "h2e2"},
        {"startpos", "Ｃ２．５", "h2e2"},  {"startpos", "Ｈ２－Ｅ２", "h2e2"}, {black, "Ｃ８．５", "h7e7"},
        {"startpos", "B3+5", "g0e2"},     {"startpos", "H2-E2", "h2e2"},    {"startpos", " C2.5 ", "h2e2"},
        {black, "馬8進7", "h9g7"},         {black, "马八进七", "h9g7"},       {black, "將5进1", "e9e8"},
        {black, "車９進１", "i9i8"},        {black, "砲８平５", "h7e7"},        {black, "兵３进１", "c6c5"},
        // The other way of marking a tandem, and a mark left out where only one move fits.
        {kTwoCannonsRed, "+C.9", "e5a5"}, {kTwoCannonsRed, "-C-1", "e2e1"}, {kTwoCannonsRed, "後炮退一", "e2e1"},
        {kTwoCannonsRed, "C5+4", "e5e9"}, {kThreeSoldiersRed, "一兵平六", "c7d7"},
        {kFourSoldiersRed, "前兵进一", "e8e9"}, {kFourSoldiersRed, "后兵平六", "e5d5"},
    };
    for (const Case& c : cases) {
        const FenPosition f = Fen(c.Fen);
        const ParsedMove parsed = ParseMove(f.Pos, f.SideToMove, c.Text);
        EXPECT_TRUE(parsed.Ok()) << c.Text << ": " << parsed.Error;
        EXPECT_EQ(parsed.Move, Iccs(c.Iccs)) << c.Text;
    }
}

TEST(Notation, BadTextIsAnErrorValue) {
    struct Case {
        const char* Fen;
        const char* Text;
        const char* ErrorPart;
    };
    // Text without a reading, text that fits no legal move and text that fits several give
    // different errors. "兵七平六" is ambiguous with three soldiers on the file, although WXF "P7.8"
    // on the same board names the middle one.
    const Case cases[] = {
        {"startpos", "R1+3", "no legal move of Red"},           // its own soldier stands there
        {"startpos", "h2h8", "no legal move of Red"},           // ICCS: the cannon cannot pass without a capture
        {"startpos", "炮二进八", "no legal move of Red"},          // off the board
        {"startpos", "hello", "not a move"},
        {"startpos", "", "not a move"},
        {"startpos", "炮二平", "not a move"},
        {"startpos", "炮二平十", "not a move"},
        {"startpos", "Z2.5", "not a move"},
        {"startpos", "\xff\xfe", "not a move"},
        {kTwoCannonsRed, "C5.9", "ambiguous"},
        {kTwoCannonsRed, "炮五进一", "ambiguous"},
        {kThreeSoldiersRed, "兵七平六", "ambiguous"},
        {kCoveredChariotRed, "a3a4=H", "face-down piece is R"},
        {"startpos", "h2e2=R", "face up"},
    };
    for (const Case& c : cases) {
        const FenPosition f = Fen(c.Fen);
        const ParsedMove parsed = ParseMove(f.Pos, f.SideToMove, c.Text);
        EXPECT_FALSE(parsed.Ok()) << c.Text;
        EXPECT_NE(parsed.Error.find(c.ErrorPart), std::string::npos) << c.Text << ": " << parsed.Error;
    }
}

// Calls f(pos, side, legal, ply) at every position of `games` random games of up to `plies` plies,
// the odd ones in the covered variant, with `rng` choosing the deals and the moves.
template <typename F>
void ForEachPositionOfRandomGames(std::mt19937& rng, int games, int plies, F&& f) {
    for (int game = 0; game < games; ++game) {
        const bool covered = game % 2 == 1;
        Position pos =
            covered
                ? DealCoveredStart([&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi - 1)(rng); })
                : StartPosition(false, false);
        PieceColor side = PieceColor::Red;
        for (int ply = 0; ply < plies; ++ply) {
            const std::vector<int32_t> legal = LegalMoves(pos, side);
            if (legal.empty()) break;
            f(pos, side, legal, ply);
            ApplyMove(pos, legal[std::uniform_int_distribution<size_t>(0, legal.size() - 1)(rng)]);
            side = Opposite(side);
        }
    }
}

// Over many positions of real play, in both variants, every legal move's text is its own and reads
// back as that move.
TEST(Notation, EveryLegalMoveHasItsOwnTextInRandomGames) {
    std::mt19937 rng(20240611);
    int checked = 0;
    ForEachPositionOfRandomGames(
        rng, 16, 160, [&](const Position& pos, PieceColor side, const std::vector<int32_t>& legal, int) {
            for (Notation n : {Notation::Iccs, Notation::Wxf, Notation::Chinese}) {
                std::set<std::string> seen;
                for (int32_t m : legal) {
                    const std::string text = FormatMove(pos, m, n);
                    EXPECT_TRUE(seen.insert(text).second) << text << " twice in " << ToFen(pos, side);
                    const ParsedMove back = ParseMove(pos, side, text, legal);
                    ASSERT_TRUE(back.Ok()) << text << " in " << ToFen(pos, side) << ": " << back.Error;
                    EXPECT_EQ(back.Move, m) << text << " in " << ToFen(pos, side);
                    ++checked;
                }
            }
        });
    EXPECT_GT(checked, 10000);
}

TEST(Notation, NamesOfTheNotations) {
    for (Notation n : {Notation::Iccs, Notation::Wxf, Notation::Chinese})
        EXPECT_EQ(NotationFromName(NotationName(n)), n);
    EXPECT_EQ(NotationFromName("wxf"), Notation::Wxf);
    EXPECT_EQ(NotationFromName("algebraic"), std::nullopt);
    EXPECT_EQ(DetectNotation("h2e2"), Notation::Iccs);
    EXPECT_EQ(DetectNotation("C2.5"), Notation::Wxf);
    EXPECT_EQ(DetectNotation("炮二平五"), Notation::Chinese);
    EXPECT_EQ(DetectNotation("Ｃ２＝５"), Notation::Wxf);
    EXPECT_EQ(DetectNotation("ｈ２ｅ２"), Notation::Iccs);
    EXPECT_EQ(FoldFullWidth("Ｃ２＝５　马８进７"), "C2=5 马8进7");
}

// Reading tries only the pieces a text can name; with every legal move given, it must come to the
// same answer (move or error, word for word) for any text, in both variants.
TEST(Notation, ReadingFromTheTextAgreesWithReadingFromEveryLegalMove) {
    std::mt19937 rng(20270101);
    const std::vector<std::string> parts[4] = {
        {"K",  "A",  "E",  "H",  "R",  "C",  "P",  "+",  "-",  "1",  "5", "9",
         "前", "后", "中", "一", "三", "炮", "马", "兵", "卒", "相", "士"},
        {"1", "2", "3", "5", "7", "9", "+", "-", "C", "P", "二", "五", "八", "炮", "兵", "４"},
        {"+", "-", ".", "进", "退", "平"},
        {"1", "2", "3", "4", "5", "6", "7", "8", "9", "一", "五", "九", "３"},
    };
    int compared = 0, read = 0;
    ForEachPositionOfRandomGames(
        rng, 12, 100, [&](const Position& pos, PieceColor side, const std::vector<int32_t>& legal, int ply) {
            std::vector<std::string> texts;
            for (int32_t m : legal) texts.push_back(FormatMove(pos, m, ply % 2 ? Notation::Wxf : Notation::Chinese));
            for (int i = 0; i < 40; ++i) {
                std::string t;
                for (const auto& choices : parts) t += choices[rng() % choices.size()];
                texts.push_back(t);
            }
            for (const std::string& t : texts) {
                const ParsedMove fast = ParseMove(pos, side, t), full = ParseMove(pos, side, t, legal);
                EXPECT_EQ(fast.Error, full.Error) << t << " in " << ToFen(pos, side);
                EXPECT_EQ(fast.Move, full.Move) << t << " in " << ToFen(pos, side);
                ++compared;
                read += fast.Ok();
            }
        });
    EXPECT_GT(compared, 50000);
    EXPECT_GT(read, compared / 4);  // the comparison covers moves that read, not only refusals
}
