#pragma once
#include <array>
#include <cstdint>

#include "server/bot/bot_kind.h"
#include "server/bot/bot_rules.h"
#include "server/bot/bot_view.h"

// A weight of the evaluation: its middlegame and endgame value, mixed by the phase (how much of
// the attacking material is still on the board).
struct EvalWeight {
    int16_t Mg = 0;
    int16_t Eg = 0;
};

// The terms of the evaluation, each the index of its weight in BotEvalWeights. A term counts
// something for one colour (pieces, squares, screens); the weight times the count is that
// colour's gain. The weights are fitted to the bot's own games (bench/server/bot/bot_tune.cpp).
namespace BotEvalTerm {
// Squares by rows advanced from the owner's back rank and distance from the edge file: the board
// is the same seen from either flank.
constexpr int SquaresPerKind = 10 * 5;
enum : int {
    Material = 0,                                  // + kind
    Square = Material + KindCount,                 // + kind * SquaresPerKind + row * 5 + file
    // + MobilityStart(kind) + reachable squares: a horse with two moves is far worse than one
    // with four, a chariot with fifteen hardly better than one with ten.
    Mobility = Square + KindCount * SquaresPerKind,
    CoveredMobility = Mobility + 9 + 18 + 18,      // per reachable square of a face-down piece
    // Per square of the enemy palace a face-up horse, chariot or cannon reaches: + kind - horse.
    PalaceAttack,
    // Per missing advisor (elephant) and enemy attacking unit (chariots count two, pieces across
    // the river count again).
    MissingAdvisor = PalaceAttack + 3,
    MissingElephant,
    // Each attacker past the first among the enemy chariots, horses, cannons and soldiers in the
    // general's quarter (its palace and the squares round it).
    PalaceCrowd,
    // Per attacker in that quarter and missing advisor or elephant.
    PalaceBreach,
    // Per cannon and per chariot, horse and cannon on the board above (below) eight.
    CannonMajors,
    HorseMajors,
    // A cannon on the enemy general's file or rank with none, one or two pieces between.
    CannonOpen,
    CannonScreen,
    CannonDoubleScreen,
    HorseLegBlocked,     // per occupied leg square of a face-up horse
    ElephantsConnected,  // the two elephants guard each other
    AdvisorsConnected,   // the two advisors guard each other
    SoldierPair,         // two soldiers side by side across the river
    Tempo,               // for the side to move
    Count
};
// The rows of the mobility table: horse, chariot, cannon, by reachable squares (at most 8, 17, 17).
constexpr int MobilityMax(int kind) { return kind == KindHorse ? 8 : 17; }
constexpr int MobilityStart(int kind) { return kind == KindHorse ? 0 : kind == KindChariot ? 9 : 27; }
constexpr int SquareIndex(int kind, int row, int x) { return Square + kind * SquaresPerKind + row * 5 + (x < 4 ? x : 8 - x); }
}  // namespace BotEvalTerm

// Static judgement of a position in points (a chariot is about 900), from `side`'s view:
// material, face-down pieces at the mean value of what they may still be, mobility, king safety
// and the placement of each kind.
struct BotEval {
    // The full weight of the middlegame weights; the phase counts chariots twice, horses and
    // cannons once, face-down ones by the kind their square moves as.
    static constexpr int PhaseMax = 16;

    // What a face-up piece of `kind` and colour `color` standing on (x, y) is worth to the
    // evaluation (material and square, midway between middlegame and endgame).
    static int PieceValue(BotKind kind, int color, int x, int y);
    // What a covered piece of `color` is worth on average in exchanges, given what is still
    // unrevealed.
    static int CoveredValue(const HiddenPool& pool, int color);
    // Material only: what capturing the word `w` wins, for move ordering. `coveredValue` holds
    // CoveredValue of each colour (index 1 and 2).
    static int CaptureValue(int32_t w, const int coveredValue[3]);

    static int Evaluate(const Position& pos, const HiddenPool& pool, int side);

    static const std::array<EvalWeight, BotEvalTerm::Count>& Weights();
};
