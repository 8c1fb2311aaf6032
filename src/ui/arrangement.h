#pragma once
// Geometry as data. A screen is built once; where its parts sit is a table of {member, portrait
// box, landscape box} that one function of the screen's current size makes, and Arrange places
// every member by the box of the window's form factor. A screen arranges itself again on every
// resize (ArrangeOnResize), never by looking every frame.
//
//   Ui::ArrangeOnResize(screen, [screen](Vec2 size) {
//       const Ui::Split split = Ui::SplitFor(size, ...);
//       return Ui::Arrangement{{screen->Board, Ui::BoxOf(split.portrait.board), Ui::BoxOf(split.landscape.board)}, ...};
//   });
//
// Rectangles here are in the parent's own space: canvas units from its bottom-left corner, y up.
#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/engine/math.h"
#include "ui/ui_kit.h"

class Node;

namespace Ui {

// A part of a row or a column: a fixed length plus a share of what the fixed lengths leave.
struct Part {
    float length = 0;
    float grow = 0;
};
// Fixed length.
constexpr Part Fixed(float length) { return {length, 0}; }
// A share of the rest (1 unless told).
constexpr Part Grow(float share = 1) { return {0, share}; }

// The area cut into parts from top to bottom (Column) or left to right (Row), `gap` between
// neighbours; a rest below zero shrinks nothing (the parts then run past the area's end).
std::vector<Rect> Column(const Rect& area, std::initializer_list<Part> parts, float gap = 0);
std::vector<Rect> Row(const Rect& area, std::initializer_list<Part> parts, float gap = 0);
// The area less `inset` on every side (or `x` at the left and right, `y` at the top and bottom).
Rect Inset(const Rect& area, float inset);
Rect Inset(const Rect& area, float x, float y);
// A rectangle of `size` centred in the area (as wide and tall as the area at most).
Rect Centred(const Rect& area, Vec2 size);
// The largest rectangle of the aspect (width / height) centred in the area.
Rect Fitted(const Rect& area, float aspect);
// The box that places a node on the rectangle of its parent's space.
Box BoxOf(const Rect& r);
// The rectangle scaled by `scale` about the point `centre`.
Rect ScaledAbout(const Rect& r, Vec2 centre, float scale);

// One member of a screen's table: its box in each form factor, and the scale it is drawn at
// there (about its pivot, its subtree too: a group made larger where the window has room).
struct Slot {
    Node* member = nullptr;
    Box portrait;
    Box landscape;
    float portraitScale = 1;
    float landscapeScale = 1;
};
using Arrangement = std::vector<Slot>;
// The same box in both form factors.
inline Slot Both(Node* member, const Box& box) { return {member, box, box}; }

// Places every member by its box for the form factor.
void Arrange(const Arrangement& table, bool landscape);

// A screen's split root: the board's area and the side column. In landscape the two stand side
// by side (the board at the left, as tall as the window allows); in portrait the column is the
// whole screen and the board's area the band that the column's top and bottom parts leave.
struct Split {
    Rect board;
    Rect side;
};

// Arranges `screen` now from `table(size of the screen's rectangle)` by the engine's form factor,
// and again on every resize of the window, then calls `after` (the camera's framing, say).
void ArrangeOnResize(Node* screen, std::function<Arrangement(Vec2 size)> table, std::function<void()> after = {});
// Arranges a screen made with ArrangeOnResize again now (its inputs changed: a banner came).
void Rearrange(Node* screen);

}  // namespace Ui
