#include "server/bot/bot.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "server/bot/bot_search.h"
#include "server/bot/bot_view.h"

BotOptions BotOptions::ForLevel(BotLevel level, double seconds) {
    BotOptions o;
    o.TimeLimitSeconds = seconds;
    switch (level) {
    case BotLevel::Easy:
        // For a beginner to beat: one ply and a wide choice, so that it gives material away
        // (bench/server/bot/match_results.md).
        o.MaxDepth = 1;
        o.VarietyMargin = 150;
        break;
    case BotLevel::Normal:
        // Aimed at fairy-stockfish's Skill Level 5 (bench/server/bot/match_results.md).
        o.MaxDepth = 4;
        o.VarietyMargin = 60;
        break;
    case BotLevel::Hard:
        o.MaxDepth = 64;
        o.VarietyMargin = 0;
        o.TableBits = 19;
        o.WholeBudget = true;
        o.KeepTable = true;
        break;
    }
    return o;
}

std::optional<BotMove> ChooseMove(const Position& visible, PieceColor side, const BotOptions& opts,
                                  BotSearchInfo* info) {
    return AnswerBot(AskBot(visible, side, opts), info);
}

BotQuestion AskBot(const Position& visible, PieceColor side, const BotOptions& opts) {
    return BotQuestion{MaskHidden(visible), side, opts};
}

std::optional<BotMove> AnswerBot(const BotQuestion& question, BotSearchInfo* info) {
    const Position& visible = question.Seen;
    const PieceColor side = question.Side;
    const BotOptions& opts = question.Options;
    // The search's tables are large: keep them off the caller's stack.
    auto search = std::make_unique<BotSearch>(opts);
    const int helpers = std::clamp(opts.Threads, 1, BotOptions::MaxThreads) - 1;
    if (helpers == 0 || side == PieceColor::None) return search->Run(visible, static_cast<int>(side), info);

    // Lazy SMP: helpers search the same position on the same table, half of them a ply ahead;
    // what they store guides this thread's search, whose answer is the one given.
    std::vector<BotTableSlot>* table = search->PrepareTable(visible, static_cast<int>(side));
    std::atomic<bool> stop{false};
    BotOptions helperOptions = opts;
    helperOptions.Cancel = &stop;
    helperOptions.VarietyMargin = 0;
    std::vector<BotSearchInfo> helperInfo(static_cast<size_t>(helpers));
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(helpers));
    for (int i = 0; i < helpers; ++i) {
        threads.emplace_back([&, i] {
            auto helper = std::make_unique<BotSearch>(helperOptions);
            helper->Help(table, i % 2 == 0);
            helper->Run(visible, static_cast<int>(side), &helperInfo[static_cast<size_t>(i)]);
        });
    }
    auto move = search->Run(visible, static_cast<int>(side), info);
    stop = true;
    for (std::thread& t : threads) t.join();
    if (info != nullptr)
        for (const BotSearchInfo& h : helperInfo) info->Nodes += h.Nodes;
    return move;
}
