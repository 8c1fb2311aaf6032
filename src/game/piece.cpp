/*
 * Glides, draws and blinks one piece of the board. While WillMoving is set, fixed steps close the
 * distance to Pos and then report the arrival to the board, which also receives the taps. The art
 * follows the hidden flag and the style index, and a change of either ends in SetCorrectSprite.
 */
#include "game/piece.h"

#include <algorithm>
#include <cmath>

#include "core/setting_data.h"
#include "game/board.h"
#include "game/board_skin.h"

namespace {

// The share of the remaining distance covered in one step: 0.02 s at rate 8 gives 0.16. The clamp
// keeps a long step from overshooting.
float Approach(float dt, float rate) { return std::clamp(dt * rate, 0.0f, 1.0f); }

Color Blend(Color a, Color b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

const std::string& Nothing() {
    static const std::string empty;
    return empty;
}

}  // namespace

void Piece::OnBecameActive() {
    _lightSpriteIndex = SettingData::PieceStyle + 1;
    SetCorrectSprite();
}

// A glide cut short here is not reported to the board.
void Piece::OnBecameInactive() { WillMoving = false; }

const std::string& Piece::CurrentArt() const { return PieceSprite ? PieceSprite->ArtName() : Nothing(); }

void Piece::SetCorrectSprite() {
    if (!PieceSprite) return;
    if (_isHidden) {
        const Board* board = Board::instance;
        const auto* backs = board ? (PieceColor == ::PieceColor::Red ? &board->RedHidden : &board->BlueHidden) : nullptr;
        if (!backs || backs->empty()) return;
        // Styles 0 and 1 both take back 0; style 2 takes back 1.
        size_t index = SettingData::PieceStyle >= 2 ? static_cast<size_t>(SettingData::PieceStyle - 1) : 0;
        // A stored style beyond the art there is shows the first back.
        if (index >= backs->size()) index = 0;
        PieceSprite->Show((*backs)[index]);
        return;
    }
    if (Sprite.empty()) return;
    // An index outside the list falls back to entry 1, or to entry 0 when there is only one.
    const size_t index = _lightSpriteIndex >= 0 && static_cast<size_t>(_lightSpriteIndex) < Sprite.size()
                             ? static_cast<size_t>(_lightSpriteIndex)
                             : std::min<size_t>(1, Sprite.size() - 1);
    PieceSprite->Show(Sprite[index]);
}

void Piece::SetHidden(bool val) {
    _isHidden = val;
    SetCorrectSprite();
}

void Piece::OnPieceStyleChanged(int32_t index) {
    _lightSpriteIndex = index + 1;
    SetCorrectSprite();
}

void Piece::StartCheckEffect() {
    // colorIndex is not reset, so a blink may begin at white or at the red tint.
    sumTime = 0;
    _isChecked = true;
}

void Piece::StopCheckEffect() {
    _isChecked = false;
    ApplyTint(Color::White());
}

void Piece::ApplyTint(Color c) {
    mTint = c;
    if (PieceSprite) PieceSprite->SetTint(c);
}

void Piece::SetPieceOrder(int order) {
    SetSortingOrder(order);
    if (PieceSprite) PieceSprite->SetOrder(order);
}

void Piece::OnFixedStep(float dt) {
    if (WillMoving) {
        const Vec2 p = LocalPosition();
        const Vec2 next = p + (Pos - p) * Approach(dt, MoveRate);
        SetLocalPosition(next);
        const Vec2 left = Pos - next;
        // Each step covers only a fraction of what is left, so the glide ends by snapping to Pos
        // once it is close enough.
        if (std::hypot(left.x, left.y) < ArriveDistance) {
            // Stopped before reporting, so that the board may start this piece again at once.
            WillMoving = false;
            SetLocalPosition(Pos);
            if (Board::instance) Board::instance->OnMoveCompleted(this);
        }
    }
    if (_isChecked) {
        // Time is counted in steps, not in dt: at 0.05 a step, one fade takes about 20 steps. An
        // even colorIndex fades from white to red, an odd one back.
        if (sumTime >= 1) {
            sumTime = 0;
            ++colorIndex;
        }
        ApplyTint(colorIndex % 2 == 0 ? Blend(colr[1], colr[0], sumTime) : Blend(colr[0], colr[1], sumTime));
        sumTime += 0.05f;
    }
}

void Piece::OnTap() {
    if (Board::instance) Board::instance->OnSelectPiece(this);
}
