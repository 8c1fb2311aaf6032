#include "server/bot/bot_view.h"

HiddenPool HiddenPool::FromVisible(const Position& pos, const std::vector<int32_t>& captured) {
    HiddenPool pool;
    for (int color = 1; color <= 2; ++color) {
        for (int k = 0; k < KindCount; ++k) pool.Count[color][k] = StartKindCount[k];
    }
    auto remove = [&pool](int32_t w) {
        int color = BotRules::Color(w);
        BotKind kind = KindOfType(BotRules::Type(w));
        if ((color == 1 || color == 2) && kind != KindNone && pool.Count[color][kind] > 0) --pool.Count[color][kind];
    };
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 9; ++x) {
            int32_t w = BotRules::At(pos, x, y);
            if (w != 0 && !BotRules::Covered(w)) remove(w);
        }
    }
    for (int32_t w : captured) remove(w);
    for (int color = 1; color <= 2; ++color) {
        pool.Total[color] = 0;
        for (int k = 0; k < KindCount; ++k) pool.Total[color] += pool.Count[color][k];
    }
    return pool;
}

Position MaskHidden(const Position& pos) {
    Position masked = pos;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 9; ++x) {
            // Every word names its own square, as the rules expect, even if the caller's did not.
            int32_t w = SetPosition(BotRules::At(pos, x, y), x, y);
            if (w != 0 && BotRules::Covered(w)) {
                // The square's own type: the rules move a covered piece by its square anyway. A
                // covered word off the start squares (or on a general's) is malformed; a soldier's
                // type keeps it from ever counting as a general.
                int type = static_cast<int>(DefaultBoard[y][x]);
                if (type == 0 || type == 1) type = 12;
                w = BotRules::WithType(w, type);
            }
            BotRules::Set(masked, x, y, w);
        }
    }
    return masked;
}
