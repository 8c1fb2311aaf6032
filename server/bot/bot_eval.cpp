#include "server/bot/bot_eval.h"

#include <cstdlib>

#include "server/bot/bot_eval_terms.h"
#include "server/bot/bot_eval_weights.h"

namespace {

// Material as exchanges and move ordering count it: fixed, so that the search's pruning margins
// keep their meaning whatever the evaluation's weights.
constexpr int BaseValue[KindCount] = {0, 0, 200, 200, 400, 900, 450, 100};
// When nothing of a colour is known to be unrevealed but covered words remain (inconsistent
// input), they count as an average piece.
constexpr int UnknownCoveredValue = 300;

// Sums weight times count, middlegame and endgame apart, from Red's view.
struct ScoreSink {
    int Mg = 0;
    int Eg = 0;
    int PhaseValue = 0;
    // Per colour the mean material of a covered piece, worked out once.
    int CoveredMg[3] = {0, 0, 0};
    int CoveredEg[3] = {0, 0, 0};
    bool CoveredKnown[3] = {false, false, false};

    void Add(int color, int term, int count) {
        const EvalWeight w = BotEvalWeights[static_cast<size_t>(term)];
        const int sign = color == 1 ? 1 : -1;
        Mg += sign * w.Mg * count;
        Eg += sign * w.Eg * count;
    }
    void Covered(int color, const HiddenPool& pool) {
        if (!CoveredKnown[color]) {
            CoveredKnown[color] = true;
            if (pool.Total[color] <= 0) {
                CoveredMg[color] = CoveredEg[color] = UnknownCoveredValue;
            } else {
                int mg = 0, eg = 0;
                for (int k = 0; k < KindCount; ++k) {
                    mg += pool.Count[color][k] * BotEvalWeights[static_cast<size_t>(BotEvalTerm::Material + k)].Mg;
                    eg += pool.Count[color][k] * BotEvalWeights[static_cast<size_t>(BotEvalTerm::Material + k)].Eg;
                }
                CoveredMg[color] = mg / pool.Total[color];
                CoveredEg[color] = eg / pool.Total[color];
            }
        }
        const int sign = color == 1 ? 1 : -1;
        Mg += sign * CoveredMg[color];
        Eg += sign * CoveredEg[color];
    }
    void Phase(int phase) { PhaseValue = phase; }
};

}  // namespace

const std::array<EvalWeight, BotEvalTerm::Count>& BotEval::Weights() { return BotEvalWeights; }

int BotEval::PieceValue(BotKind kind, int color, int x, int y) {
    if (kind <= KindNone || kind >= KindCount || x < 0 || x > 8 || y < 0 || y > 9) return 0;
    const EvalWeight m = BotEvalWeights[static_cast<size_t>(BotEvalTerm::Material + static_cast<int>(kind))];
    const EvalWeight s = BotEvalWeights[static_cast<size_t>(BotEvalTerm::SquareIndex(kind, color == 1 ? y : 9 - y, x))];
    return (m.Mg + m.Eg + s.Mg + s.Eg) / 2;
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
    ScoreSink sink;
    BotEvalTerms(pos, pool, side, sink);
    const int red = (sink.Mg * sink.PhaseValue + sink.Eg * (PhaseMax - sink.PhaseValue)) / PhaseMax;
    return side == 1 ? red : -red;
}
