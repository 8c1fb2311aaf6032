#pragma once
#include "server/bot/bot_kind.h"
#include "server/bot/bot_rules.h"
#include "server/bot/bot_view.h"

// Static judgement of a position in points (a chariot is 900, a soldier at home 50), from `side`'s view:
// material, face-down pieces at the mean value of what they may still be, mobility and a few
// cheap placement terms.
struct BotEval {
    static constexpr int Tempo = 10;

    // Material of a face-up piece of `kind` and colour `color` standing on (x, y).
    static int PieceValue(BotKind kind, int color, int x, int y);
    // What a covered piece of `color` is worth on average, given what is still unrevealed.
    static int CoveredValue(const HiddenPool& pool, int color);
    // Material only: what capturing the word `w` wins, for move ordering. `coveredValue` holds
    // CoveredValue of each colour (index 1 and 2).
    static int CaptureValue(int32_t w, const int coveredValue[3]);

    static int Evaluate(const Position& pos, const HiddenPool& pool, int side);
};
