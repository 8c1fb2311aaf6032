#include "server/bot/bot.h"

#include <memory>

#include "server/bot/bot_search.h"

std::optional<BotMove> ChooseMove(const Position& visible, PieceColor side, const BotOptions& opts,
                                  BotSearchInfo* info) {
    // The search's tables are large: keep them off the caller's stack.
    auto search = std::make_unique<BotSearch>(opts);
    return search->Run(visible, static_cast<int>(side), info);
}
