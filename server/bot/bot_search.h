#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "server/bot/bot.h"
#include "server/bot/bot_view.h"

// Iterative-deepening alpha-beta (principal variation search, transposition table, killer and
// history ordering, captures that lose material in the exchange tried late, check extension,
// null-move and late-move reductions, futility pruning near the horizon (of the node far above
// beta, of quiet moves far below alpha), a quiescence search of captures that do not lose
// material and, at its first ply, checks; repetitions) over the shared rules engine.
// The first move of a face-down piece reveals it: near the root the search averages over every
// kind the piece may turn out to be, weighted by what is still unrevealed; near the leaves it
// searches the likeliest kind and corrects the material by the average. Either way the result
// never depends on the piece's true type.
// One slot of the transposition table, read and written by several threads at once without a
// lock: the key is stored xor the data, so that a slot torn by two writers never matches.
struct BotTableSlot {
    uint64_t Check = 0;
    uint64_t Data = 0;
};

class BotSearch {
public:
    static constexpr int Infinity = 1'000'000;
    static constexpr int Mate = 100'000;
    static constexpr int MateBound = Mate - 1'000;

    explicit BotSearch(const BotOptions& opts);
    std::optional<BotMove> Run(const Position& visible, int side, BotSearchInfo* info);
    // Makes this search a helper of another one on the same position (several threads on one
    // question): it shares that one's table and starts its deepening one ply further when `skew`
    // is set, so that the threads do not all search the same tree at the same time.
    void Help(std::vector<BotTableSlot>* table, bool skew);
    // Chooses the table a search of this position uses (see BotOptions::KeepTable) ahead of Run,
    // for helpers to share.
    std::vector<BotTableSlot>* PrepareTable(const Position& visible, int side);

private:
    static constexpr int MaxPly = 64;
    static constexpr int MaxQuiescencePly = 6;
    // Check evasions are searched only this close to the horizon: deeper in a capture sequence
    // they would multiply the tree for little gain.
    static constexpr int QuiescenceFullPly = 2;
    // Quiet checks are searched only this close to the horizon.
    static constexpr int QuiescenceCheckPly = 1;
    // A reveal is averaged over every identity at the root and where this much depth remains
    // below it; nearer the leaves the likeliest identity stands for all.
    static constexpr int ChanceFullDepth = 4;
    static constexpr int MaxMoves = 192;
    // In an average over identities a mate counts as a large win rather than a mate: it is
    // only a chance of one.
    static constexpr int ChanceCap = 3'000;
    // What a perpetual check is worth to the side it is given to (under the rule that the
    // checker loses): a sure win, but kept out of the mate range, since a score that depends on
    // the path must not stop the deepening nor pass for a mate in the table.
    static constexpr int PerpetualWin = 20'000;
    // A quiet node this many points per ply of depth above beta on its static value is cut.
    static constexpr int FutilityMargin = 120;
    // A quiet move this many points short of alpha on the static value, by the depth left, is not
    // searched.
    static constexpr std::array<int, 4> QuietFutilityMargin = {0, 200, 350, 500};
    // What a capture in the quiescence search may gain beyond the piece it takes (placement,
    // mobility).
    static constexpr int DeltaMargin = 200;
    // Half-width of the first root move's window around the last iteration's score.
    static constexpr int AspirationWindow = 40;

    struct Node {
        Position Pos;
        HiddenPool Pool;
        int Side = 1;
        uint64_t Hash = 0;
    };
    struct ScoredMove {
        uint32_t Move;
        int Order;
    };
    struct MoveList {
        std::array<ScoredMove, MaxMoves> Items;
        int Size = 0;
    };
    struct TtEntry {
        int32_t Score = 0;
        uint32_t Move = 0;
        int Depth = -1;
        uint8_t Bound = 0;
    };
    enum : uint8_t { BoundNone = 0, BoundUpper = 1, BoundLower = 2, BoundExact = 3 };
    struct RootMove {
        uint32_t Move = 0;
        int Score = -Infinity;
        bool Exact = false;
    };

    int Search(const Node& node, int depth, int alpha, int beta, int ply, bool allowNull = true);
    int Quiesce(const Node& node, int alpha, int beta, int ply, int qply);
    // Plays `move` and searches the reply; `legal` tells whether the move was legal at all,
    // `exact` whether the score is exact whatever the window.
    int SearchMove(const Node& node, uint32_t move, int depth, int alpha, int beta, int ply, int qply,
                   bool quiescence, bool& legal, bool& exact);
    int SearchChild(const Node& child, int depth, int alpha, int beta, int ply, int qply, bool quiescence);

    void Generate(const Node& node, bool capturesOnly, bool coveredMovers, uint32_t ttMove, int ply,
                  MoveList& list) const;
    static uint32_t PickNext(MoveList& list, int from);
    uint64_t HashOf(const Node& node) const;
    // The score of the position at `ply` when it repeats one on the path (or before the root).
    std::optional<int> Repetition(int ply) const;
    // Enough pieces that could attack for a pass to be a fair test (no zugzwang-like ending).
    static bool NullMoveSafe(const Node& node);
    // Whether the face-up `mover` playing `move` can check the general on square `general` at
    // all: a cheap test before the real one.
    static bool MayCheck(uint32_t move, int32_t mover, int general);
    // Whether `move` by the face-up `mover` checks the general on square `general` (-1: none).
    static bool GivesCheck(const Node& node, uint32_t move, int32_t mover, int general);
    // The square of `color`'s face-up general, -1 when it is not on the board.
    static int GeneralSquare(const Position& pos, int color);
    // The positions the given quiet moves passed through, taken back from the root.
    void TakeBack(const Node& root, const std::vector<int32_t>& recent);
    void CountNode();
    void Store(uint64_t key, int depth, int score, int ply, uint8_t bound, uint32_t move);
    // The entry stored for `key`, if the table holds one (BoundNone otherwise).
    TtEntry Probe(uint64_t key) const;
    // Points mTable at the table this search of `root` uses (see BotOptions::KeepTable).
    void ChooseTable(const Node& root);

    BotOptions mOptions;
    std::chrono::steady_clock::time_point mDeadline;
    bool mHasDeadline = false;
    bool mStopped = false;
    uint64_t mNodes = 0;
    // The table searched with: this search's own, the thread's kept one (KeepTable), or the one
    // of the search this one helps (Helping).
    std::vector<BotTableSlot> mOwnTable;
    std::vector<BotTableSlot>* mTable = &mOwnTable;
    bool mHelper = false;
    bool mTablePrepared = false;
    std::vector<int> mHistory;  // [side][from square][to square]
    std::array<std::array<uint32_t, 2>, MaxPly + 1> mKillers{};
    // Hashes and check flags (side to move in check) of the positions before the root, then of
    // the path: the root at index mBase. A repetition is looked for down to mFloor[ply], the
    // last capture, reveal or pass.
    std::vector<uint64_t> mPath;
    std::vector<uint8_t> mChecked;
    int mBase = 0;
    std::array<int, MaxPly + 2> mFloor{};
    int mFirstDepth = 1;
};
