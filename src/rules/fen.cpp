/*
 * Converts between FEN text and the piece data words of a Position, and prints moves as
 * coordinates. Reading goes in two passes: the board field is first checked into 90 plain cells,
 * and only a complete board is then turned into words, because the numbered piece types depend on
 * board order and not on text order. Writing walks the rows from the top and folds empty squares
 * into digits. The helpers share no state, and a failed parse returns nothing and leaves its
 * reason in the optional error string.
 */
#include "rules/fen.h"

#include <array>
#include <cctype>
#include <vector>

namespace {

// Splits at whitespace, and runs of blanks give no empty fields. The views point into the caller's
// text and are valid only as long as it is.
std::vector<std::string_view> Fields(std::string_view text) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        const size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

PieceKind KindOfLetter(char upper) {
    switch (upper) {
        case 'K': return PieceKind::General;
        case 'A': return PieceKind::Advisor;
        case 'B': case 'E': return PieceKind::Elephant;
        case 'N': case 'H': return PieceKind::Horse;
        case 'R': return PieceKind::Chariot;
        case 'C': return PieceKind::Cannon;
        case 'P': return PieceKind::Soldier;
        default: return PieceKind::None;
    }
}

char LetterOfKind(PieceKind kind) {
    switch (kind) {
        case PieceKind::General: return 'K';
        case PieceKind::Advisor: return 'A';
        case PieceKind::Elephant: return 'B';
        case PieceKind::Horse: return 'N';
        case PieceKind::Chariot: return 'R';
        case PieceKind::Cannon: return 'C';
        case PieceKind::Soldier: return 'P';
        case PieceKind::None: break;
    }
    return '?';
}

// First and last PieceType value of each kind.
std::pair<int, int> TypeRange(PieceKind kind) {
    // The ranges are contiguous, so adding the number of pieces already named to the first value
    // gives the next name.
    switch (kind) {
        case PieceKind::General: return {1, 1};
        case PieceKind::Advisor: return {2, 3};
        case PieceKind::Elephant: return {4, 5};
        case PieceKind::Horse: return {6, 7};
        case PieceKind::Chariot: return {8, 9};
        case PieceKind::Cannon: return {10, 11};
        case PieceKind::Soldier: return {12, 16};
        case PieceKind::None: break;
    }
    return {0, 0};
}

// Returns false so that a parser can report and leave in one statement; a null error pointer drops
// the message.
bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

struct Cell {
    PieceKind Kind = PieceKind::None;
    PieceColor Color = PieceColor::None;
    bool Covered = false;
};

// Fills cells from the top rank down. A '*' is remembered until the next character, which must be
// a letter; a digit, a slash, a second '*' or the end of the text is an error while it is pending.
bool ParseBoard(std::string_view board, std::array<Cell, 90>& cells, std::string* error) {
    int rank = 0;  // FEN rank index from the top: our row 9 - rank
    int file = 0;
    bool covered = false;
    for (char ch : board) {
        if (ch == '/') {
            if (covered) return Fail(error, "'*' must precede a piece letter");
            if (file != 9) return Fail(error, "rank " + std::to_string(rank + 1) + " does not have 9 files");
            if (++rank > 9) return Fail(error, "more than 10 ranks");
            file = 0;
        } else if (ch >= '1' && ch <= '9') {
            if (covered) return Fail(error, "'*' must precede a piece letter");
            file += ch - '0';
            if (file > 9) return Fail(error, "rank " + std::to_string(rank + 1) + " has more than 9 files");
        } else if (ch == '*') {
            if (covered) return Fail(error, "'**'");
            covered = true;
        } else {
            const bool upper = std::isupper(static_cast<unsigned char>(ch)) != 0;
            const PieceKind kind = KindOfLetter(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
            if (kind == PieceKind::None) return Fail(error, std::string("unknown piece letter '") + ch + "'");
            // Tested before the write: with rank and file both at most 8 or 9 as checked, the
            // index stays within 0 to 89. The first letter of the text goes to (9 - 0) * 9 + 0 =
            // 81, the left end of row 9.
            if (file >= 9) return Fail(error, "rank " + std::to_string(rank + 1) + " has more than 9 files");
            cells[(9 - rank) * 9 + file] = Cell{kind, upper ? PieceColor::Red : PieceColor::Blue, covered};
            covered = false;
            ++file;
        }
    }
    if (covered) return Fail(error, "'*' must precede a piece letter");
    if (rank != 9 || file != 9) return Fail(error, "the board needs 10 ranks of 9 files");
    return true;
}

}  // namespace

std::optional<FenPosition> ParseFen(std::string_view text, std::string* error) {
    const std::vector<std::string_view> fields = Fields(text);
    if (fields.empty()) {
        Fail(error, "empty position");
        return std::nullopt;
    }
    FenPosition result;
    bool dark = false;
    if (fields[0] == "startpos") {
        // Other fields after "startpos" are ignored, a side to move included, so SideToMove keeps
        // its default of Red.
        for (size_t i = 1; i < fields.size(); ++i) dark = dark || fields[i] == "dark";
        result.Pos = StartPosition(dark, dark);
        return result;
    }
    std::array<Cell, 90> cells{};
    if (!ParseBoard(fields[0], cells, error)) return std::nullopt;
    if (fields.size() >= 2) {
        const std::string_view side = fields[1];
        if (side == "w" || side == "r") {
            result.SideToMove = PieceColor::Red;
        } else if (side == "b") {
            result.SideToMove = PieceColor::Blue;
        } else {
            Fail(error, "side to move must be w, r or b");
            return std::nullopt;
        }
    }
    for (size_t i = 2; i < fields.size(); ++i) dark = dark || fields[i] == "dark";
    // Colour and kind values index this table directly, so colours must stay below 3 and kinds
    // below 8.
    int used[3][8] = {};  // per colour and kind: pieces named so far
    for (int sq = 0; sq < 90; ++sq) {
        const Cell& c = cells[sq];
        if (c.Kind == PieceKind::None) continue;
        dark = dark || c.Covered;
        const auto [first, last] = TypeRange(c.Kind);
        int& n = used[static_cast<int>(c.Color)][static_cast<int>(c.Kind)];
        // Surplus pieces share the last name of their kind. Soldiers use 12 to 16: the third of a
        // colour has n = 2 and becomes 14, while a sixth would be 17 and is held at 16.
        const int type = first + n > last ? last : first + n;
        ++n;
        result.Pos.Cells[sq] = MakePieceData(c.Color, static_cast<PieceType>(type), sq % 9, sq / 9, c.Covered);
    }
    result.Pos.IsTovik = dark;
    return result;
}

std::string ToFen(const Position& pos, PieceColor sideToMove) {
    std::string out;
    for (int y = 9; y >= 0; --y) {
        int empty = 0;
        for (int x = 0; x < 9; ++x) {
            const int32_t w = pos.At(x, y);
            const PieceKind kind = w ? KindOf(GetPieceType(w)) : PieceKind::None;
            // A word whose type maps to no kind is written as an empty square too.
            if (kind == PieceKind::None) {
                ++empty;
                continue;
            }
            if (empty) out += static_cast<char>('0' + empty);
            empty = 0;
            if (GetPieceHidden(w)) out += '*';
            const char letter = LetterOfKind(kind);
            out += GetPieceColor(w) == PieceColor::Red ? letter : static_cast<char>(std::tolower(letter));
        }
        if (empty) out += static_cast<char>('0' + empty);
        if (y > 0) out += '/';
    }
    out += sideToMove == PieceColor::Blue ? " b" : " w";
    // Written even when no piece is covered any more, since the board alone would then read back
    // as the standard variant.
    if (pos.IsTovik) out += " dark";
    return out;
}

// A move from column 7, row 2 to column 4, row 2 gives 'a' + 7, 2, 'a' + 4, 2, that is "h2e2".
std::string ToIccs(int32_t move) {
    std::string s;
    s += static_cast<char>('a' + MoveFromX(move) % 26);
    s += std::to_string(MoveFromY(move));
    s += static_cast<char>('a' + MoveToX(move) % 26);
    s += std::to_string(MoveToY(move));
    return s;
}
