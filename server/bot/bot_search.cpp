#include "server/bot/bot_search.h"

#include <algorithm>
#include <atomic>
#include <cassert>

#include "server/bot/bot_eval.h"
#include "server/bot/bot_see.h"

namespace {

uint64_t SplitMix(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Zobrist keys: a piece is known by colour and kind, a covered one by colour alone; the
// unrevealed counts are part of the key because the same board can hide different sets.
struct Keys {
    uint64_t Piece[90][16];
    uint64_t Pool[3][KindCount][16];
    uint64_t BlueToMove;

    Keys() {
        uint64_t state = 0x5EED0F0B07ull;
        for (auto& square : Piece)
            for (auto& key : square) key = SplitMix(state);
        for (auto& color : Pool)
            for (auto& kind : color)
                for (auto& key : kind) key = SplitMix(state);
        BlueToMove = SplitMix(state);
    }
};

const Keys& ZobristKeys() {
    static const Keys keys;
    return keys;
}

// The key of word `w` on square `sq`; 0 for an empty square or a word of no colour.
uint64_t SquareKey(const Keys& keys, int sq, int32_t w) {
    const int color = BotRules::Color(w);
    if (w == 0 || (color != 1 && color != 2)) return 0;
    const int kind = BotRules::Covered(w) ? 0 : KindOfType(BotRules::Type(w));
    return keys.Piece[sq][(color - 1) * 8 + kind];
}

constexpr uint32_t PackMove(int fx, int fy, int tx, int ty) {
    return static_cast<uint32_t>(fx) | static_cast<uint32_t>(fy) << 8 | static_cast<uint32_t>(tx) << 16 |
           static_cast<uint32_t>(ty) << 24;
}
constexpr int FromX(uint32_t m) { return m & 0xFF; }
constexpr int FromY(uint32_t m) { return (m >> 8) & 0xFF; }
constexpr int ToX(uint32_t m) { return (m >> 16) & 0xFF; }
constexpr int ToY(uint32_t m) { return (m >> 24) & 0xFF; }
constexpr int FromSquare(uint32_t m) { return FromY(m) * 9 + FromX(m); }
constexpr int ToSquare(uint32_t m) { return ToY(m) * 9 + ToX(m); }

BotMove ToBotMove(uint32_t m) { return BotMove{FromX(m), FromY(m), ToX(m), ToY(m)}; }

constexpr int OrderTt = 1 << 30;
constexpr int OrderCapture = 1 << 24;
constexpr int OrderKiller = 1 << 23;
constexpr int HistoryCap = 1 << 22;
// Below every quiet move (their history is never negative), by how much the exchange loses.
constexpr int OrderBadCapture = -(1 << 20);

}  // namespace

BotSearch::BotSearch(const BotOptions& opts) : mOptions(opts) { mHistory.assign(3 * 90 * 90, 0); }

void BotSearch::Help(std::vector<BotTableSlot>* table, bool skew) {
    mTable = table;
    mHelper = true;
    mFirstDepth = skew ? 2 : 1;
}

std::vector<BotTableSlot>* BotSearch::PrepareTable(const Position& visible, int side) {
    Node root;
    root.Pos = MaskHidden(visible);
    root.Pool = HiddenPool::FromVisible(root.Pos, mOptions.Captured);
    root.Side = side;
    ChooseTable(root);
    mTablePrepared = true;
    return mTable;
}

void BotSearch::ChooseTable(const Node& root) {
    if (mHelper || mTablePrepared) return;
    const size_t size = size_t{1} << std::clamp(mOptions.TableBits, 10, 24);
    if (!mOptions.KeepTable) {
        mOwnTable.assign(size, BotTableSlot{});
        mTable = &mOwnTable;
        return;
    }
    struct Kept {
        std::vector<BotTableSlot> Entries;
        Position Root;
        int Side = 0;
    };
    thread_local Kept kept;
    // A move by each side changes at most four squares. The same position again (or any other)
    // starts afresh, so that asking twice gives the same answer.
    int changed = 0;
    for (size_t sq = 0; sq < root.Pos.Cells.size(); ++sq) changed += kept.Root.Cells[sq] != root.Pos.Cells[sq];
    const bool follows = kept.Entries.size() == size && kept.Side == root.Side &&
                         kept.Root.IsTovik == root.Pos.IsTovik && changed > 0 && changed <= 4;
    if (!follows) kept.Entries.assign(size, BotTableSlot{});
    kept.Root = root.Pos;
    kept.Side = root.Side;
    mTable = &kept.Entries;
}

uint64_t BotSearch::HashOf(const Node& node) const {
    const Keys& keys = ZobristKeys();
    uint64_t h = node.Side == 2 ? keys.BlueToMove : 0;
    for (int sq = 0; sq < 90; ++sq) h ^= SquareKey(keys, sq, node.Pos.Cells[sq]);
    for (int color = 1; color <= 2; ++color)
        for (int k = 0; k < KindCount; ++k) h ^= keys.Pool[color][k][node.Pool.Count[color][k] & 15];
    return h;
}

void BotSearch::CountNode() {
    ++mNodes;
    if (mStopped || (mNodes & 255) != 0) return;
    if (mOptions.MaxNodes != 0 && mNodes >= mOptions.MaxNodes) mStopped = true;
    if (mHasDeadline && std::chrono::steady_clock::now() >= mDeadline) mStopped = true;
    if (mOptions.Cancel != nullptr && mOptions.Cancel->load(std::memory_order_relaxed)) mStopped = true;
}

namespace {

// A table entry in 64 bits: score (32), move as two squares (7 + 7), depth (8), bound (2).
uint64_t PackEntry(int score, uint32_t move, int depth, uint8_t bound) {
    const uint64_t squares = move == 0 ? 0 : static_cast<uint64_t>(FromSquare(move)) | static_cast<uint64_t>(ToSquare(move)) << 7;
    return static_cast<uint64_t>(static_cast<uint32_t>(score)) | squares << 32 |
           static_cast<uint64_t>(std::clamp(depth, 0, 255)) << 46 | static_cast<uint64_t>(bound & 3) << 54;
}

}  // namespace

BotSearch::TtEntry BotSearch::Probe(uint64_t key) const {
    const BotTableSlot& slot = (*mTable)[key & (mTable->size() - 1)];
    const uint64_t data = std::atomic_ref<const uint64_t>(slot.Data).load(std::memory_order_relaxed);
    const uint64_t check = std::atomic_ref<const uint64_t>(slot.Check).load(std::memory_order_relaxed);
    TtEntry e;
    if ((check ^ data) != key || data == 0) return e;
    e.Score = static_cast<int32_t>(static_cast<uint32_t>(data));
    const int from = static_cast<int>((data >> 32) & 127), to = static_cast<int>((data >> 39) & 127);
    e.Move = from == 0 && to == 0 ? 0 : PackMove(from % 9, from / 9, to % 9, to / 9);
    e.Depth = static_cast<int>((data >> 46) & 255);
    e.Bound = static_cast<uint8_t>((data >> 54) & 3);
    return e;
}

void BotSearch::Store(uint64_t key, int depth, int score, int ply, uint8_t bound, uint32_t move) {
    // Mate scores are kept relative to the stored position, not the root.
    if (score >= MateBound) score += ply;
    if (score <= -MateBound) score -= ply;
    // A deeper bound on the same position is worth more than a shallower one.
    const TtEntry old = Probe(key);
    if (old.Bound != BoundNone && old.Depth > depth && bound != BoundExact) return;
    BotTableSlot& slot = (*mTable)[key & (mTable->size() - 1)];
    const uint64_t data = PackEntry(score, move, depth, bound);
    std::atomic_ref<uint64_t>(slot.Data).store(data, std::memory_order_relaxed);
    std::atomic_ref<uint64_t>(slot.Check).store(key ^ data, std::memory_order_relaxed);
}

void BotSearch::Generate(const Node& node, bool capturesOnly, bool coveredMovers, uint32_t ttMove, int ply,
                         MoveList& list) const {
    list.Size = 0;
    const int side = node.Side;
    const int coveredValue[3] = {0, BotEval::CoveredValue(node.Pool, 1), BotEval::CoveredValue(node.Pool, 2)};
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 9; ++x) {
            int32_t w = BotRules::At(node.Pos, x, y);
            if (w == 0 || BotRules::Color(w) != side) continue;
            if (!coveredMovers && BotRules::Covered(w)) continue;
            const int attacker = BotEval::CaptureValue(w, coveredValue);
            BotRules::ForEachTarget(node.Pos, w, [&](int tx, int ty) {
                if (tx < 0 || tx > 8 || ty < 0 || ty > 9 || list.Size >= MaxMoves) return;
                int32_t victim = BotRules::At(node.Pos, tx, ty);
                if (capturesOnly && victim == 0) return;
                uint32_t m = PackMove(x, y, tx, ty);
                int order;
                if (m == ttMove) {
                    order = OrderTt;
                } else if (victim != 0) {
                    const int gain = BotEval::CaptureValue(victim, coveredValue);
                    // A capture that loses material in the exchange goes after the quiet moves.
                    const int exchange = gain >= attacker ? 0 : BotSee::Exchange(node.Pos, m, coveredValue);
                    order = exchange < 0 ? OrderBadCapture + exchange : OrderCapture + gain * 16 - attacker / 16;
                } else if (ply <= MaxPly && m == mKillers[ply][0]) {
                    order = OrderKiller + 1;
                } else if (ply <= MaxPly && m == mKillers[ply][1]) {
                    order = OrderKiller;
                } else {
                    order = std::min(mHistory[(side * 90 + FromSquare(m)) * 90 + ToSquare(m)], HistoryCap);
                }
                list.Items[list.Size++] = ScoredMove{m, order};
            });
        }
    }
}

uint32_t BotSearch::PickNext(MoveList& list, int from) {
    int best = from;
    for (int i = from + 1; i < list.Size; ++i)
        if (list.Items[i].Order > list.Items[best].Order) best = i;
    std::swap(list.Items[from], list.Items[best]);
    return list.Items[from].Move;
}

int BotSearch::SearchChild(const Node& child, int depth, int alpha, int beta, int ply, int qply, bool quiescence) {
    return quiescence ? -Quiesce(child, -beta, -alpha, ply + 1, qply + 1) : -Search(child, depth, -beta, -alpha, ply + 1);
}

int BotSearch::SearchMove(const Node& node, uint32_t move, int depth, int alpha, int beta, int ply, int qply,
                          bool quiescence, bool& legal, bool& exact) {
    const int fx = FromX(move), fy = FromY(move), tx = ToX(move), ty = ToY(move);
    const int32_t mover = BotRules::At(node.Pos, fx, fy);
    const int32_t victim = BotRules::At(node.Pos, tx, ty);
    Node child;
    child.Pos = node.Pos;
    BotRules::Play(child.Pos, fx, fy, tx, ty);
    // Whatever a face-down mover turns out to be, it stands on the same square: whether the
    // own general is left attacked does not depend on its identity.
    legal = !BotRules::InDanger(child.Pos, node.Side);
    exact = false;
    if (!legal) return 0;
    child.Pool = node.Pool;
    child.Side = BotRules::Opponent(node.Side);
    // A capture or a reveal cannot be undone: no position before it can come again.
    if (ply + 1 <= MaxPly)
        mFloor[ply + 1] = victim != 0 || BotRules::Covered(mover) ? mBase + ply + 1 : mFloor[ply];
    const Keys& keys = ZobristKeys();
    const int32_t moved = BotRules::At(child.Pos, tx, ty);
    const int from = fy * 9 + fx, to = ty * 9 + tx;
    child.Hash = node.Hash ^ keys.BlueToMove ^ SquareKey(keys, from, mover) ^ SquareKey(keys, to, victim) ^
                 SquareKey(keys, to, moved);
    // The same position, its revealed piece shown as `kind`, one fewer of that kind unrevealed.
    auto reveal = [&](int kind) {
        Node outcome = child;
        const int32_t shown = BotRules::WithType(moved, RepresentativeType(static_cast<BotKind>(kind)));
        BotRules::Set(outcome.Pos, tx, ty, shown);
        const int before = outcome.Pool.Count[node.Side][kind];
        outcome.Pool.Take(node.Side, static_cast<BotKind>(kind));
        outcome.Hash ^= SquareKey(keys, to, moved) ^ SquareKey(keys, to, shown) ^
                        keys.Pool[node.Side][kind][before & 15] ^
                        keys.Pool[node.Side][kind][outcome.Pool.Count[node.Side][kind] & 15];
        assert(outcome.Hash == HashOf(outcome));
        return outcome;
    };
    assert(child.Hash == HashOf(child));

    if (!BotRules::Covered(mover) || node.Pool.Total[node.Side] <= 0)
        return SearchChild(child, depth, alpha, beta, ply, qply, quiescence);

    if (quiescence || (ply > 0 && depth < ChanceFullDepth)) {
        // Near the leaves a reveal is not worth a search per identity: search the likeliest one
        // and add what the others would have been worth on average in material.
        int likely = KindNone;
        for (int k = KindAdvisor; k < KindCount; ++k)
            if (node.Pool.Count[node.Side][k] > (likely == KindNone ? 0 : node.Pool.Count[node.Side][likely]))
                likely = k;
        int coveredCount = 0;
        for (int32_t w : node.Pos.Cells)
            if (w != 0 && BotRules::Color(w) == node.Side && BotRules::Covered(w)) ++coveredCount;
        // Material of the mover's colour after the reveal, for each identity the piece may show.
        auto after = [&](int k) {
            HiddenPool rest = node.Pool;
            rest.Take(node.Side, static_cast<BotKind>(k));
            return BotEval::PieceValue(static_cast<BotKind>(k), node.Side, tx, ty) +
                   (coveredCount - 1) * BotEval::CoveredValue(rest, node.Side);
        };
        int64_t expected = 0;
        for (int k = KindAdvisor; k < KindCount; ++k)
            expected += static_cast<int64_t>(node.Pool.Count[node.Side][k]) * after(k);
        const int correction = static_cast<int>(expected / node.Pool.Total[node.Side]) - after(likely);
        const Node outcome = reveal(likely);
        const int v = SearchChild(outcome, depth, alpha - correction, beta - correction, ply, qply, quiescence);
        return std::abs(v) >= MateBound ? v : v + correction;
    }

    // The piece shows its face as it moves: average over everything it may be.
    int64_t sum = 0;
    int weight = 0;
    int lowest = Infinity;
    bool allWin = true, allLose = true;
    for (int k = KindAdvisor; k < KindCount; ++k) {
        const int count = node.Pool.Count[node.Side][k];
        if (count <= 0) continue;
        const Node outcome = reveal(k);
        const int v = SearchChild(outcome, depth, -Infinity, Infinity, ply, qply, quiescence);
        if (mStopped) return 0;
        allWin = allWin && v >= MateBound;
        allLose = allLose && v <= -MateBound;
        lowest = std::min(lowest, v);
        sum += static_cast<int64_t>(count) * std::clamp(v, -ChanceCap, ChanceCap);
        weight += count;
    }
    exact = true;
    if (weight == 0) return 0;
    if (allWin || allLose) return lowest;
    return static_cast<int>(sum / weight);
}

std::optional<int> BotSearch::Repetition(int ply) const {
    const int cur = mBase + ply;
    for (int i = cur - 4; i >= mFloor[ply]; i -= 2) {
        if (mPath[i] != mPath[cur]) continue;
        // Positions with the side to move at `cur` to move follow the opponent's moves: that
        // side in check at each of them means the opponent checked with every move.
        bool theyCheck = true, weCheck = true;
        for (int j = i + 1; j <= cur; ++j) ((cur - j) % 2 == 0 ? theyCheck : weCheck) &= mChecked[j] != 0;
        if (!mOptions.PerpetualCheckLoses || theyCheck == weCheck) return 0;
        return theyCheck ? PerpetualWin : -PerpetualWin;
    }
    return std::nullopt;
}

bool BotSearch::MayCheck(uint32_t move, int32_t mover, int general) {
    if (general < 0) return false;
    const int gx = general % 9, gy = general / 9;
    const int fx = FromX(move), fy = FromY(move), tx = ToX(move), ty = ToY(move);
    // Onto the general's lines (a chariot, cannon or soldier attacking, or a new screen), off them
    // (an opened line or a screen taken away), or off a horse's leg next to it.
    if (tx == gx || ty == gy || fx == gx || fy == gy) return true;
    if (std::abs(fx - gx) == 1 && std::abs(fy - gy) == 1) return true;
    const int dx = std::abs(tx - gx), dy = std::abs(ty - gy);
    return KindOfType(BotRules::Type(mover)) == KindHorse && ((dx == 1 && dy == 2) || (dx == 2 && dy == 1));
}

int BotSearch::GeneralSquare(const Position& pos, int color) {
    for (int sq = 0; sq < 90; ++sq) {
        const int32_t w = pos.Cells[static_cast<size_t>(sq)];
        if (w != 0 && !BotRules::Covered(w) && BotRules::Color(w) == color && KindOfType(BotRules::Type(w)) == KindGeneral)
            return sq;
    }
    return -1;
}

bool BotSearch::GivesCheck(const Node& node, uint32_t move, int32_t mover, int general) {
    if (BotRules::Covered(mover) || !MayCheck(move, mover, general)) return false;
    Position after = node.Pos;
    BotRules::Play(after, FromX(move), FromY(move), ToX(move), ToY(move));
    return BotRules::InDanger(after, BotRules::Opponent(node.Side));
}

bool BotSearch::NullMoveSafe(const Node& node) {
    int attackers = 0;
    for (int32_t w : node.Pos.Cells) {
        if (w == 0 || BotRules::Color(w) != node.Side) continue;
        const BotKind kind = BotRules::Covered(w) ? KindNone : KindOfType(BotRules::Type(w));
        if (BotRules::Covered(w) || kind == KindChariot || kind == KindHorse || kind == KindCannon) ++attackers;
    }
    return attackers >= 2;
}

int BotSearch::Search(const Node& node, int depth, int alpha, int beta, int ply, bool allowNull) {
    CountNode();
    if (mStopped) return 0;
    const bool inCheck = BotRules::InDanger(node.Pos, node.Side);
    mPath[mBase + ply] = node.Hash;
    mChecked[mBase + ply] = inCheck ? 1 : 0;
    if (ply > 0) {
        if (auto repeated = Repetition(ply)) return *repeated;
    }
    if (ply >= MaxPly - 1) return BotEval::Evaluate(node.Pos, node.Pool, node.Side);

    if (inCheck && ply < MaxPly / 2) ++depth;
    if (depth <= 0) return Quiesce(node, alpha, beta, ply, 0);

    const int originalAlpha = alpha;
    const bool pv = beta - alpha > 1;
    uint32_t ttMove = 0;
    const TtEntry e = Probe(node.Hash);
    if (e.Bound != BoundNone) {
        ttMove = e.Move;
        if (ply > 0 && e.Depth >= depth) {
            int score = e.Score;
            if (score >= MateBound) score -= ply;
            if (score <= -MateBound) score += ply;
            if (e.Bound == BoundExact) return score;
            if (e.Bound == BoundLower && score >= beta) return score;
            if (e.Bound == BoundUpper && score <= alpha) return score;
        }
    }

    int standing = -Infinity;
    if (!pv && !inCheck && ply > 0 && std::abs(beta) < MateBound) {
        standing = BotEval::Evaluate(node.Pos, node.Pool, node.Side);
        // Far above beta near the horizon: the opponent will not let it come to this.
        if (depth <= 3 && standing - FutilityMargin * depth >= beta) return standing - FutilityMargin * depth;
        // Even passing keeps it above beta: a real move will too (not in bare endings, where
        // having to move can be what loses).
        if (allowNull && depth >= 3 && standing >= beta && NullMoveSafe(node)) {
            Node passed = node;
            passed.Side = BotRules::Opponent(node.Side);
            passed.Hash ^= ZobristKeys().BlueToMove;
            mFloor[ply + 1] = mBase + ply + 1;
            const int reduction = depth >= 7 ? 3 : 2;
            const int v = -Search(passed, depth - 1 - reduction, -beta, -beta + 1, ply + 1, false);
            if (mStopped) return 0;
            if (v >= beta) return v >= MateBound ? beta : v;
        }
    }

    // So far below alpha near the horizon that a quiet move will not lift it there: only
    // captures, checks and the moves ordered first are searched.
    const bool futile = standing != -Infinity && depth < static_cast<int>(QuietFutilityMargin.size()) &&
                        std::abs(alpha) < MateBound && standing + QuietFutilityMargin[depth] <= alpha;
    const int enemyGeneral = futile ? GeneralSquare(node.Pos, BotRules::Opponent(node.Side)) : -1;

    MoveList list;
    Generate(node, false, true, ttMove, ply, list);
    int best = -Infinity;
    uint32_t bestMove = 0;
    int legalCount = 0;
    constexpr int MaxQuiets = 64;
    std::array<uint32_t, MaxQuiets> quiets;
    int quietCount = 0;
    for (int i = 0; i < list.Size; ++i) {
        const uint32_t m = PickNext(list, i);
        bool legal = false, exact = false;
        int score;
        if (legalCount == 0) {
            score = SearchMove(node, m, depth - 1, alpha, beta, ply, 0, false, legal, exact);
        } else {
            // Late quiet moves of a well-ordered list rarely matter: a shallower look first, and
            // near the horizon none at all.
            int reduction = 0;
            const int32_t mover = BotRules::At(node.Pos, FromX(m), FromY(m));
            const bool late = !inCheck && m != ttMove && m != mKillers[ply][0] && m != mKillers[ply][1] &&
                              BotRules::At(node.Pos, ToX(m), ToY(m)) == 0 && !BotRules::Covered(mover);
            if (late && !pv && depth <= 3 && legalCount >= 4 + 3 * depth * depth && best > -MateBound) continue;
            if (late && futile && best > -MateBound && !GivesCheck(node, m, mover, enemyGeneral)) continue;
            if (late && depth >= 3 && legalCount >= 3) {
                reduction = 1 + (legalCount >= 8 ? 1 : 0) + (depth >= 6 && legalCount >= 16 ? 1 : 0) - (pv ? 1 : 0);
                reduction = std::clamp(reduction, 0, depth - 2);
            }
            score = SearchMove(node, m, depth - 1 - reduction, alpha, alpha + 1, ply, 0, false, legal, exact);
            if (reduction > 0 && legal && !exact && !mStopped && score > alpha)
                score = SearchMove(node, m, depth - 1, alpha, alpha + 1, ply, 0, false, legal, exact);
            if (legal && !exact && !mStopped && score > alpha && score < beta)
                score = SearchMove(node, m, depth - 1, alpha, beta, ply, 0, false, legal, exact);
        }
        if (mStopped) return 0;
        if (!legal) continue;
        ++legalCount;
        if (score <= alpha && BotRules::At(node.Pos, ToX(m), ToY(m)) == 0 && quietCount < MaxQuiets)
            quiets[quietCount++] = m;
        if (score > best) {
            best = score;
            bestMove = m;
            if (score > alpha) alpha = score;
            if (alpha >= beta) {
                if (BotRules::At(node.Pos, ToX(m), ToY(m)) == 0) {
                    if (mKillers[ply][0] != m) {
                        mKillers[ply][1] = mKillers[ply][0];
                        mKillers[ply][0] = m;
                    }
                    int& h = mHistory[(node.Side * 90 + FromSquare(m)) * 90 + ToSquare(m)];
                    h = std::min(h + depth * depth, HistoryCap);
                    // The quiet moves tried before it did not cut: they go down.
                    for (int j = 0; j < quietCount; ++j) {
                        int& q = mHistory[(node.Side * 90 + FromSquare(quiets[j])) * 90 + ToSquare(quiets[j])];
                        q = std::max(q - depth * depth, 0);
                    }
                }
                break;
            }
        }
    }
    // No legal move loses, stalemate included.
    if (legalCount == 0) return -Mate + ply;

    const uint8_t bound = best <= originalAlpha ? BoundUpper : best >= beta ? BoundLower : BoundExact;
    Store(node.Hash, depth, best, ply, bound, bestMove);
    return best;
}

int BotSearch::Quiesce(const Node& node, int alpha, int beta, int ply, int qply) {
    CountNode();
    if (mStopped) return 0;
    if (qply >= MaxQuiescencePly || ply >= MaxPly - 1) return BotEval::Evaluate(node.Pos, node.Pool, node.Side);

    // Near the horizon a side in check gets every reply searched (there is no standing still);
    // otherwise, and deeper down, only captures by face-up pieces count.
    const bool full = qply < QuiescenceFullPly;
    const bool inCheck = full && BotRules::InDanger(node.Pos, node.Side);
    int best = -Infinity;
    if (!inCheck) {
        best = BotEval::Evaluate(node.Pos, node.Pool, node.Side);
        if (best >= beta) return best;
        if (best > alpha) alpha = best;
    }

    // At the horizon itself quiet checks by face-up pieces count too: a mate or a won piece often
    // starts with one.
    const bool checks = !inCheck && qply < QuiescenceCheckPly;
    const int enemyGeneral = checks ? GeneralSquare(node.Pos, BotRules::Opponent(node.Side)) : -1;
    MoveList list;
    Generate(node, !inCheck && !checks, true, 0, MaxPly + 1, list);
    const int coveredValue[3] = {0, BotEval::CoveredValue(node.Pool, 1), BotEval::CoveredValue(node.Pool, 2)};
    int legalCount = 0;
    for (int i = 0; i < list.Size; ++i) {
        const uint32_t m = PickNext(list, i);
        const int32_t victim = BotRules::At(node.Pos, ToX(m), ToY(m));
        if (!inCheck && victim == 0) {
            if (!GivesCheck(node, m, BotRules::At(node.Pos, FromX(m), FromY(m)), enemyGeneral)) continue;
        } else if (!inCheck && best + BotEval::CaptureValue(victim, coveredValue) + DeltaMargin <= alpha) {
            // A capture that even with a margin cannot lift the standing score to alpha is not
            // worth a look.
            continue;
        } else if (!inCheck && list.Items[i].Order < 0) {
            // Nor one that loses material in the exchange on its square.
            continue;
        }
        bool legal = false, exact = false;
        const int score = SearchMove(node, m, 0, alpha, beta, ply, qply, true, legal, exact);
        if (mStopped) return 0;
        if (!legal) continue;
        ++legalCount;
        if (score > best) {
            best = score;
            if (score > alpha) alpha = score;
            if (alpha >= beta) break;
        }
    }
    if (inCheck && legalCount == 0) return -Mate + ply;
    return best;
}

void BotSearch::TakeBack(const Node& root, const std::vector<int32_t>& recent) {
    std::vector<std::pair<uint64_t, uint8_t>> earlier;  // newest first
    Node node = root;
    for (auto it = recent.rbegin(); it != recent.rend(); ++it) {
        const int32_t m = *it;
        const int fx = MoveFromX(m), fy = MoveFromY(m), tx = MoveToX(m), ty = MoveToY(m);
        const int32_t w = BotRules::At(node.Pos, tx, ty);
        const int mover = BotRules::Opponent(node.Side);
        if (!OnBoard(fx, fy) || !OnBoard(tx, ty) || w == 0 || BotRules::Covered(w) || BotRules::Color(w) != mover ||
            BotRules::At(node.Pos, fx, fy) != 0)
            break;
        Position before = node.Pos;
        if (!UndoMove(before, m, 0)) break;
        // Only a move the piece could have made there belongs to this game.
        bool reaches = false;
        BotRules::ForEachTarget(before, BotRules::At(before, fx, fy),
                                [&](int x, int y) { reaches = reaches || (x == tx && y == ty); });
        if (!reaches) break;
        node.Pos = before;
        node.Side = mover;
        node.Hash = HashOf(node);
        earlier.emplace_back(node.Hash, BotRules::InDanger(node.Pos, node.Side) ? 1 : 0);
    }
    mBase = static_cast<int>(earlier.size());
    mPath.assign(static_cast<size_t>(mBase + MaxPly + 2), 0);
    mChecked.assign(mPath.size(), 0);
    for (size_t i = 0; i < earlier.size(); ++i) {
        mPath[static_cast<size_t>(mBase) - 1 - i] = earlier[i].first;
        mChecked[static_cast<size_t>(mBase) - 1 - i] = earlier[i].second;
    }
}

std::optional<BotMove> BotSearch::Run(const Position& visible, int side, BotSearchInfo* info) {
    if (info != nullptr) *info = BotSearchInfo{};
    if (side != 1 && side != 2) return std::nullopt;
    // The budget counts from here: clearing a large table takes part of it.
    const auto start = std::chrono::steady_clock::now();

    Node root;
    root.Pos = MaskHidden(visible);
    root.Pool = HiddenPool::FromVisible(root.Pos, mOptions.Captured);
    root.Side = side;
    root.Hash = HashOf(root);
    TakeBack(root, mOptions.Recent);
    ChooseTable(root);
    mPath[static_cast<size_t>(mBase)] = root.Hash;
    mChecked[static_cast<size_t>(mBase)] = BotRules::InDanger(root.Pos, side) ? 1 : 0;
    mFloor[0] = 0;

    mNodes = 0;
    mStopped = false;
    mHasDeadline = mOptions.TimeLimitSeconds > 0;
    if (mHasDeadline) {
        mDeadline = start +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(mOptions.TimeLimitSeconds));
    }

    // Root moves are filtered for legality once; the choice is always among them.
    std::vector<RootMove> moves;
    {
        MoveList list;
        Generate(root, false, true, 0, 0, list);
        for (int i = 0; i < list.Size; ++i) {
            const uint32_t m = PickNext(list, i);
            Position after = root.Pos;
            BotRules::Play(after, FromX(m), FromY(m), ToX(m), ToY(m));
            if (!BotRules::InDanger(after, side)) moves.push_back(RootMove{m, -Infinity, false});
        }
    }
    if (moves.empty()) return std::nullopt;

    std::vector<RootMove> completed = moves;
    int completedDepth = 0;
    bool promoted = false;
    const int maxDepth = std::clamp(mOptions.MaxDepth, 1, MaxPly / 2);
    for (int depth = std::min(mFirstDepth, maxDepth); depth <= maxDepth; ++depth) {
        int best = -Infinity;
        bool aborted = false;
        size_t finished = 0;
        for (size_t i = 0; i < moves.size(); ++i) {
            RootMove& rm = moves[i];
            bool legal = false, exact = false;
            int score;
            if (i == 0) {
                // The last iteration's score is a good guess: a narrow window around it first,
                // widened on the side it fails.
                int lo = -Infinity, hi = Infinity, delta = AspirationWindow;
                if (depth >= 4 && completedDepth > 0 && std::abs(completed[0].Score) < MateBound) {
                    lo = completed[0].Score - delta;
                    hi = completed[0].Score + delta;
                }
                for (;;) {
                    score = SearchMove(root, rm.Move, depth - 1, lo, hi, 0, 0, false, legal, exact);
                    if (mStopped || exact || (score > lo && score < hi)) break;
                    delta *= 3;
                    if (score <= lo) lo = delta > 2'000 ? -Infinity : std::max(score - delta, -Infinity);
                    if (score >= hi) hi = delta > 2'000 ? Infinity : std::min(score + delta, Infinity);
                }
                exact = true;
            } else {
                // Near-equal moves get an exact score too, so that the choice among them is fair.
                const int margin = best < MateBound ? std::max(mOptions.VarietyMargin, 0) : 0;
                const int floor = best - margin;
                score = SearchMove(root, rm.Move, depth - 1, floor, floor + 1, 0, 0, false, legal, exact);
                if (!exact && !mStopped && score > floor)
                    score = SearchMove(root, rm.Move, depth - 1, floor, Infinity, 0, 0, false, legal, exact);
                exact = exact || score > floor;
            }
            if (mStopped) {
                aborted = true;
                break;
            }
            rm.Score = score;
            rm.Exact = exact;
            best = std::max(best, score);
            finished = i + 1;
        }
        if (aborted) {
            // Even a cut-short first iteration has an answer: the best of the moves it finished,
            // else the first in capture order.
            if (completedDepth == 0) {
                std::stable_sort(moves.begin(), moves.end(),
                                 [](const RootMove& a, const RootMove& b) { return a.Score > b.Score; });
                completed = moves;
                for (RootMove& rm : completed) rm.Exact = false;
            } else if (finished > 1) {
                // A move that beat the previous best at the deeper depth is worth playing even
                // though the iteration did not finish; the older scores are not comparable to it.
                size_t top = 0;
                for (size_t i = 1; i < finished; ++i)
                    if (moves[i].Exact && moves[i].Score > moves[top].Score) top = i;
                if (top != 0) {
                    completed.assign(1, moves[top]);
                    promoted = true;
                }
            }
            break;
        }
        std::stable_sort(moves.begin(), moves.end(), [](const RootMove& a, const RootMove& b) {
            if (a.Exact != b.Exact) return a.Exact;
            return a.Score > b.Score;
        });
        completed = moves;
        completedDepth = depth;
        if (moves.size() == 1 || std::abs(moves[0].Score) >= MateBound) break;
        // Each iteration costs several times the one before: with less than half the budget
        // left the next would most likely be cut short (its finished moves still count when the
        // whole budget is to be used).
        if (mHasDeadline && !mOptions.WholeBudget &&
            std::chrono::steady_clock::now() >= start + (mDeadline - start) / 2)
            break;
    }

    const int bestScore = completed[0].Score;
    std::vector<uint32_t> candidates;
    if (!promoted && std::abs(bestScore) < MateBound && mOptions.VarietyMargin > 0) {
        for (const RootMove& rm : completed)
            if (rm.Exact && rm.Score >= bestScore - mOptions.VarietyMargin) candidates.push_back(rm.Move);
    }
    if (candidates.empty()) candidates.push_back(completed[0].Move);
    uint64_t state = mOptions.Seed ^ root.Hash;
    const uint32_t chosen = candidates[SplitMix(state) % candidates.size()];
    int chosenScore = bestScore;
    for (const RootMove& rm : completed)
        if (rm.Move == chosen) chosenScore = rm.Score;

    if (info != nullptr) {
        info->Depth = completedDepth;
        info->Nodes = mNodes;
        info->Score = chosenScore;
        info->Candidates = static_cast<int>(candidates.size());
    }
    return ToBotMove(chosen);
}
