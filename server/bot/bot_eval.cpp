#include "server/bot/bot_eval.h"

#include <array>
#include <cstdlib>

namespace {

constexpr int BaseValue[KindCount] = {0, 0, 200, 200, 400, 900, 450, 100};
// Points per reachable square: a horse with its legs blocked is far worse than an open one, a
// chariot is strong anyway; advisors, elephants and soldiers are not counted (they cost time
// and say little).
constexpr int MobilityWeight[KindCount] = {0, 0, 0, 0, 6, 2, 1, 0};
constexpr int CoveredMobilityWeight = 1;
// When nothing of a colour is known to be unrevealed but covered words remain (inconsistent
// input), they count as an average piece.
constexpr int UnknownCoveredValue = 300;
// A general short of advisors and elephants loses this much per missing guard and per enemy
// attacking piece (chariots count twice).
constexpr int GuardWeight = 6;
// Cannons gain and horses lose this much for each chariot, horse and cannon on the board above
// PhaseMajors (and the other way round below it).
constexpr int PhaseMajors = 8;
constexpr int CannonPhaseWeight = 5;
constexpr int HorsePhaseWeight = 5;
// A cannon facing the enemy general over an open line, or over a single screen.
constexpr int OpenCannonBonus = 60;
constexpr int ScreenedCannonBonus = 25;

using Table = std::array<std::array<int16_t, 9>, 10>;  // [rows advanced from the own back rank][x]

// Placement by kind, from the owner's side of the board: what a piece gains or loses on a
// square beyond its base value.
constexpr Table GeneralTable = {{
    {0, 0, 0, 0, 10, 0, 0, 0, 0},
    {0, 0, 0, -10, -10, -10, 0, 0, 0},
    {0, 0, 0, -25, -25, -25, 0, 0, 0},
}};
constexpr Table AdvisorTable = {{
    {0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 10, 0, 0, 0, 0},
}};
constexpr Table ElephantTable = {{
    {0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0},
    {-5, 0, 0, 0, 10, 0, 0, 0, -5},
    {0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, -5, 0, 0, 0, -5, 0, 0},
}};
constexpr Table HorseTable = {{
    {-15, -10, -5, -5, -15, -5, -5, -10, -15},
    {-10, -5, 0, 0, -10, 0, 0, -5, -10},
    {-5, 0, 10, 5, 10, 5, 10, 0, -5},
    {-5, 5, 10, 10, 10, 10, 10, 5, -5},
    {0, 10, 15, 15, 15, 15, 15, 10, 0},
    {0, 15, 20, 25, 20, 25, 20, 15, 0},
    {5, 20, 25, 30, 25, 30, 25, 20, 5},
    {5, 20, 30, 35, 30, 35, 30, 20, 5},
    {0, 15, 25, 35, 20, 35, 25, 15, 0},
    {-5, 5, 10, 10, -5, 10, 10, 5, -5},
}};
constexpr Table ChariotTable = {{
    {-5, 5, 0, 5, 0, 5, 0, 5, -5},
    {0, 5, 5, 5, 0, 5, 5, 5, 0},
    {0, 5, 5, 5, 5, 5, 5, 5, 0},
    {5, 10, 10, 10, 10, 10, 10, 10, 5},
    {10, 15, 15, 15, 15, 15, 15, 15, 10},
    {10, 15, 15, 15, 15, 15, 15, 15, 10},
    {10, 15, 15, 20, 20, 20, 15, 15, 10},
    {15, 20, 20, 25, 25, 25, 20, 20, 15},
    {15, 20, 20, 25, 30, 25, 20, 20, 15},
    {10, 15, 15, 20, 20, 20, 15, 15, 10},
}};
constexpr Table CannonTable = {{
    {0, 0, 5, 5, 5, 5, 5, 0, 0},
    {0, 5, 5, 5, 10, 5, 5, 5, 0},
    {0, 5, 5, 5, 15, 5, 5, 5, 0},
    {0, 0, 0, 5, 10, 5, 0, 0, 0},
    {0, 5, 5, 5, 10, 5, 5, 5, 0},
    {0, 5, 5, 5, 10, 5, 5, 5, 0},
    {0, 0, 0, 0, 5, 0, 0, 0, 0},
    {5, 5, 5, 5, 10, 5, 5, 5, 5},
    {0, 0, 0, 5, 10, 5, 0, 0, 0},
    {0, 0, 0, 10, 15, 10, 0, 0, 0},
}};
// At home a soldier only steps forward and is worth half its base: not worth a tempo or a piece
// sent after it. Across the river it also moves sideways and is worth about double; nearer the
// enemy palace is better, but the last rank is a dead end.
constexpr Table SoldierTable = {{
    {},
    {},
    {},
    {-50, -50, -50, -50, -45, -50, -50, -50, -50},
    {-45, -45, -40, -45, -35, -45, -40, -45, -45},
    {70, 75, 80, 85, 90, 85, 80, 75, 70},
    {75, 85, 95, 110, 120, 110, 95, 85, 75},
    {80, 95, 110, 125, 135, 125, 110, 95, 80},
    {70, 85, 100, 120, 130, 120, 100, 85, 70},
    {20, 30, 40, 50, 50, 50, 40, 30, 20},
}};
constexpr const Table* Tables[KindCount] = {nullptr,     &GeneralTable, &AdvisorTable, &ElephantTable,
                                            &HorseTable, &ChariotTable, &CannonTable,  &SoldierTable};

// Rows advanced from the own back rank.
int Forward(int color, int y) { return color == 1 ? y : 9 - y; }

}  // namespace

int BotEval::PieceValue(BotKind kind, int color, int x, int y) {
    if (kind <= KindNone || kind >= KindCount || x < 0 || x > 8 || y < 0 || y > 9) return 0;
    return BaseValue[kind] + (*Tables[kind])[static_cast<size_t>(Forward(color, y))][static_cast<size_t>(x)];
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
    int guards[3] = {0, 0, 0};     // advisors and elephants, covered ones by the square they move as
    int attackers[3] = {0, 0, 0};  // face-up chariots (twice), horses and cannons
    int across[3] = {0, 0, 0};     // of those, the ones standing in the other side's half
    int cannons[3] = {0, 0, 0}, horses[3] = {0, 0, 0};
    int general[3] = {-1, -1, -1};     // square of each general
    std::array<int, 4> cannonAt[3]{};  // squares of face-up cannons
    int majors = 0;                    // chariots, horses and cannons on the board, face down ones too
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
                const PieceKind moves = MovingKind(w);
                if (moves == PieceKind::Advisor || moves == PieceKind::Elephant) ++guards[color];
                if (moves == PieceKind::Chariot || moves == PieceKind::Horse || moves == PieceKind::Cannon) ++majors;
            } else {
                BotKind kind = KindOfType(BotRules::Type(w));
                score[color] += PieceValue(kind, color, x, y);
                weight = MobilityWeight[kind];
                const bool beyond = Forward(color, y) >= 5;
                if (kind == KindAdvisor || kind == KindElephant) ++guards[color];
                if (kind == KindChariot) {
                    attackers[color] += 2;
                    across[color] += beyond ? 2 : 0;
                }
                if (kind == KindHorse || kind == KindCannon) {
                    ++attackers[color];
                    across[color] += beyond ? 1 : 0;
                }
                if (kind == KindChariot || kind == KindHorse || kind == KindCannon) ++majors;
                if (kind == KindHorse) ++horses[color];
                if (kind == KindCannon && cannons[color] < 4)
                    cannonAt[color][static_cast<size_t>(cannons[color]++)] = y * 9 + x;
                if (kind == KindGeneral) general[color] = y * 9 + x;
            }
            if (weight == 0) continue;
            int targets = 0;
            BotRules::ForEachTarget(pos, w, [&targets](int, int) { ++targets; });
            score[color] += targets * weight;
        }
    }
    for (int color = 1; color <= 2; ++color) {
        const int enemy = BotRules::Opponent(color);
        const int missing = guards[color] < 4 ? 4 - guards[color] : 0;
        // Attackers already across the river count again: they are the ones that mate.
        score[color] -= missing * (attackers[enemy] + across[enemy]) * GuardWeight;
        // Cannons want screens to jump and so grow weaker as the board empties; horses, hemmed in
        // by a full board, grow stronger.
        score[color] += cannons[color] * (majors - PhaseMajors) * CannonPhaseWeight;
        score[color] += horses[color] * (PhaseMajors - majors) * HorsePhaseWeight;
        // A cannon on the enemy general's file or rank: with one screen it pins that screen and
        // threatens check; with none (an open line) the general can hardly move.
        const int g = general[enemy];
        if (g < 0) continue;
        for (int i = 0; i < cannons[color]; ++i) {
            const int c = cannonAt[color][static_cast<size_t>(i)];
            const int cx = c % 9, cy = c / 9, gx = g % 9, gy = g / 9;
            if (cx != gx && cy != gy) continue;
            const int dx = (gx > cx) - (gx < cx), dy = (gy > cy) - (gy < cy);
            int screens = 0;
            for (int x = cx + dx, y = cy + dy; x != gx || y != gy; x += dx, y += dy)
                if (BotRules::At(pos, x, y) != 0) ++screens;
            if (screens == 0) score[color] += OpenCannonBonus;
            if (screens == 1) score[color] += ScreenedCannonBonus;
        }
    }
    int other = BotRules::Opponent(side);
    return score[side] - score[other] + Tempo;
}
