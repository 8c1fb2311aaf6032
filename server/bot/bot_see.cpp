#include "server/bot/bot_see.h"

#include <algorithm>
#include <array>

#include "server/bot/bot_eval.h"

namespace {

constexpr int NoAttacker = -1;

struct Board {
    std::array<int32_t, 90> Cells;
    bool Tovik;
    const int* Covered;

    int32_t At(int x, int y) const { return x >= 0 && x <= 8 && y >= 0 && y <= 9 ? Cells[y * 9 + x] : 0; }
    int Value(int32_t w) const { return BotEval::CaptureValue(w, Covered); }
};

// The least valuable piece of `color` that reaches (tx, ty) with exactly the reach the rules give
// it, or NoAttacker.
int LeastAttacker(const Board& b, int tx, int ty, int color) {
    int best = NoAttacker, bestValue = 1 << 30;
    auto consider = [&](int x, int y, PieceKind wanted) {
        const int32_t w = b.At(x, y);
        if (w == 0 || BotRules::Color(w) != color || MovingKind(w) != wanted) return;
        const int v = b.Value(w);
        if (v < bestValue) {
            bestValue = v;
            best = y * 9 + x;
        }
    };
    const bool red = color == 1;
    // Soldiers: from behind, and from the side once across the river.
    consider(tx, ty + (red ? -1 : 1), PieceKind::Soldier);
    if (red ? ty >= 5 : ty <= 4) {
        consider(tx - 1, ty, PieceKind::Soldier);
        consider(tx + 1, ty, PieceKind::Soldier);
    }
    const bool inPalace = tx >= 3 && tx <= 5 && (red ? ty <= 2 : ty >= 7);
    // Advisors one step diagonally; a face-up one in the covered variant goes anywhere.
    for (const auto& d : CrossUnit) {
        const int x = tx + d[0], y = ty + d[1];
        const int32_t w = b.At(x, y);
        if (w == 0 || BotRules::Color(w) != color || MovingKind(w) != PieceKind::Advisor) continue;
        if (inPalace || (b.Tovik && !BotRules::Covered(w)) || (b.Tovik && tx >= 3 && tx <= 5)) consider(x, y, PieceKind::Advisor);
    }
    // Elephants two steps diagonally over an empty eye, on their own half outside the covered variant.
    if (b.Tovik || (red ? ty <= 4 : ty >= 5)) {
        for (const auto& d : CrossUnit)
            if (b.At(tx + d[0], ty + d[1]) == 0) consider(tx + 2 * d[0], ty + 2 * d[1], PieceKind::Elephant);
    }
    // Horses, their leg the square next to the horse toward the target's long side.
    constexpr int horse[8][2] = {{1, 2}, {-1, 2}, {1, -2}, {-1, -2}, {2, 1}, {2, -1}, {-2, 1}, {-2, -1}};
    for (const auto& h : horse) {
        const int hx = tx + h[0], hy = ty + h[1];
        const int lx = hx - (std::abs(h[0]) == 2 ? h[0] / 2 : 0), ly = hy - (std::abs(h[1]) == 2 ? h[1] / 2 : 0);
        if (hx < 0 || hx > 8 || hy < 0 || hy > 9 || b.At(lx, ly) != 0) continue;
        consider(hx, hy, PieceKind::Horse);
    }
    // Chariots, cannons and the general along the lines.
    for (const auto& d : NormalUnit) {
        int x = tx + d[0], y = ty + d[1];
        int screens = 0;
        for (; x >= 0 && x <= 8 && y >= 0 && y <= 9; x += d[0], y += d[1]) {
            const int32_t w = b.At(x, y);
            if (w == 0) continue;
            if (screens == 0) {
                consider(x, y, PieceKind::Chariot);
                // The general: one step inside its palace.
                if (std::abs(x - tx) + std::abs(y - ty) == 1 && inPalace) consider(x, y, PieceKind::General);
            } else {
                consider(x, y, PieceKind::Cannon);
                break;
            }
            ++screens;
        }
    }
    return best;
}

}  // namespace

int BotSee::Exchange(const Position& pos, uint32_t move, const int coveredValue[3]) {
    Board b{pos.Cells, pos.IsTovik, coveredValue};
    const int fx = move & 0xFF, fy = (move >> 8) & 0xFF, tx = (move >> 16) & 0xFF, ty = (move >> 24) & 0xFF;
    const int to = ty * 9 + tx;
    int32_t mover = b.Cells[fy * 9 + fx];
    int color = BotRules::Color(mover);
    std::array<int, 34> gain{};
    int depth = 0;
    gain[0] = b.Value(b.Cells[to]);
    int from = fy * 9 + fx;
    for (;;) {
        // The piece that just captured now stands on the target, at risk.
        b.Cells[to] = mover;
        b.Cells[from] = 0;
        const int risk = b.Value(mover);
        color = BotRules::Opponent(color);
        from = LeastAttacker(b, tx, ty, color);
        if (from == NoAttacker || depth + 1 >= static_cast<int>(gain.size())) break;
        ++depth;
        gain[depth] = risk - gain[depth - 1];
        mover = b.Cells[from];
    }
    // Each side may stop instead of capturing: fold the list back from its end.
    for (; depth > 0; --depth) gain[depth - 1] = -std::max(-gain[depth - 1], gain[depth]);
    return gain[0];
}
