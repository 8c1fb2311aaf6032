#include "rules/move_gen.h"

#include <cstdlib>

// Squares are indexed y * 9 + x. The tables below are built once at compile time, so the hot path
// is table walks over the 90 words with no allocation.
namespace {

constexpr int kSquares = 90;
constexpr int32_t kTypeGeneral = 1;

// Squares go up to 89, so int8_t holds any of them. The fixed-size lists are valid only up to
// their Len or Count entry; the slots after that are zero, which is also a real square.
struct Tables {
    int8_t X[kSquares]{};
    int8_t Y[kSquares]{};
    PieceKind DefaultKind[kSquares]{};
    // Has a slot for each value a type byte can take, so a lookup needs no range check.
    PieceKind TypeKind[256]{};
    // Rays in target order: left, right, up (row + 1), down (row - 1).
    int8_t Ray[kSquares][4][9]{};
    int8_t RayLen[kSquares][4]{};
    // Horse moves in target order: (leg, target).
    int8_t HorseLeg[kSquares][8]{};
    int8_t HorseTo[kSquares][8]{};
    int8_t HorseCount[kSquares]{};
    // Squares from which a horse reaches this square, with the leg it needs empty.
    int8_t HorseFromLeg[kSquares][8]{};
    int8_t HorseFrom[kSquares][8]{};
    int8_t HorseFromCount[kSquares]{};
};

constexpr Tables BuildTables() {
    Tables t{};
    for (int sq = 0; sq < kSquares; ++sq) {
        t.X[sq] = static_cast<int8_t>(sq % 9);
        t.Y[sq] = static_cast<int8_t>(sq / 9);
        t.DefaultKind[sq] = KindOf(DefaultBoard[sq / 9][sq % 9]);
    }
    for (int type = 0; type < 256; ++type) t.TypeKind[type] = KindOf(static_cast<PieceType>(type));
    constexpr int rayDir[4][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
    for (int sq = 0; sq < kSquares; ++sq) {
        const int x = sq % 9, y = sq / 9;
        for (int d = 0; d < 4; ++d) {
            int n = 0;
            for (int tx = x + rayDir[d][0], ty = y + rayDir[d][1]; OnBoard(tx, ty);
                 tx += rayDir[d][0], ty += rayDir[d][1]) {
                // Squares are stored nearest first, which the sliding pieces rely on to find the
                // first blocker. From square 40 (column 4, row 4) the left ray is 39, 38, 37, 36
                // with length 4.
                t.Ray[sq][d][n++] = static_cast<int8_t>(ty * 9 + tx);
            }
            t.RayLen[sq][d] = static_cast<int8_t>(n);
        }
        int n = 0;
        for (int leg = 0; leg < 4; ++leg) {
            // The leg is the orthogonal neighbour of the horse, and the second offset leads from
            // the leg to the target. A leg off the board rules out both of its targets.
            const int lx = x + HorseDirect1[leg][0], ly = y + HorseDirect1[leg][1];
            if (!OnBoard(lx, ly)) continue;
            for (int k = 0; k < 2; ++k) {
                const int tx = lx + HorseDirect2[leg][k][0], ty = ly + HorseDirect2[leg][k][1];
                if (!OnBoard(tx, ty)) continue;
                t.HorseLeg[sq][n] = static_cast<int8_t>(ly * 9 + lx);
                t.HorseTo[sq][n] = static_cast<int8_t>(ty * 9 + tx);
                ++n;
            }
        }
        t.HorseCount[sq] = static_cast<int8_t>(n);
    }
    // Inverts the finished forward lists, so it must run after the loop above. The inverse is
    // needed because the leg stands beside the horse and not beside its target: a horse on 20
    // reaches 39 over leg 29, but one on 39 reaches 20 over leg 30.
    for (int from = 0; from < kSquares; ++from) {
        for (int i = 0; i < t.HorseCount[from]; ++i) {
            const int to = t.HorseTo[from][i];
            const int n = t.HorseFromCount[to]++;
            t.HorseFrom[to][n] = static_cast<int8_t>(from);
            t.HorseFromLeg[to][n] = t.HorseLeg[from][i];
        }
    }
    return t;
}

constexpr Tables kT = BuildTables();

inline int32_t ColorBits(int32_t word) { return word & 3; }
inline int32_t TypeByte(int32_t word) { return (word >> 8) & 0xFF; }
inline bool Covered(int32_t word) { return (word & kCoveredBit) != 0; }
// A type outside 1..16 moves nowhere (and attacks nothing), covered or not.
inline PieceKind KindAt(int32_t word, int sq) {
    // A covered piece takes the kind that starts on its square, so it has no moves on a square
    // where no piece starts.
    const PieceKind own = kT.TypeKind[TypeByte(word)];
    return Covered(word) && own != PieceKind::None ? kT.DefaultKind[sq] : own;
}
// The mask keeps just the type byte and the colour bits, so position and cover do not matter to
// the comparison.
inline bool IsGeneralOf(int32_t word, int32_t color) { return (word & 0xFF03) == ((kTypeGeneral << 8) | color); }

constexpr int32_t kRed = static_cast<int32_t>(PieceColor::Red);

// Calls f(targetSquare) for every pseudo-legal target of `word` standing on `sq`, in target order.
template <typename F>
inline void ForEachTarget(const int32_t* cells, bool tovik, int32_t word, int sq, F&& f) {
    const int32_t color = ColorBits(word);
    const int x = kT.X[sq], y = kT.Y[sq];
    const bool red = color == kRed;
    // An empty square or a piece of another colour may be entered. The test for 0 comes first
    // because an empty word has colour bits of its own value, not a side's.
    auto freeFor = [&](int to) { return cells[to] == 0 || ColorBits(cells[to]) != color; };
    switch (KindAt(word, sq)) {
        case PieceKind::General:
            for (const auto& d : NormalUnit) {
                const int tx = x + d[0], ty = y + d[1];
                if (tx < 3 || tx > 5) continue;
                // Red's palace is rows 0 to 2, and any other colour gets rows 7 to 9; the columns
                // are 3 to 5 for both.
                if (red ? (ty < 0 || ty > 2) : (ty < 7 || ty > 9)) continue;
                const int to = ty * 9 + tx;
                if (freeFor(to)) f(to);
            }
            break;
        case PieceKind::Advisor: {
            // In the covered variant an advisor that is face up may use all columns. One that
            // moves as an advisor while covered keeps to columns 3 to 5, though the row limit is
            // lifted for both.
            const bool anyColumn = tovik && !Covered(word);
            for (const auto& d : CrossUnit) {
                const int tx = x + d[0], ty = y + d[1];
                if (anyColumn ? (tx < 0 || tx > 8) : (tx < 3 || tx > 5)) continue;
                if (tovik ? (ty < 0 || ty > 9) : red ? (ty < 0 || ty > 2) : (ty < 7 || ty > 9)) continue;
                const int to = ty * 9 + tx;
                if (freeFor(to)) f(to);
            }
            break;
        }
        case PieceKind::Elephant: {
            constexpr int steps[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
            for (const auto& d : steps) {
                const int tx = x + 2 * d[0], ty = y + 2 * d[1];
                if (!OnBoard(tx, ty)) continue;
                if (!tovik && (red ? ty > 4 : ty < 5)) continue;
                // The eye lies midway between two squares already known to be on the board, so
                // this index needs no check of its own.
                if (cells[(y + d[1]) * 9 + x + d[0]] != 0) continue;
                const int to = ty * 9 + tx;
                if (freeFor(to)) f(to);
            }
            break;
        }
        case PieceKind::Horse:
            for (int i = 0, n = kT.HorseCount[sq]; i < n; ++i) {
                if (cells[kT.HorseLeg[sq][i]] != 0) continue;
                const int to = kT.HorseTo[sq][i];
                if (freeFor(to)) f(to);
            }
            break;
        case PieceKind::Chariot:
            for (int d = 0; d < 4; ++d) {
                const int8_t* ray = kT.Ray[sq][d];
                for (int i = 0, n = kT.RayLen[sq][d]; i < n; ++i) {
                    const int to = ray[i];
                    if (cells[to] == 0) {
                        f(to);
                        continue;
                    }
                    if (ColorBits(cells[to]) != color) f(to);
                    break;
                }
            }
            break;
        case PieceKind::Cannon:
            for (int d = 0; d < 4; ++d) {
                const int8_t* ray = kT.Ray[sq][d];
                const int n = kT.RayLen[sq][d];
                int i = 0;
                // The first loop yields the empty squares before the screen. With pieces at ray
                // indices 1 and 3, it yields index 0, the second loop starts at 2, skips that
                // empty square and may capture at 3. Without a screen i equals n, and the second
                // loop does not run.
                for (; i < n && cells[ray[i]] == 0; ++i) f(ray[i]);
                for (++i; i < n; ++i) {  // past the screen
                    const int to = ray[i];
                    if (cells[to] == 0) continue;
                    if (ColorBits(cells[to]) != color) f(to);
                    break;
                }
            }
            break;
        case PieceKind::Soldier: {
            const int ty = red ? y + 1 : y - 1;
            if (ty >= 0 && ty <= 9 && freeFor(ty * 9 + x)) f(ty * 9 + x);
            // Sideways steps need the river crossed: Red has them from row 5 up, the other side
            // from row 4 down.
            if (red ? y <= 4 : y >= 5) break;
            if (x <= 7 && freeFor(sq + 1)) f(sq + 1);
            if (x >= 1 && freeFor(sq - 1)) f(sq - 1);
            break;
        }
        case PieceKind::None:
            break;
    }
}

// Whether a piece of a colour other than `color` attacks the square g (where a general of `color`
// stands), with exactly the reach ForEachTarget gives it, or the other general faces it. A piece of
// type General attacks only by facing, along its column toward `color`'s home side.
bool Attacked(const int32_t* cells, bool tovik, int g, int32_t color) {
    const int gx = kT.X[g], gy = kT.Y[g];
    const int facingDir = color == kRed ? 2 : 3;  // from g: up when Red is attacked, down otherwise
    // One scan of each ray settles three threats: the first piece can be a chariot or the facing
    // general, and the second can be a cannon using the first as its screen, whatever colour that
    // screen has.
    for (int d = 0; d < 4; ++d) {
        const int8_t* ray = kT.Ray[g][d];
        const int n = kT.RayLen[g][d];
        int i = 0;
        while (i < n && cells[ray[i]] == 0) ++i;
        if (i == n) continue;
        const int32_t first = cells[ray[i]];
        if (ColorBits(first) != color) {
            // A general in another direction is no threat itself, but the scan goes on, because it
            // still screens for a cannon behind it.
            if (TypeByte(first) == kTypeGeneral) {
                if (d == facingDir) return true;
            } else if (KindAt(first, ray[i]) == PieceKind::Chariot) {
                return true;
            }
        }
        for (++i; i < n; ++i) {
            const int32_t second = cells[ray[i]];
            if (second == 0) continue;
            if (ColorBits(second) != color && TypeByte(second) != kTypeGeneral &&
                KindAt(second, ray[i]) == PieceKind::Cannon) {
                return true;
            }
            // The second piece decides the ray; a cannon farther away would have two pieces in
            // between.
            break;
        }
    }
    for (int i = 0, n = kT.HorseFromCount[g]; i < n; ++i) {
        const int s = kT.HorseFrom[g][i];
        const int32_t p = cells[s];
        // Uses the leg beside the attacking horse, as stored in the inverse table.
        if (p == 0 || cells[kT.HorseFromLeg[g][i]] != 0) continue;
        if (ColorBits(p) != color && TypeByte(p) != kTypeGeneral && KindAt(p, s) == PieceKind::Horse) return true;
    }
    // One step orthogonally: soldiers, and a covered piece on a general's start square.
    const bool inAnyPalaceColumn = gx >= 3 && gx <= 5;
    for (int k = 0; k < 4; ++k) {
        const int sx = gx - NormalUnit[k][0], sy = gy - NormalUnit[k][1];
        if (!OnBoard(sx, sy)) continue;
        const int s = sy * 9 + sx;
        const int32_t p = cells[s];
        if (p == 0 || ColorBits(p) == color || TypeByte(p) == kTypeGeneral) continue;
        const bool red = ColorBits(p) == kRed;
        const PieceKind kind = KindAt(p, s);
        if (kind == PieceKind::Soldier) {
            // In the general's own column a soldier attacks only straight ahead; from the side it
            // must already have crossed the river.
            if (sx == gx) {
                if (gy == sy + (red ? 1 : -1)) return true;
            } else if (red ? sy >= 5 : sy <= 4) {
                return true;
            }
        } else if (kind == PieceKind::General) {
            // Reached only by a piece of another type that moves as a general, so it keeps the
            // palace limits on the square it attacks.
            if (inAnyPalaceColumn && (red ? gy <= 2 : gy >= 7)) return true;
        }
    }
    // Advisors one step diagonally, elephants two steps diagonally over an empty eye.
    for (const auto& d : CrossUnit) {
        const int ex = gx + d[0], ey = gy + d[1];
        if (!OnBoard(ex, ey)) continue;
        const int e = ey * 9 + ex;
        const int32_t p = cells[e];
        if (p != 0) {
            if (ColorBits(p) != color && TypeByte(p) != kTypeGeneral && KindAt(p, e) == PieceKind::Advisor) {
                const bool red = ColorBits(p) == kRed;
                // The limits apply to the square being entered, as in the advisor case of
                // ForEachTarget, so they test the attacked general's column and row.
                const bool columnOk = (tovik && !Covered(p)) || inAnyPalaceColumn;
                const bool rowOk = tovik || (red ? gy <= 2 : gy >= 7);
                if (columnOk && rowOk) return true;
            }
            continue;  // an occupied eye blocks the elephant behind it
        }
        const int sx = ex + d[0], sy = ey + d[1];
        if (!OnBoard(sx, sy)) continue;
        const int s = sy * 9 + sx;
        const int32_t q = cells[s];
        if (q == 0 || ColorBits(q) == color || TypeByte(q) == kTypeGeneral) continue;
        if (KindAt(q, s) != PieceKind::Elephant) continue;
        if (tovik || (ColorBits(q) == kRed ? gy <= 4 : gy >= 5)) return true;
    }
    return false;
}

// Scans the whole board, so a side without a general is not in danger, and a side with several is
// in danger when one of them is attacked.
bool IsDangerCells(const int32_t* cells, bool tovik, int32_t color) {
    for (int sq = 0; sq < kSquares; ++sq) {
        if (IsGeneralOf(cells[sq], color) && Attacked(cells, tovik, sq, color)) return true;
    }
    return false;
}

inline int32_t MovedWord(int32_t word, int to) { return MovedPieceData(word, kT.X[to], kT.Y[to]); }

// The move tree walker: make and unmake on one working copy of the squares.
class Walker {
public:
    explicit Walker(const Position& pos) : mTovik(pos.IsTovik) {
        for (int i = 0; i < kSquares; ++i) mCells[i] = pos.Cells[i];
    }

    // Calls f(from, to) for every legal move of `color`, board order then target order; f returns
    // false to stop. The position is as it was whenever f runs.
    template <typename F>
    bool ForEachLegal(int32_t color, F&& f) {
        int pieces[kSquares];
        int pieceCount = 0;
        int general = -1;
        int generalCount = 0;
        for (int sq = 0; sq < kSquares; ++sq) {
            const int32_t w = mCells[sq];
            if (w == 0 || ColorBits(w) != color) continue;
            pieces[pieceCount++] = sq;
            if (TypeByte(w) == kTypeGeneral) {
                general = sq;
                ++generalCount;
            }
        }
        const bool inCheck = generalCount == 1 && Attacked(mCells, mTovik, general, color);
        // Out of check with one general, only a few moves can leave it attacked: the general's own,
        // one from a square whose leaving opens a line or a horse's leg onto it, and one onto a square
        // that gives an enemy cannon its screen. Only those take the full test.
        SquareSet risky;
        const bool screened = generalCount == 1 && !inCheck;
        if (screened) risky = RiskySquares(general, color);
        for (int i = 0; i < pieceCount; ++i) {
            const int from = pieces[i];
            const int32_t word = mCells[from];
            const bool fromSafe = screened && from != general && !risky.From.Has(from);
            bool go = true;
            ForEachTarget(mCells, mTovik, word, from, [&](int to) {
                if (!go) return;
                bool legal;
                if (generalCount == 0) {
                    legal = true;
                } else if (fromSafe && !risky.To.Has(to)) {
                    legal = true;
                } else {
                    const int32_t captured = mCells[to];
                    mCells[to] = MovedWord(word, to);
                    mCells[from] = 0;
                    if (generalCount == 1) {
                        legal = !Attacked(mCells, mTovik, from == general ? to : general, color);
                    } else {
                        legal = !IsDangerCells(mCells, mTovik, color);
                    }
                    mCells[from] = word;
                    mCells[to] = captured;
                }
                if (legal && !f(from, to)) go = false;
            });
            if (!go) return false;
        }
        return true;
    }

    // Counts the positions at the given depth; zero or less counts the current one as 1. At depth
    // 1 the legal moves are counted without being played. At depth 2, three moves with 5, 4 and 6
    // replies give 15.
    uint64_t Count(int32_t color, int depth) {
        uint64_t nodes = 0;
        if (depth <= 1) {
            if (depth == 1) {
                ForEachLegal(color, [&](int, int) {
                    ++nodes;
                    return true;
                });
            } else {
                nodes = 1;
            }
            return nodes;
        }
        const int32_t next = color == kRed ? static_cast<int32_t>(PieceColor::Blue) : kRed;
        ForEachLegal(color, [&](int from, int to) {
            nodes += Child(next, depth - 1, from, to);
            return true;
        });
        return nodes;
    }

    // Plays one move, counts below it and undoes it before returning, so it can run inside
    // ForEachLegal. The depth is what remains after this move.
    uint64_t Child(int32_t next, int depth, int from, int to) {
        const int32_t word = mCells[from];
        const int32_t captured = mCells[to];
        mCells[to] = MovedWord(word, to);
        mCells[from] = 0;
        const uint64_t nodes = Count(next, depth);
        mCells[from] = word;
        mCells[to] = captured;
        return nodes;
    }

private:
    struct Squares {
        uint64_t Low = 0, High = 0;  // squares 0-63 and 64-89
        void Add(int sq) { (sq < 64 ? Low : High) |= uint64_t{1} << (sq & 63); }
        bool Has(int sq) const { return ((sq < 64 ? Low : High) >> (sq & 63)) & 1; }
    };
    struct SquareSet {
        Squares From;  // leaving one of these may uncover the general
        Squares To;    // landing on one of these may screen an enemy cannon
    };

    // For the general of `color` on `g`, not in check: along each line, the first two pieces are
    // what a chariot, cannon or facing general further on could be uncovered by, when there is any
    // such piece of the enemy on the line; the empty squares before an enemy cannon standing first
    // would screen it. The diagonal neighbours are the legs of the horses (and the eyes of the
    // elephants) that reach the general. Everything else a move does cannot open an attack on it.
    SquareSet RiskySquares(int g, int32_t color) const {
        SquareSet set;
        for (int d = 0; d < 4; ++d) {
            const int8_t* ray = kT.Ray[g][d];
            const int n = kT.RayLen[g][d];
            int first = -1, second = -1;
            bool slider = false;
            for (int i = 0; i < n; ++i) {
                const int sq = ray[i];
                const int32_t w = mCells[sq];
                if (w == 0) continue;
                if (first < 0) {
                    first = i;
                } else if (second < 0) {
                    second = i;
                }
                if (ColorBits(w) != color) {
                    const PieceKind kind = KindAt(w, sq);
                    if (TypeByte(w) == kTypeGeneral || kind == PieceKind::Chariot || kind == PieceKind::Cannon)
                        slider = true;
                }
            }
            if (!slider) continue;
            if (first >= 0) set.From.Add(ray[first]);
            if (second >= 0) set.From.Add(ray[second]);
            if (first >= 0) {
                const int32_t w = mCells[ray[first]];
                if (ColorBits(w) != color && TypeByte(w) != kTypeGeneral && KindAt(w, ray[first]) == PieceKind::Cannon)
                    for (int i = 0; i < first; ++i) set.To.Add(ray[i]);
            }
        }
        const int gx = kT.X[g], gy = kT.Y[g];
        for (const auto& d : CrossUnit) {
            const int x = gx + d[0], y = gy + d[1];
            if (OnBoard(x, y)) set.From.Add(y * 9 + x);
        }
        return set;
    }

    int32_t mCells[kSquares];
    bool mTovik;
};

inline int32_t SquareTarget(int sq) { return MakeTarget(kT.X[sq], kT.Y[sq]); }

}  // namespace

PieceKind MovingKind(int32_t piece) {
    const int32_t x = GetPiecePosX(piece), y = GetPiecePosY(piece);
    if (!OnBoard(x, y)) return PieceKind::None;
    return KindAt(piece, y * 9 + x);
}

void GetPossibleMove(const Position& pos, int32_t piece, TargetList& out) {
    out.Count = 0;
    const int32_t x = GetPiecePosX(piece), y = GetPiecePosY(piece);
    // The list is cleared before this test, so an empty word or an off-board position gives an
    // empty result and no old targets.
    if (piece == 0 || !OnBoard(x, y)) return;
    ForEachTarget(pos.Cells.data(), pos.IsTovik, piece, y * 9 + x, [&](int to) { out.Add(SquareTarget(to)); });
}

std::vector<int32_t> GetPossibleMove(const Position& pos, int32_t piece) {
    TargetList list;
    GetPossibleMove(pos, piece, list);
    return list.ToVector();
}

void GetMovablePoints(const Position& pos, int32_t piece, TargetList& out) {
    GetPossibleMove(pos, piece, out);
    if (out.Count == 0) return;
    int32_t cells[kSquares];
    for (int i = 0; i < kSquares; ++i) cells[i] = pos.Cells[i];
    const int from = GetPiecePosY(piece) * 9 + GetPiecePosX(piece);
    // The trial move uses the word on the board, while the origin square and the colour come from
    // the piece argument; the two must describe the same piece.
    const int32_t moved = cells[from];
    const int32_t color = ColorBits(piece);
    for (int i = 0; i < out.Count; ++i) {
        const int32_t target = out.Items[i];
        const int to = TargetY(target) * 9 + TargetX(target);
        const int32_t remembered = cells[to];
        cells[from] = 0;
        cells[to] = SetPosition(moved, TargetX(target), TargetY(target));
        // The flag is added to the target and the entry is kept, so a caller must test
        // IsTargetUnsafe before it plays one.
        if (IsDangerCells(cells, pos.IsTovik, color)) out.Items[i] |= kTargetUnsafe;
        cells[to] = remembered;
        cells[from] = moved;
    }
}

std::vector<int32_t> GetMovablePoints(const Position& pos, int32_t piece) {
    TargetList list;
    GetMovablePoints(pos, piece, list);
    return list.ToVector();
}

bool IsDanger(const Position& pos, PieceColor color) {
    return IsDangerCells(pos.Cells.data(), pos.IsTovik, static_cast<int32_t>(color));
}

bool IsLegalMove(const Position& pos, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) {
    if (!OnBoard(fromX, fromY) || !OnBoard(toX, toY)) return false;
    const int32_t word = pos.At(fromX, fromY);
    if (word == 0) return false;
    TargetList list;
    // The origin is taken from the position stored in the word, so that must agree with the square
    // the word stands on. Whose turn it is plays no part here.
    GetMovablePoints(pos, word, list);
    for (int32_t target : list) {
        if (TargetX(target) == toX && TargetY(target) == toY) return !IsTargetUnsafe(target);
    }
    return false;
}

std::vector<int32_t> LegalMoves(const Position& pos, PieceColor color) {
    std::vector<int32_t> moves;
    Walker walker(pos);
    walker.ForEachLegal(static_cast<int32_t>(color), [&](int from, int to) {
        moves.push_back(MakeMove(kT.X[from], kT.Y[from], kT.X[to], kT.Y[to]));
        return true;
    });
    return moves;
}

bool HasLegalMove(const Position& pos, PieceColor color) {
    Walker walker(pos);
    // The callback stops at the first legal move, which makes ForEachLegal return false; it
    // returns true only when it finds none, hence the negation.
    return !walker.ForEachLegal(static_cast<int32_t>(color), [](int, int) { return false; });
}

uint64_t Perft(const Position& pos, PieceColor color, int depth) {
    Walker walker(pos);
    return walker.Count(static_cast<int32_t>(color), depth);
}

std::vector<std::pair<int32_t, uint64_t>> PerftDivide(const Position& pos, PieceColor color, int depth) {
    std::vector<std::pair<int32_t, uint64_t>> result;
    if (depth < 1) return result;
    Walker walker(pos);
    const int32_t side = static_cast<int32_t>(color);
    const int32_t next = side == kRed ? static_cast<int32_t>(PieceColor::Blue) : kRed;
    // The root moves are collected before any is played, then each gets its own count. At depth 1
    // each counts 1, and at any depth from 1 up the counts add up to Perft of the same depth.
    std::vector<std::pair<int, int>> roots;
    walker.ForEachLegal(side, [&](int from, int to) {
        roots.emplace_back(from, to);
        return true;
    });
    for (auto [from, to] : roots) {
        result.emplace_back(MakeMove(kT.X[from], kT.Y[from], kT.X[to], kT.Y[to]), walker.Child(next, depth - 1, from, to));
    }
    return result;
}
