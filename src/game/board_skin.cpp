/*
 * Turns a piece's side, kind and style index into a slash-separated art name, and turns such a
 * name back into colours and text. FaceArtName and BackArtName write the names; LookOf takes them
 * apart with SplitFour and ParseIndex, then reads PieceStyles or BackStyles. Both directions must
 * agree on KindNames and on the words red and blue, or LookOf returns a look that is not valid.
 */
#include "game/board_skin.h"

#include <string_view>

namespace BoardArt {

namespace {

// Indexed by the numeric value of PieceKind, like the glyph tables below, so the order here must
// follow that enum.
constexpr std::array<const char*, 8> KindNames{"", "General", "Advisor", "Elephant", "Horse", "Chariot", "Cannon",
                                               "Soldier"};
constexpr std::array<const char*, 8> RedGlyphs{"", "帥", "仕", "相", "傌", "俥", "炮", "兵"};
constexpr std::array<const char*, 8> BlueGlyphs{"", "將", "士", "象", "馬", "車", "砲", "卒"};
constexpr std::array<const char*, 8> LatinGlyphs{"", "K", "A", "E", "H", "R", "C", "P"};

const char* SideName(PieceColor c) { return c == PieceColor::Red ? "red" : "blue"; }

// Splits "a/b/c/d" into its four parts; false for any other shape.
bool SplitFour(std::string_view s, std::array<std::string_view, 4>& out) {
    for (int i = 0; i < 3; ++i) {
        const size_t slash = s.find('/');
        if (slash == std::string_view::npos) return false;
        out[i] = s.substr(0, slash);
        s = s.substr(slash + 1);
    }
    out[3] = s;
    // A fifth part fails here, after `out` has been filled, so the parts count only when the
    // result is true.
    return s.find('/') == std::string_view::npos;
}

// Takes exactly one digit. With limit 4, "3" passes, while "4" returns false although `out`
// already holds 4.
bool ParseIndex(std::string_view s, int limit, int& out) {
    if (s.size() != 1 || s[0] < '0' || s[0] > '9') return false;
    out = s[0] - '0';
    return out < limit;
}

}  // namespace

const char* GlyphOf(PieceKind kind, PieceColor color, bool latin) {
    const size_t k = static_cast<size_t>(kind);
    if (k >= KindNames.size()) return "";
    if (latin) return LatinGlyphs[k];
    return color == PieceColor::Red ? RedGlyphs[k] : BlueGlyphs[k];
}

std::string FaceArtName(int spriteIndex, PieceColor color, PieceKind kind) {
    const size_t k = static_cast<size_t>(kind) < KindNames.size() ? static_cast<size_t>(kind) : 0;
    return "pieces/" + std::to_string(spriteIndex) + "/" + SideName(color) + "/" + KindNames[k];
}

std::string BackArtName(int backIndex, PieceColor color) {
    return "pieces/hidden/" + std::to_string(backIndex) + "/" + SideName(color);
}

PieceLook LookOf(const std::string& artName) {
    PieceLook look;
    std::array<std::string_view, 4> part;
    if (!SplitFour(artName, part) || part[0] != "pieces") return look;
    if (part[1] == "hidden") {
        int index = 0;
        if (!ParseIndex(part[2], static_cast<int>(BackStyles.size()), index)) return look;
        if (part[3] != "red" && part[3] != "blue") return look;
        const BackLook& b = part[3] == "red" ? BackStyles[index].red : BackStyles[index].blue;
        // The values fill PieceLook by position; a back has no glyph colour, so its ring colour
        // goes in twice.
        look = {true, true, false, b.rim, b.face, b.ring, b.ring, b.emblem, ""};
        return look;
    }
    int sprite = 0;
    if (!ParseIndex(part[1], SpriteCount, sprite)) return look;
    if (part[2] != "red" && part[2] != "blue") return look;
    size_t kind = 0;
    // Entry 0 is skipped so that `kind` still being 0 means no name matched.
    for (size_t k = 1; k < KindNames.size(); ++k)
        if (part[3] == KindNames[k]) kind = k;
    if (kind == 0) return look;
    const PieceColor color = part[2] == "red" ? PieceColor::Red : PieceColor::Blue;
    // Sprites 0 and 1 both give style 0, 2 gives 1 and 3 gives 2, the last entry.
    const PieceStyle& style = PieceStyles[sprite > 0 ? sprite - 1 : 0];
    const SideLook& s = color == PieceColor::Red ? style.red : style.blue;
    look = {true, false, style.latin, s.rim, s.face, s.ring, s.glyph, s.ring,
            GlyphOf(static_cast<PieceKind>(kind), color, style.latin)};
    return look;
}

}  // namespace BoardArt
