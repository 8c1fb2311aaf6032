/*
 * Works out moves, check and legality straight from the board, with no tables and nothing kept
 * between calls. PossibleMoves lists where a piece can go without regard to its own general;
 * IsDanger runs it for the enemy pieces and looks for a hit on the general. MovablePoints tries
 * each target on a copy of the position and marks those that IsDanger objects to, and Perft plays
 * the unmarked ones recursively. The functions read a piece's square from its word, so a word must
 * agree with the cell it stands in.
 */
#include "reference_rules.h"

namespace Reference {
namespace {

bool IsRed(int32_t word) { return GetPieceColor(word) == PieceColor::Red; }

bool FreeFor(const Position& pos, int32_t mover, int x, int y) {
    const int32_t w = pos.At(x, y);
    return w == 0 || GetPieceColor(w) != GetPieceColor(mover);
}

// Folds the numbered types into seven kinds, 0 meaning a piece with no moves. A covered piece
// moves as the piece that starts on its square, not as its real identity: a covered soldier on (0,
// 0) moves as a chariot. DefaultBoard is indexed without a check, so the square must be on the
// board; PossibleMoves makes sure of that first.
int Kind(int32_t piece) {
    int type = static_cast<int>(GetPieceType(piece));
    if (type < 1 || type > 16) return 0;
    if (GetPieceHidden(piece)) {
        const int x = GetPiecePosX(piece), y = GetPiecePosY(piece);
        type = static_cast<int>(DefaultBoard[y][x]);
    }
    if (type == 1) return 1;
    if (type == 2 || type == 3) return 2;
    if (type == 4 || type == 5) return 3;
    if (type == 6 || type == 7) return 4;
    if (type == 8 || type == 9) return 5;
    if (type == 10 || type == 11) return 6;
    if (type >= 12 && type <= 16) return 7;
    return 0;
}

}  // namespace

std::vector<int32_t> PossibleMoves(const Position& pos, int32_t piece) {
    std::vector<int32_t> out;
    const int x = GetPiecePosX(piece), y = GetPiecePosY(piece);
    if (!OnBoard(x, y)) return out;
    const bool red = IsRed(piece);
    // A target is x in the low byte and y in the next, which leaves bit 16 free for the mark
    // MovablePoints adds.
    auto add = [&](int tx, int ty) { out.push_back(tx | (ty << 8)); };
    switch (Kind(piece)) {
        case 1: {
            const int d[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (auto& s : d) {
                int tx = x + s[0], ty = y + s[1];
                bool rowOk = red ? (ty >= 0 && ty <= 2) : (ty >= 7 && ty <= 9);
                if (tx >= 3 && tx <= 5 && rowOk && FreeFor(pos, piece, tx, ty)) add(tx, ty);
            }
            break;
        }
        case 2: {
            const int d[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
            for (auto& s : d) {
                int tx = x + s[0], ty = y + s[1];
                // With IsTovik set, a face-up advisor may go anywhere, while a covered one keeps
                // to columns 3 to 5. From (3, 0) a covered advisor can reach (4, 1) but not (2,
                // 1).
                bool colOk = (!GetPieceHidden(piece) && pos.IsTovik) ? (tx >= 0 && tx <= 8) : (tx >= 3 && tx <= 5);
                bool rowOk = pos.IsTovik ? (ty >= 0 && ty <= 9) : red ? (ty >= 0 && ty <= 2) : (ty >= 7 && ty <= 9);
                if (colOk && rowOk && FreeFor(pos, piece, tx, ty)) add(tx, ty);
            }
            break;
        }
        case 3: {
            struct E { int tx, ty, ex, ey; bool bound; };
            const E es[4] = {{x - 2, y + 2, x - 1, y + 1, x >= 2 && y <= 7}, {x + 2, y + 2, x + 1, y + 1, x <= 6 && y <= 7},
                             {x - 2, y - 2, x - 1, y - 1, x >= 2 && y >= 2}, {x + 2, y - 2, x + 1, y - 1, x <= 6 && y >= 2}};
            for (const E& e : es) {
                // The bound flag comes first so that neither the middle square nor the target is
                // looked up off the board.
                if (!e.bound || pos.At(e.ex, e.ey) != 0 || !FreeFor(pos, piece, e.tx, e.ty)) continue;
                // Without IsTovik an elephant stays on its own side: a red one on y = 4 cannot go
                // to y = 6.
                if (!pos.IsTovik && (red ? e.ty > 4 : e.ty < 5)) continue;
                add(e.tx, e.ty);
            }
            break;
        }
        case 4: {
            const int legs[4][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
            const int offs[4][2][2] = {{{-1, -1}, {-1, 1}}, {{1, 1}, {1, -1}}, {{-1, 1}, {1, 1}}, {{-1, -1}, {1, -1}}};
            // Each leg square opens two targets and closes both when it is occupied. On the
            // standard start the horse on (1, 0) has only the leg (1, 1) free, which gives (0, 2)
            // and (2, 2).
            for (int l = 0; l < 4; ++l) {
                int lx = x + legs[l][0], ly = y + legs[l][1];
                if (!OnBoard(lx, ly) || pos.At(lx, ly) != 0) continue;
                for (int k = 0; k < 2; ++k) {
                    int tx = lx + offs[l][k][0], ty = ly + offs[l][k][1];
                    if (OnBoard(tx, ty) && FreeFor(pos, piece, tx, ty)) add(tx, ty);
                }
            }
            break;
        }
        case 5:
        case 6: {
            const bool cannon = Kind(piece) == 6;
            const int d[4][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
            for (auto& s : d) {
                bool screened = false;
                for (int tx = x + s[0], ty = y + s[1]; OnBoard(tx, ty); tx += s[0], ty += s[1]) {
                    const int32_t w = pos.At(tx, ty);
                    // Up to the first piece, chariot and cannon slide alike. The chariot may
                    // capture that piece; the cannon takes it as its screen, then skips empty
                    // squares and may capture only the next piece it meets.
                    if (!screened) {
                        if (w == 0) {
                            add(tx, ty);
                            continue;
                        }
                        if (!cannon) {
                            if (FreeFor(pos, piece, tx, ty)) add(tx, ty);
                            break;
                        }
                        screened = true;
                        continue;
                    }
                    if (w == 0) continue;
                    if (FreeFor(pos, piece, tx, ty)) add(tx, ty);
                    break;
                }
            }
            break;
        }
        case 7: {
            int fy = red ? y + 1 : y - 1;
            if (OnBoard(x, fy) && FreeFor(pos, piece, x, fy)) add(x, fy);
            // Sideways steps open only past the river, from y = 5 for red and y = 4 for blue. This
            // break leaves the switch with just the forward step added.
            if (red ? y <= 4 : y >= 5) break;
            if (x <= 7 && FreeFor(pos, piece, x + 1, y)) add(x + 1, y);
            if (x >= 1 && FreeFor(pos, piece, x - 1, y)) add(x - 1, y);
            break;
        }
        default:
            break;
    }
    return out;
}

bool IsDanger(const Position& pos, PieceColor color) {
    auto isOwnGeneral = [&](int32_t w) {
        return w != 0 && GetPieceColor(w) == color && GetPieceType(w) == PieceType::General;
    };
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 9; ++x) {
            const int32_t w = pos.At(x, y);
            if (w == 0 || GetPieceColor(w) == color) continue;
            if (GetPieceType(w) == PieceType::General) {
                // Two generals facing each other on an open column count as danger. The scan runs
                // from the enemy general towards this colour's side, and the first piece met
                // decides.
                const int dy = color == PieceColor::Red ? -1 : 1;
                for (int wy = y + dy; wy >= 0 && wy <= 9; wy += dy) {
                    const int32_t v = pos.At(x, wy);
                    if (v == 0) continue;
                    if (isOwnGeneral(v)) return true;
                    break;
                }
                continue;
            }
            for (int32_t t : PossibleMoves(pos, w)) {
                if (isOwnGeneral(pos.At(t & 0xFF, (t >> 8) & 0xFF))) return true;
            }
        }
    }
    return false;
}

std::vector<int32_t> MovablePoints(const Position& pos, int32_t piece) {
    std::vector<int32_t> out = PossibleMoves(pos, piece);
    const int x = GetPiecePosX(piece), y = GetPiecePosY(piece);
    for (int32_t& t : out) {
        Position copy = pos;
        const int tx = t & 0xFF, ty = (t >> 8) & 0xFF;
        // The word is rewritten with its new square because IsDanger relies on it. The mover may
        // stay covered here: IsDanger skips its colour as attackers, so it matters only as a
        // blocker or as the general.
        copy.Set(tx, ty, SetPosition(pos.At(x, y), tx, ty));
        copy.Set(x, y, 0);
        if (IsDanger(copy, GetPieceColor(piece))) t |= 0x10000;
    }
    return out;
}

// Counts the move sequences of exactly this depth; depth 1 gives the number of legal moves. A side
// with no legal move adds 0, as its line ends early.
uint64_t Perft(const Position& pos, PieceColor color, int depth) {
    if (depth == 0) return 1;
    uint64_t nodes = 0;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 9; ++x) {
            const int32_t w = pos.At(x, y);
            if (w == 0 || GetPieceColor(w) != color) continue;
            for (int32_t t : MovablePoints(pos, w)) {
                if (t & 0x10000) continue;
                Position next = pos;
                ApplyMove(next, x, y, t & 0xFF, (t >> 8) & 0xFF);
                nodes += Perft(next, color == PieceColor::Red ? PieceColor::Blue : PieceColor::Red, depth - 1);
            }
        }
    }
    return nodes;
}

}  // namespace Reference
