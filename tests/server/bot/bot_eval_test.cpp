#include "server/bot/bot_eval.h"

#include <gtest/gtest.h>

#include <vector>

#include "bot_fixtures.h"
#include "server/bot/bot.h"

using namespace botfix;

namespace {

struct Seen {
    Position Pos;
    std::vector<int32_t> Captured;
};

// Positions of both variants: starts, and what a few plies of the bot against itself reach, with
// pieces revealed and captured on the way.
std::vector<Seen> Positions() {
    std::vector<Seen> out;
    for (bool tovik : {false, true}) {
        for (uint32_t game = 1; game <= 2; ++game) {
            Seen s{tovik ? Deal(game * 11) : StartPosition(false, false), {}};
            out.push_back(s);
            PieceColor side = R;
            for (int ply = 0; ply < 40; ++ply) {
                BotOptions o;
                o.TimeLimitSeconds = 0;
                o.MaxDepth = 2;
                o.MaxNodes = 2000;
                o.VarietyMargin = 60;
                o.Seed = game * 100 + static_cast<uint64_t>(ply);
                o.Captured = s.Captured;
                const auto m = ChooseMove(s.Pos, side, o);
                if (!m) break;
                const auto applied = ApplyMove(s.Pos, m->FromX, m->FromY, m->ToX, m->ToY);
                if (applied && applied->Captured != 0) s.Captured.push_back(applied->Captured);
                side = Opposite(side);
                if (ply % 8 == 7) out.push_back(s);
            }
        }
    }
    return out;
}

Position MirrorFiles(const Position& pos) {
    Position out;
    out.IsTovik = pos.IsTovik;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 9; ++x)
            if (const int32_t w = pos.At(x, y)) out.Place(SetPosition(w, 8 - x, y));
    return out;
}

// Red's pieces become Blue's on the rows mirrored, and the other way round.
Position SwapColours(const Position& pos) {
    Position out;
    out.IsTovik = pos.IsTovik;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 9; ++x) {
            const int32_t w = pos.At(x, y);
            if (w == 0) continue;
            out.Place(MakePieceData(Opposite(GetPieceColor(w)), GetPieceType(w), x, 9 - y, GetPieceHidden(w) != 0));
        }
    }
    return out;
}

std::vector<int32_t> SwapColours(const std::vector<int32_t>& words) {
    std::vector<int32_t> out;
    for (int32_t w : words) out.push_back(MakePieceData(Opposite(GetPieceColor(w)), GetPieceType(w), 0, 0, false));
    return out;
}

}  // namespace

// The board looks the same from the other flank and, colours swapped, from the other side: the
// judgement must too, whichever side is to move.
TEST(BotEval, SameSeenFromTheOtherFlankOrTheOtherSide) {
    const auto positions = Positions();
    ASSERT_GE(positions.size(), 10u);
    for (size_t i = 0; i < positions.size(); ++i) {
        const Seen& s = positions[i];
        SCOPED_TRACE(testing::Message() << "position " << i << (s.Pos.IsTovik ? " (covered)" : ""));
        const Position masked = MaskHidden(s.Pos);
        const HiddenPool pool = HiddenPool::FromVisible(masked, s.Captured);
        const Position swapped = MaskHidden(SwapColours(s.Pos));
        const HiddenPool swappedPool = HiddenPool::FromVisible(swapped, SwapColours(s.Captured));
        for (int side : {1, 2}) {
            const int e = BotEval::Evaluate(masked, pool, side);
            EXPECT_EQ(BotEval::Evaluate(MaskHidden(MirrorFiles(s.Pos)), pool, side), e);
            EXPECT_EQ(BotEval::Evaluate(swapped, swappedPool, 3 - side), e);
        }
    }
}

// Face-down identities dealt differently change nothing, even unmasked: the evaluation reads a
// covered piece's colour and square, never its type.
TEST(BotEval, ReadsNoCoveredIdentity) {
    int covered = 0;
    for (const Seen& s : Positions()) {
        if (!s.Pos.IsTovik) continue;
        const HiddenPool pool = HiddenPool::FromVisible(MaskHidden(s.Pos), s.Captured);
        for (int32_t w : s.Pos.Cells) covered += w != 0 && GetPieceHidden(w) != 0;
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            const Position other = ShuffleHidden(s.Pos, seed);
            for (int side : {1, 2}) EXPECT_EQ(BotEval::Evaluate(other, pool, side), BotEval::Evaluate(s.Pos, pool, side));
        }
    }
    EXPECT_GT(covered, 0);
}
