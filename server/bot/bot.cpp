/*
 * Maps a difficulty level to search limits and answers each move request with a fresh BotSearch,
 * freed on return.
 */
#include "server/bot/bot.h"

#include <memory>

#include "server/bot/bot_search.h"

BotOptions BotOptions::ForLevel(BotLevel level, double seconds) {
    BotOptions o;
    o.TimeLimitSeconds = seconds;
    switch (level) {
    case BotLevel::Easy:
        o.MaxDepth = 2;
        o.VarietyMargin = 150;
        break;
    case BotLevel::Normal:
        o.MaxDepth = 5;
        o.VarietyMargin = 20;
        break;
    case BotLevel::Hard:
        // MaxNodes stays 0, so with `seconds` at 0 or below only this depth or Cancel bounds the
        // search.
        o.MaxDepth = 64;
        o.VarietyMargin = 0;
        // 2^19 entries of 24 bytes take 12 MiB, eight times the default table.
        o.TableBits = 19;
        o.WholeBudget = true;
        o.KeepTable = true;
        break;
    }
    return o;
}

std::optional<BotMove> ChooseMove(const Position& visible, PieceColor side, const BotOptions& opts,
                                  BotSearchInfo* info) {
    // The search's tables are large: keep them off the caller's stack.
    auto search = std::make_unique<BotSearch>(opts);
    return search->Run(visible, static_cast<int>(side), info);
}
