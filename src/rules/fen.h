#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rules/position.h"

// Xiangqi FEN as the wider world writes it: ranks from Black's side down to Red's, files a to i,
// uppercase Red with K A B N R C P (H and E accepted for N and B), side to move w/r (Red) or b.
// Mapping to our board: file a..i is column 0..8; the FEN's last rank is our row 0, its first our
// row 9; FEN Red (uppercase) is our Red on rows 0-3, FEN Black our Blue.
//
// Covered-variant extension: '*' before a letter marks that piece face down (the letter is its true
// identity; it moves as the start piece of its square). Any covered piece, or a field "dark" after
// the side to move, makes it a covered-variant position. Further fields (castling, counters) are
// ignored. "startpos" is the standard start; "startpos dark" the covered start in standard order.
// Pieces are named in board order (row 0 first): the first chariot of a colour is Chariot1, etc.
struct FenPosition {
    Position Pos;
    PieceColor SideToMove = PieceColor::Red;
};

std::optional<FenPosition> ParseFen(std::string_view text, std::string* error = nullptr);

// The FEN of a position, with the extension above for covered pieces and the variant.
std::string ToFen(const Position& pos, PieceColor sideToMove);

// ICCS coordinates of a move integer, e.g. "h2e2": file letter and row digit (row 0 is Red's back
// rank), origin then target.
std::string ToIccs(int32_t move);
