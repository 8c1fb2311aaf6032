#include "server/core/game_review.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "server/core/bot_player.h"
#include "server/core/pgn_export.h"
#include "server/core/storage.h"

#if defined(PAVORO_HAVE_BOT)
#include "server/bot/bot.h"
#endif

MoveMark MarkForLoss(int loss) {
    if (loss >= ReviewThresholds::Blunder) return MoveMark::Blunder;
    if (loss >= ReviewThresholds::Mistake) return MoveMark::Mistake;
    return MoveMark::None;
}

namespace {

struct Searched {
    int Score = 0;     // from the side to move, within the cap
    int32_t Best = 0;  // 0 when the side to move has no move
};

// The bot's view of one position of the game: `captured` the words taken so far (shown face up in
// the docks), `recent` the quiet moves that led here.
Searched Search(const Position& pos, PieceColor side, const std::vector<int32_t>& captured,
                const std::vector<int32_t>& recent, const JudgeOptions& options) {
#if defined(PAVORO_HAVE_BOT)
    BotOptions opts;
    opts.TimeLimitSeconds = 0;
    opts.MaxDepth = 32;
    opts.MaxNodes = options.Nodes;
    opts.VarietyMargin = 0;
    opts.Captured = captured;
    opts.Recent = recent;
    opts.Cancel = options.Cancel;
    BotSearchInfo info;
    const std::optional<BotMove> move = ChooseMove(pos, side, opts, &info);
    // No move at all: the side to move has lost.
    if (!move) return {-ReviewThresholds::ScoreCap, 0};
    return {std::clamp(info.Score, -ReviewThresholds::ScoreCap, ReviewThresholds::ScoreCap), move->Packed()};
#else
    (void)pos, (void)side, (void)captured, (void)recent, (void)options;
    return {};
#endif
}

PieceColor Other(PieceColor c) { return c == PieceColor::Red ? PieceColor::Blue : PieceColor::Red; }

}  // namespace

std::vector<MoveJudgement> JudgeGame(const Position& start, const std::vector<int32_t>& moves,
                                     const JudgeOptions& options) {
    // The positions of the game, who is to move in each, and what was taken before each.
    std::vector<Position> positions{start};
    std::vector<PieceColor> sides;
    std::vector<std::vector<int32_t>> capturedBefore{{}};
    Position pos = start;
    for (int32_t move : moves) {
        const int32_t mover = pos.At(MoveFromX(move), MoveFromY(move));
        const std::optional<AppliedMove> applied = ApplyMove(pos, move);
        if (mover == 0 || !applied) break;
        sides.push_back(GetPieceColor(mover));
        std::vector<int32_t> captured = capturedBefore.back();
        if (applied->Captured != 0) captured.push_back(applied->Captured & ~kCoveredBit);
        capturedBefore.push_back(std::move(captured));
        positions.push_back(pos);
    }
    const size_t plies = sides.size();
    if (plies == 0) return {};
    sides.push_back(Other(sides.back()));

    std::vector<Searched> searched;
    for (size_t i = 0; i <= plies; ++i) {
        if (options.Cancel && options.Cancel->load()) return {};
        const std::vector<int32_t> played(moves.begin(), moves.begin() + static_cast<std::ptrdiff_t>(i));
        searched.push_back(Search(positions[i], sides[i], capturedBefore[i], QuietTail(start, played), options));
        if (options.Progress) options.Progress(i + 1);
    }
    auto red = [&](size_t i) { return sides[i] == PieceColor::Red ? searched[i].Score : -searched[i].Score; };
    std::vector<MoveJudgement> out(plies);
    for (size_t i = 0; i < plies; ++i) {
        MoveJudgement& j = out[i];
        j.Before = red(i);
        j.After = red(i + 1);
        j.Best = searched[i].Best;
        // The bot's own move costs nothing, whatever a search of the same depth says after it.
        const bool bots = j.Best == moves[i];
        j.Loss = bots ? 0 : std::max(0, searched[i].Score + searched[i + 1].Score);
        j.Mark = MarkForLoss(j.Loss);
    }
    return out;
}

std::string ReviewJson(int32_t matchId, const std::vector<MoveJudgement>& moves) {
    nlohmann::json arr = nlohmann::json::array();
    for (const MoveJudgement& m : moves)
        arr.push_back({{"before", m.Before},
                       {"after", m.After},
                       {"loss", m.Loss},
                       {"best", m.Best},
                       {"mark", static_cast<int>(m.Mark)}});
    return nlohmann::json{{"id", matchId}, {"done", true}, {"total", moves.size()}, {"moves", std::move(arr)}}.dump();
}

GameReviews::~GameReviews() {
    // A game being judged stops at its next position; the rest are dropped with the worker.
    mCancel = true;
    mWork.reset();
}

void GameReviews::Forget() {
    while (mEntries.size() > Kept) {
        auto oldest = mEntries.end();
        for (auto it = mEntries.begin(); it != mEntries.end(); ++it) {
            std::lock_guard lock(it->second->Mutex);
            if (it->second->Done && (oldest == mEntries.end() || it->second->LastAsked < oldest->second->LastAsked))
                oldest = it;
        }
        if (oldest == mEntries.end()) return;  // all still being judged
        mEntries.erase(oldest);
    }
}

std::string GameReviews::Reply(const StoredMatch& match) {
#if !defined(PAVORO_HAVE_BOT)
    // Without the search there is no judgement to give.
    (void)match;
    return "";
#endif
    auto progress = [&](const Entry& e) {
        return nlohmann::json{{"id", match.Id}, {"done", false}, {"analysed", e.Analysed.load()}, {"total", e.Total}}
            .dump();
    };
    if (auto it = mEntries.find(match.Id); it != mEntries.end()) {
        Entry& e = *it->second;
        e.LastAsked = ++mAsked;
        std::lock_guard lock(e.Mutex);
        return e.Done ? e.Json : progress(e);
    }
    const std::optional<PgnMatch> game = MatchOf(match);
    if (!game) return "";
    std::vector<int32_t> moves = game->Moves;
    if (moves.size() > MaxPlies) moves.resize(MaxPlies);
    const Position start = TableStart(game->IsTovik, game->StartWords);

    auto entry = std::make_shared<Entry>();
    entry->Total = moves.size();
    entry->LastAsked = ++mAsked;
    if (!mWork) mWork = std::make_unique<ThreadWork>(1, MaxWaiting);
    const int32_t id = match.Id;
    const bool taken = mWork->Run([entry, start, moves = std::move(moves), id, nodes = mNodes, cancel = &mCancel] {
        JudgeOptions options;
        options.Nodes = nodes;
        options.Cancel = cancel;
        options.Progress = [&](size_t done) { entry->Analysed = std::min(done, entry->Total); };
        std::vector<MoveJudgement> judged = JudgeGame(start, moves, options);
        if (cancel->load()) return;
        std::string json = ReviewJson(id, judged);
        std::lock_guard lock(entry->Mutex);
        entry->Json = std::move(json);
        entry->Done = true;
    });
    // Too many games waiting already: this one is asked for again later.
    if (taken) {
        mEntries[id] = entry;
        Forget();
    }
    return progress(*entry);
}
