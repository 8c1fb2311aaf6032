// The replay's better move on the board: a green line from its origin to its target with a dot
// at the one and a ring at the other, in a colour of its own so that it reads as advice, not as the
// last move.
#include <cmath>

#include "game/board.h"
#include "game/board_skin.h"

namespace {

constexpr float kThick = 0.11f;
const Color kHint = Color::FromRgb(0x2E9E5B);

Image* Shape(Node* parent, const std::string& name, Vec2 size, const char* sprite, float alpha, int order) {
    auto* i = parent->AddChild<Image>(name);
    i->SetSprite(sprite);
    i->SetSizeDelta(size);
    i->SetColor(kHint.WithAlpha(alpha));
    i->SetSortingOrder(order);
    i->SetRaycastTarget(false);
    return i;
}

}  // namespace

void Board::ShowBetterMove(int32_t move) {
    Node* hint = Find("BetterMove");
    if (move == 0) {
        if (hint) hint->SetActive(false);
        return;
    }
    if (!hint) {
        hint = AddChild<Node>("BetterMove");
        // The line and its origin under the pieces (the piece that should have moved stays legible),
        // the ring over them (around a piece it would have taken).
        Shape(hint, "Line", {1, kThick}, "", 0.8f, BoardArt::LastMoveOrder)->SetCornerRadius(kThick / 2);
        Shape(hint, "From", {0.24f, 0.24f}, "shape/circle", 0.9f, BoardArt::LastMoveOrder);
        Shape(hint, "To", {0.86f * SPACE, 0.86f * SPACE}, "shape/ring", 0.95f, BoardArt::MarkerPartOrder);
    }
    const Vec2 from = PointOf(MoveFromX(move), MoveFromY(move)), to = PointOf(MoveToX(move), MoveToY(move));
    const Vec2 d{to.x - from.x, to.y - from.y};
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // The line stops at the ring's edge.
    const float reach = std::max(length - 0.43f * SPACE, 0.0f);
    if (Node* line = hint->Find("Line")) {
        const Vec2 unit = length > 0 ? Vec2{d.x / length, d.y / length} : Vec2{0, 0};
        line->SetLocalPosition({from.x + unit.x * reach / 2, from.y + unit.y * reach / 2});
        line->SetSizeDelta({reach, kThick});
        line->SetLocalRotation(std::atan2(d.y, d.x) * 180.0f / 3.14159265f);
    }
    if (Node* dot = hint->Find("From")) dot->SetLocalPosition(from);
    if (Node* ring = hint->Find("To")) ring->SetLocalPosition(to);
    hint->SetActive(true);
}
