#pragma once
// Every look of the board and the pieces in one place: board skins, piece styles, face-down
// backs, marker colours, and the drawing orders of the board's layers. The art is composed of
// engine primitives (discs, thin rectangles, labels) that the renderer draws at the window's
// resolution, so it stays crisp at any size.
#include <array>
#include <cstdint>
#include <string>

#include "i18n/language_utils.h"
#include "platform/engine/math.h"
#include "rules/piece_data.h"

namespace BoardArt {

// Distance between two neighbouring points and the point (0, 0), board-local units.
inline constexpr float Space = 0.84f;
inline constexpr Vec2 Origin{-3.36f, -3.78f};

// Drawing orders. A piece's own order is NormalOrder or MovingOrder; its parts draw at
// order * PartsPerOrder + layer, so that a moving piece's shadow still lies above resting pieces.
inline constexpr int PartsPerOrder = 10;
inline constexpr int TableOrder = -2;
inline constexpr int SurfaceOrder = 0;
inline constexpr int InkOrder = 1;
inline constexpr int DockOrder = 20;            // dock icons; their count badge draws above
inline constexpr int LastMoveOrder = 80;        // under the pieces (ten times the rest order)
inline constexpr int SelectionOrder = 95;       // right under the selected piece's parts
inline constexpr int CantMoveOrder = 12;        // marker roots: above any piece
inline constexpr int MovablePointOrder = 13;    // takes a tap before the piece under it
inline constexpr int MarkerPartOrder = 130;     // marker art, above every piece part

// One board skin: the table around the board, the board's face and its ink.
struct BoardSkin {
    const char* name;
    Color table;       // everything around the board
    Color tableShade;  // the docks' trays
    Color frame;       // the board's edge
    Color surface;     // the playing surface
    Color river;       // the river band between rows 4 and 5
    Color ink;         // lines and marks
    Color riverText;
};

inline constexpr std::array<BoardSkin, 3> BoardSkins{{
    {TextKey("Maple"), Color::FromRgb(0x5B3B24), Color::FromRgb(0x4A2F1C), Color::FromRgb(0x9A6434),
     Color::FromRgb(0xEFCF96), Color::FromRgb(0xE9C689), Color::FromRgb(0x6B4526), Color::FromRgb(0x8A5E36)},
    {TextKey("Walnut"), Color::FromRgb(0x17120F), Color::FromRgb(0x231A14), Color::FromRgb(0x120C08),
     Color::FromRgb(0x3D2A1D), Color::FromRgb(0x352418), Color::FromRgb(0xD9B77C), Color::FromRgb(0xC7A46B)},
    {TextKey("Jade"), Color::FromRgb(0x1E3B34), Color::FromRgb(0x183129), Color::FromRgb(0x2F5D50),
     Color::FromRgb(0xD5E6D8), Color::FromRgb(0xC9DDCD), Color::FromRgb(0x2D5A4C), Color::FromRgb(0x3F7564)},
}};

// A skin index as stored in the settings, kept inside the table.
inline const BoardSkin& SkinAt(int32_t index) {
    return BoardSkins[index >= 0 && index < static_cast<int32_t>(BoardSkins.size()) ? index : 0];
}

// One piece style: how a face is drawn for each side.
struct SideLook {
    Color rim;    // the disc's edge
    Color face;
    Color ring;   // the engraved ring and the glyph
    Color glyph;
};
struct PieceStyle {
    const char* name;
    bool latin;  // letters instead of characters
    SideLook red, blue;
};

inline constexpr std::array<PieceStyle, 3> PieceStyles{{
    {TextKey("Ivory"), false,
     {Color::FromRgb(0xB98A52), Color::FromRgb(0xF6E6C4), Color::FromRgb(0xC0392B), Color::FromRgb(0xB22A1E)},
     {Color::FromRgb(0xB98A52), Color::FromRgb(0xF6E6C4), Color::FromRgb(0x1F4E8C), Color::FromRgb(0x173F75)}},
    {TextKey("Lacquer"), false,
     {Color::FromRgb(0x6E1410), Color::FromRgb(0xB3261E), Color::FromRgb(0xF2D49B), Color::FromRgb(0xFBE7BF)},
     {Color::FromRgb(0x0E2547), Color::FromRgb(0x1E4A85), Color::FromRgb(0xF2D49B), Color::FromRgb(0xFBE7BF)}},
    {TextKey("Letters"), true,
     {Color::FromRgb(0x9C2A20), Color::FromRgb(0xFFF4E0), Color::FromRgb(0xD0463A), Color::FromRgb(0xB3261E)},
     {Color::FromRgb(0x1D3F70), Color::FromRgb(0xEEF3FA), Color::FromRgb(0x3567A8), Color::FromRgb(0x1E4A85)}},
}};

// Face-down backs: entry 0 serves styles 0 and 1, entry k serves style k + 1.
struct BackLook {
    Color rim, face, ring, emblem;
};
struct BackStyle {
    BackLook red, blue;
};
inline constexpr std::array<BackStyle, 2> BackStyles{{
    {{Color::FromRgb(0x7A1D14), Color::FromRgb(0x5A3A22), Color::FromRgb(0xC7533F), Color::FromRgb(0xD98B5F)},
     {Color::FromRgb(0x132F57), Color::FromRgb(0x3B3A3E), Color::FromRgb(0x4A7CC0), Color::FromRgb(0x86A9D9)}},
    {{Color::FromRgb(0x9C2A20), Color::FromRgb(0xC8493B), Color::FromRgb(0xF3C7B9), Color::FromRgb(0xF3C7B9)},
     {Color::FromRgb(0x1D3F70), Color::FromRgb(0x3567A8), Color::FromRgb(0xC4D6EE), Color::FromRgb(0xC4D6EE)}},
}};

// Marker colours per colour of the selected piece or of the last mover.
struct MarkerLook {
    Color target;     // a point the piece may go to
    Color capture;    // the ring around a piece it may take
    Color lastMove;   // the last move's corners and origin dot
};
inline constexpr MarkerLook RedMarkers{Color::FromRgb(0x2E9E5B, 0.9f), Color::FromRgb(0x2E9E5B, 0.95f),
                                       Color::FromRgb(0xE0533F, 0.95f)};
inline constexpr MarkerLook BlueMarkers{Color::FromRgb(0x2E9E5B, 0.9f), Color::FromRgb(0x2E9E5B, 0.95f),
                                        Color::FromRgb(0x3F7FD0, 0.95f)};
inline constexpr Color CantMoveColor = Color::FromRgb(0x8E2A22, 0.85f);
inline constexpr Color SelectionColor = Color::FromRgb(0xFFE36E, 0.9f);
inline constexpr Color ShadowColor = Color::FromRgb(0x000000, 0.35f);

inline const MarkerLook& MarkersOf(PieceColor c) { return c == PieceColor::Red ? RedMarkers : BlueMarkers; }

// The text a face shows: red 帥仕相傌俥炮兵, blue 將士象馬車砲卒, or K A E H R C P.
const char* GlyphOf(PieceKind kind, PieceColor color, bool latin);

// Art names. A piece's face is "pieces/<sprite index>/<red|blue>/<Kind>", where the sprite index
// is the piece style + 1 (index 0 draws like style 0); a back is "pieces/hidden/<k>/<red|blue>".
// Pieces that share a name share a look, which the captured-piece dock relies on.
std::string FaceArtName(int spriteIndex, PieceColor color, PieceKind kind);
std::string BackArtName(int backIndex, PieceColor color);
inline constexpr int SpriteCount = static_cast<int>(PieceStyles.size()) + 1;

// What an art name draws; `valid` false for a name that is none of the above.
struct PieceLook {
    bool valid = false;
    bool back = false;
    bool latin = false;
    Color rim, face, ring, glyph, emblem;
    const char* text = "";
};
PieceLook LookOf(const std::string& artName);

}  // namespace BoardArt
