#include "server/bot/bot_eval.h"

#include <cstdlib>

namespace {

constexpr int BaseValue[KindCount] = {0, 0, 200, 200, 400, 900, 450, 100};
// Points per reachable square: a horse with its legs blocked is far worse than an open one,
// a chariot is strong anyway.
constexpr int MobilityWeight[KindCount] = {0, 0, 1, 1, 6, 2, 1, 0};
constexpr int CoveredMobilityWeight = 1;
// When nothing of a colour is known to be unrevealed but covered words remain (inconsistent
// input), they count as an average piece.
constexpr int UnknownCoveredValue = 300;

// Rows advanced from the own back rank.
int Forward(int color, int y) { return color == 1 ? y : 9 - y; }

int Placement(BotKind kind, int color, int x, int y) {
    int fwd = Forward(color, y);
    int centre = 4 - std::abs(x - 4);
    switch (kind) {
    case KindHorse:
        // Central and forward horses find targets; on the rim they do little.
        return centre * 3 + (fwd < 7 ? fwd : 7) * 2;
    case KindSoldier:
        if (fwd < 5) return 0;
        // Across the river: nearer the enemy palace is better, but the last rank is a dead end.
        if (fwd == 9) return -40;
        return centre * 4 + (fwd >= 6 && fwd <= 8 && x >= 3 && x <= 5 ? 20 : 0);
    default:
        return 0;
    }
}

}  // namespace

int BotEval::PieceValue(BotKind kind, int color, int x, int y) {
    int value = BaseValue[kind];
    // A soldier over the river also moves sideways.
    if (kind == KindSoldier && Forward(color, y) >= 5) value += 100;
    return value + Placement(kind, color, x, y);
}

int BotEval::CoveredValue(const HiddenPool& pool, int color) {
    if (pool.Total[color] <= 0) return UnknownCoveredValue;
    int sum = 0;
    for (int k = 0; k < KindCount; ++k) sum += pool.Count[color][k] * BaseValue[k];
    return sum / pool.Total[color];
}

int BotEval::CaptureValue(int32_t w, const int coveredValue[3]) {
    if (w == 0) return 0;
    int color = BotRules::Color(w);
    if (color != 1 && color != 2) return 0;
    if (BotRules::Covered(w)) return coveredValue[color];
    BotKind kind = KindOfType(BotRules::Type(w));
    if (kind == KindGeneral) return 10000;
    return BaseValue[kind];
}

int BotEval::Evaluate(const Position& pos, const HiddenPool& pool, int side) {
    int score[3] = {0, 0, 0};
    const int covered[3] = {0, CoveredValue(pool, 1), CoveredValue(pool, 2)};
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 9; ++x) {
            int32_t w = BotRules::At(pos, x, y);
            int color = BotRules::Color(w);
            if (w == 0 || (color != 1 && color != 2)) continue;
            int weight;
            if (BotRules::Covered(w)) {
                score[color] += covered[color];
                weight = CoveredMobilityWeight;
            } else {
                BotKind kind = KindOfType(BotRules::Type(w));
                score[color] += PieceValue(kind, color, x, y);
                weight = MobilityWeight[kind];
            }
            if (weight == 0) continue;
            int targets = 0;
            BotRules::ForEachTarget(pos, w, [&targets](int, int) { ++targets; });
            score[color] += targets * weight;
        }
    }
    int other = BotRules::Opponent(side);
    return score[side] - score[other] + Tempo;
}
