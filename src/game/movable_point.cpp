/*
 * Places a move marker on its board point when activated, then grows it from zero scale frame by
 * frame and passes taps to the board. Set x and y before activation, as the position and the dot
 * or ring are chosen only then.
 */
#include "game/movable_point.h"

#include <algorithm>

#include "game/board.h"
#include "rules/room_data.h"

namespace {

Vec2 Toward(Vec2 from, Vec2 to, float t) { return from + (to - from) * std::clamp(t, 0.0f, 1.0f); }

}  // namespace

void MovablePoint::OnBecameActive() {
    if (SpriteObj) SpriteObj->SetLocalScale({0, 0});
    const Board* board = Board::instance;
    if (!board) return;
    SetLocalPosition({board->originPos.x + x * Board::SPACE, board->originPos.y + y * Board::SPACE});
    // A piece on the target is taken: ring it; an empty point gets a dot.
    const int32_t modelY = RoomData::GetCorrectBlueY(y);
    // Placement uses y as it is, the lookup the converted row. The bounds come first to protect
    // the array index, so a point off the board gets a dot.
    const bool capture = x >= 0 && x < 9 && modelY >= 0 && modelY < 10 && board->BoardData[modelY][x] != nullptr;
    if (Dot) Dot->SetActive(!capture);
    if (Ring) Ring->SetActive(capture);
}

void MovablePoint::OnFrame(float dt) {
    if (!SpriteObj) return;
    SpriteObj->SetLocalScale(Toward(SpriteObj->LocalScale(), {_size[0], _size[1]}, dt * GrowRate));
}

void MovablePoint::OnTap() {
    if (Board::instance) Board::instance->OnSelectMovablePoint(this);
}

void SelectionFlash::OnBecameActive() { SetLocalScale({0, 0}); }

void SelectionFlash::OnFrame(float dt) { SetLocalScale(Toward(LocalScale(), {_size[0], _size[1]}, dt * GrowRate)); }
