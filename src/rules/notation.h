#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/position.h"

// The three ways players write a move, each read in the position the move is played from.
//
// ICCS: origin and target squares, "h2e2" (rules/fen.h). Read also as "H2-E2".
// WXF: piece letter K A E H R C P, the file it stands on (1-9 from the mover's own right), an
//   operator + (forward) - (backward) . (along the rank), then the number of ranks moved (general,
//   chariot, cannon, soldier going forward or back) or the target file (every move along a rank,
//   every advisor, elephant and horse move): "C2.5", "H8+7". Tandem pieces replace the file by a
//   mark after the letter: "C+.5" front, "C-+1" rear; three on a file "P+", "P3" (the middle one
//   keeps its file), "P-"; four or five "++", "P+", ("P3"), "P-", "--"; with tandems on two files
//   the letter is replaced by the file: "3+.4", "33.4", "3-.4".
// Chinese: piece name, file, 进/退/平, number: "炮二平五" for Red (files and numbers 一..九),
//   "马８进７" for Black (full-width digits １..９). Tandems: "前炮", "后炮"; three on a file
//   "前兵", "中兵", "后兵"; four or five "一兵".."五兵" from the front; tandems on two files
//   "前三", "中三", "后三" (the name left out, the file kept).
//
// Advisors and elephants take no tandem mark (forward or back tells them apart) unless, in the
// covered variant, two on one file could make the same move; then they are marked like the rest.
// A face-down piece is named by the piece it moves as (the start piece of its square) and counts
// with those for the tandem marks; its first move ends in "=" and its true piece in the same
// notation's letters: "P9+1=R", "兵九进一=车", "a3a4=R".
enum class Notation : uint8_t { Iccs, Wxf, Chinese };

// "ICCS", "WXF", "Chinese".
std::string_view NotationName(Notation notation);
// The name above, in any letter case; nullopt for anything else.
std::optional<Notation> NotationFromName(std::string_view name);
// Which notation a move text is written in: Chinese when it holds non-ASCII text (full-width
// letters and digits aside), ICCS for letter-digit-letter-digit, WXF otherwise.
Notation DetectNotation(std::string_view text);

// The text with full-width ASCII (U+FF01..U+FF5E) as ASCII and the ideographic space as a space:
// "Ｃ２＝５" reads "C2=5". Everything else is kept as it is.
std::string FoldFullWidth(std::string_view text);

// The text of `move` in `pos`, for the colour of the piece on its origin square. Meant for legal
// moves; anything else still gets a text, but it may not read back.
std::string FormatMove(const Position& pos, int32_t move, Notation notation);

// A move read from text: the move, or an error saying why none (no legal move matches, several
// do, the text is not a move). Never throws.
struct ParsedMove {
    int32_t Move = 0;
    std::string Error;
    bool Ok() const { return Error.empty(); }
};

// Reads `text` as a move of `side` in `pos`, in the notation DetectNotation names. Accepts the
// usual variants: traditional characters (馬 車 砲 將 帥 俥 傌 後 進), 兵 and 卒 for either side, ASCII,
// full-width or Chinese digits for either side, "=" for ".", N and B for H and E, "+C.5" for
// "C+.5", letters in any case, full-width letters and signs ("Ｃ２＝５"), a trailing check or comment
// mark (+ # ! ?). A text that leaves out a needed tandem mark is accepted only when exactly one
// legal move fits it. Only the pieces that the text can name are tried, so reading is cheap.
ParsedMove ParseMove(const Position& pos, PieceColor side, std::string_view text);
// The same, with the legal moves of `side` already known.
ParsedMove ParseMove(const Position& pos, PieceColor side, std::string_view text, const std::vector<int32_t>& legal);
