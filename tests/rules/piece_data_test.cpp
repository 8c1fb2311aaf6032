/*
 * Pins down the packed integers the rules work on and the text form of a position. The first two
 * tests compare against fixed numbers, so a change of bit layout shows even when the makers and
 * getters still agree with each other. The last two send positions through ParseFen and ToFen in
 * both directions, and feed in text that has to be refused with a message.
 */
#include <gtest/gtest.h>

#include "rules/fen.h"
#include "rules/piece_data.h"
#include "rules/position.h"

TEST(PieceData, WordFieldsAndKnownValues) {
    EXPECT_EQ(MakePieceData(PieceColor::Red, PieceType::General, 4, 0, false), 262401);
    // 2053 is 0x0805: type 8 in the second byte, colour 1 in the low bits and the covered bit, 4,
    // beside it. The position byte is zero for (0, 0).
    EXPECT_EQ(MakePieceData(PieceColor::Red, PieceType::Chariot1, 0, 0, true), 2053);
    const int32_t w = MakePieceData(PieceColor::Blue, PieceType::Soldier5, 8, 9, true);
    EXPECT_EQ(GetPieceColor(w), PieceColor::Blue);
    EXPECT_EQ(GetPieceHidden(w), 1);
    EXPECT_EQ(GetPieceType(w), PieceType::Soldier5);
    EXPECT_EQ(GetPiecePosX(w), 8);
    EXPECT_EQ(GetPiecePosY(w), 9);
    const int32_t moved = SetPosition(w, 3, 4);
    EXPECT_EQ(GetPiecePosX(moved), 3);
    EXPECT_EQ(GetPiecePosY(moved), 4);
    // The mask leaves out the third byte, which holds x in its low half and y in its high half, so
    // colour, covered bit and type must survive the move.
    EXPECT_EQ(moved & 0xFF00FFFF, w & 0xFF00FFFF);
    EXPECT_EQ(SetPosition(0, 3, 4), 0);
}

TEST(PieceData, MoveIntegerBytesLowestFirst) {
    const int32_t m = MakeMove(1, 2, 4, 2);
    EXPECT_EQ(static_cast<uint32_t>(m), 0x02040201u);
    EXPECT_EQ(MoveFromX(m), 1);
    EXPECT_EQ(MoveFromY(m), 2);
    EXPECT_EQ(MoveToX(m), 4);
    EXPECT_EQ(MoveToY(m), 2);
    // Bytes are read unsigned, also the top one.
    const int32_t high = static_cast<int32_t>(0xFF000000u);
    EXPECT_EQ(MoveToY(high), 255);
    EXPECT_EQ(ToIccs(MakeMove(7, 2, 4, 2)), "h2e2");
}

TEST(Fen, ParsesMapsAndRoundTrips) {
    const auto start = ParseFen("rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1");
    ASSERT_TRUE(start);
    EXPECT_EQ(start->Pos, StartPosition(false, false));  // same words, same individual names
    EXPECT_EQ(start->SideToMove, PieceColor::Red);
    EXPECT_EQ(ToFen(start->Pos, PieceColor::Red), "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w");

    const auto dark = ParseFen("startpos dark");
    ASSERT_TRUE(dark);
    EXPECT_EQ(dark->Pos, StartPosition(true, true));
    const auto back = ParseFen(ToFen(dark->Pos, PieceColor::Blue));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Pos, dark->Pos);
    EXPECT_EQ(back->SideToMove, PieceColor::Blue);

    const auto revealedOnly = ParseFen("3k5/9/9/9/9/9/9/9/3a5/4K4 b dark");
    ASSERT_TRUE(revealedOnly);
    EXPECT_TRUE(revealedOnly->Pos.IsTovik);
    // Ranks run from y = 9 down to y = 0, so the ninth rank, "3a5", is y = 1.
    EXPECT_EQ(revealedOnly->Pos.At(3, 1), MakePieceData(PieceColor::Blue, PieceType::Advisor1, 3, 1, false));
}

TEST(Fen, RejectsMalformed) {
    // In order: empty text, three ranks, a last rank of 8 files, one of 10, an unknown side, two
    // unknown piece signs, and eleven ranks.
    for (const char* bad : {"", "rnbakabnr/9/1c5c1 w", "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABN w",
                            "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNRR w",
                            "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR x",
                            "rnbakabnx/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w",
                            "rnbakabn*/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w",
                            "9/9/9/9/9/9/9/9/9/9/9 w"}) {
        std::string error;
        EXPECT_FALSE(ParseFen(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}
