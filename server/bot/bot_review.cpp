#include "server/bot/bot_review.h"

#include <algorithm>

#include "rules/move_gen.h"
#include "server/bot/bot.h"
#include "server/bot/bot_search.h"

namespace {

struct Judged {
    int Score = 0;  // for the side to move at its best
    int32_t Best = 0;
};

Judged Judge(const Position& pos, PieceColor side, const std::vector<int32_t>& captured,
             const std::vector<int32_t>& quiet, const ReviewOptions& options) {
    BotOptions o = BotOptions::ForLevel(BotLevel::Hard, 0);
    o.TimeLimitSeconds = 0;
    o.MaxNodes = options.NodesPerPosition;
    o.KeepTable = false;
    o.Captured = captured;
    o.Recent = quiet;
    o.PerpetualCheckLoses = true;
    o.Cancel = options.Cancel;
    BotSearchInfo info;
    const auto m = ChooseMove(pos, side, o, &info);
    // No legal move: the side to move has lost.
    if (!m) return {-BotSearch::Mate, 0};
    return {info.Score, m->Packed()};
}

}  // namespace

std::vector<ReviewedMove> ReviewGame(const Position& start, const std::vector<int32_t>& moves,
                                     const ReviewOptions& options) {
    std::vector<ReviewedMove> review;
    Position pos = start;
    PieceColor side = PieceColor::Red;
    std::vector<int32_t> captured, quiet;
    const int total = static_cast<int>(moves.size()) + 1;
    Judged before = Judge(pos, side, captured, quiet, options);
    if (options.Progress) options.Progress(1, total);
    for (int32_t m : moves) {
        if (options.Cancel != nullptr && options.Cancel->load()) break;
        const int32_t mover = pos.At(MoveFromX(m), MoveFromY(m));
        if (GetPieceColor(mover) != side || !IsLegalMove(pos, MoveFromX(m), MoveFromY(m), MoveToX(m), MoveToY(m)))
            break;
        const auto applied = ApplyMove(pos, m);
        // The docks show captured pieces face up; a capture or a reveal ends the stretch in
        // which positions can come again.
        if (applied && applied->Captured != 0) captured.push_back(applied->Captured & ~kCoveredBit);
        if ((applied && applied->Captured != 0) || GetPieceHidden(mover)) {
            quiet.clear();
        } else {
            quiet.push_back(m);
        }
        side = Opposite(side);
        const Judged after = Judge(pos, side, captured, quiet, options);
        if (options.Progress) options.Progress(static_cast<int>(review.size()) + 2, total);
        ReviewedMove r;
        r.Played = m;
        r.Better = before.Best;
        r.ScoreBefore = before.Score;
        r.ScoreAfter = -after.Score;
        // The bot's own choice loses nothing by definition, whatever a deeper look says after it.
        const int loss = m == before.Best ? 0 : std::max(0, r.ScoreBefore - r.ScoreAfter);
        r.Mark = ReviewThresholds::MarkFor(loss);
        review.push_back(r);
        before = after;
    }
    return review;
}
