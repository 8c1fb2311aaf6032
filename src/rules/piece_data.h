#pragma once
#include <cstdint>

// Colour of a piece or of a seat. 0 is "no colour": an empty square or an unseated user.
enum class PieceColor : int32_t { None = 0, Red = 1, Blue = 2 };

// Each of a side's sixteen pieces has its own name, so colour + type picks exactly one piece view.
enum class PieceType : int32_t {
    None = 0,
    General = 1,
    Advisor1 = 2,
    Advisor2 = 3,
    Elephant1 = 4,
    Elephant2 = 5,
    Horse1 = 6,
    Horse2 = 7,
    Chariot1 = 8,
    Chariot2 = 9,
    Cannon1 = 10,
    Cannon2 = 11,
    Soldier1 = 12,
    Soldier2 = 13,
    Soldier3 = 14,
    Soldier4 = 15,
    Soldier5 = 16,
};

// How a piece moves; several named types share one kind.
enum class PieceKind : uint8_t { None = 0, General, Advisor, Elephant, Horse, Chariot, Cannon, Soldier };

constexpr PieceKind KindOf(PieceType type) {
    switch (static_cast<int32_t>(type)) {
        case 1: return PieceKind::General;
        case 2: case 3: return PieceKind::Advisor;
        case 4: case 5: return PieceKind::Elephant;
        case 6: case 7: return PieceKind::Horse;
        case 8: case 9: return PieceKind::Chariot;
        case 10: case 11: return PieceKind::Cannon;
        case 12: case 13: case 14: case 15: case 16: return PieceKind::Soldier;
        default: return PieceKind::None;
    }
}

// The type as the enumeration spells it ("Cannon2"); "" for None and anything outside 1..16.
constexpr const char* PieceTypeName(PieceType type) {
    constexpr const char* names[] = {"",         "General",  "Advisor1", "Advisor2", "Elephant1", "Elephant2",
                                     "Horse1",   "Horse2",   "Chariot1", "Chariot2", "Cannon1",   "Cannon2",
                                     "Soldier1", "Soldier2", "Soldier3", "Soldier4", "Soldier5"};
    const int32_t t = static_cast<int32_t>(type);
    return t >= 1 && t <= 16 ? names[t] : "";
}

constexpr PieceColor Opposite(PieceColor c) { return c == PieceColor::Red ? PieceColor::Blue : PieceColor::Red; }

// Piece data word: colour bits 0-1, covered bit 2, type bits 8-15, column bits 16-19, row bits 20-23.
// 0 is an empty square.
inline constexpr int32_t kCoveredBit = 4;

constexpr int32_t MakePieceData(PieceColor color, PieceType type, int32_t x, int32_t y, bool isHidden) {
    return static_cast<int32_t>(color) | (static_cast<int32_t>(type) << 8) | (x << 16) | (y << 20) |
           (isHidden ? kCoveredBit : 0);
}
constexpr PieceColor GetPieceColor(int32_t piece) { return static_cast<PieceColor>(piece & 3); }
constexpr int32_t GetPieceHidden(int32_t piece) { return (piece >> 2) & 1; }
constexpr PieceType GetPieceType(int32_t piece) { return static_cast<PieceType>((piece >> 8) & 0xFF); }
constexpr int32_t GetPiecePosX(int32_t piece) { return (piece >> 16) & 0xF; }
constexpr int32_t GetPiecePosY(int32_t piece) { return (piece >> 20) & 0xF; }
constexpr int32_t SetPosition(int32_t piece, int32_t x, int32_t y) {
    if (piece == 0) return 0;
    return static_cast<int32_t>((static_cast<uint32_t>(piece) & 0xFF00FFFFu) | (static_cast<uint32_t>(x & 0xF) << 16) |
                                (static_cast<uint32_t>(y & 0xF) << 20));
}

// The word after a move to (x, y): face up, same colour, type and reserved bits.
constexpr int32_t MovedPieceData(int32_t piece, int32_t x, int32_t y) {
    return static_cast<int32_t>((static_cast<uint32_t>(piece) & 0xFF00FFFBu) | (static_cast<uint32_t>(x & 0xF) << 16) |
                                (static_cast<uint32_t>(y & 0xF) << 20));
}
// Colour, covered bit and type of `piece` on (x, y); everything else cleared.
constexpr int32_t IdentityAt(int32_t piece, int32_t x, int32_t y) {
    return static_cast<int32_t>((static_cast<uint32_t>(piece) & 0xFF07u) | (static_cast<uint32_t>(x & 0xF) << 16) |
                                (static_cast<uint32_t>(y & 0xF) << 20));
}

// Move integer: byte 0 fromX, byte 1 fromY, byte 2 toX, byte 3 toY (each unsigned).
constexpr int32_t MakeMove(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) {
    return static_cast<int32_t>((static_cast<uint32_t>(fromX) & 0xFF) | ((static_cast<uint32_t>(fromY) & 0xFF) << 8) |
                                ((static_cast<uint32_t>(toX) & 0xFF) << 16) |
                                ((static_cast<uint32_t>(toY) & 0xFF) << 24));
}
constexpr int32_t MoveFromX(int32_t move) { return static_cast<int32_t>(static_cast<uint32_t>(move) & 0xFF); }
constexpr int32_t MoveFromY(int32_t move) { return static_cast<int32_t>((static_cast<uint32_t>(move) >> 8) & 0xFF); }
constexpr int32_t MoveToX(int32_t move) { return static_cast<int32_t>((static_cast<uint32_t>(move) >> 16) & 0xFF); }
constexpr int32_t MoveToY(int32_t move) { return static_cast<int32_t>((static_cast<uint32_t>(move) >> 24) & 0xFF); }

// Target integer: x | y << 8, plus kTargetUnsafe when the move would leave the mover's general attacked.
inline constexpr int32_t kTargetUnsafe = 0x10000;
constexpr int32_t MakeTarget(int32_t x, int32_t y) { return x | (y << 8); }
constexpr int32_t TargetX(int32_t target) { return target & 0xFF; }
constexpr int32_t TargetY(int32_t target) { return (target >> 8) & 0xFF; }
constexpr bool IsTargetUnsafe(int32_t target) { return (target & kTargetUnsafe) != 0; }

constexpr bool OnBoard(int32_t x, int32_t y) { return x >= 0 && x <= 8 && y >= 0 && y <= 9; }
