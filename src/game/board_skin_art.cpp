#include "game/board_skin_art.h"

#include <cmath>

#include "game/board_skin.h"

namespace {

// Stroke widths in board units: the grid, its outer edge and the frame line around it.
constexpr float kLine = 0.024f, kEdge = 0.04f, kBorder = 0.05f;
constexpr float kBorderGap = 0.1f;     // from the grid's edge to the frame line
constexpr float kSurfaceMargin = BoardSkinArt::SurfaceMargin;
constexpr float kFrameWidth = BoardSkinArt::FrameWidth;
// Point marks: their distance from the point and the length of each arm.
constexpr float kMarkGap = 0.07f, kMarkArm = 0.17f;
constexpr float kRiverFont = 48;  // hundredths of a unit

}  // namespace

Image* BoardSkinArt::Rect(const std::string& name, Vec2 centre, Vec2 size, int order) {
    auto* img = AddChild<Image>(name);
    img->SetLocalPosition(centre);
    img->SetSizeDelta(size);
    img->SetSortingOrder(order);
    return img;
}

BoardSkinArt* BoardSkinArt::Create(Node* parent, float s, Vec2 o, float dockY) {
    auto* art = parent->AddChild<BoardSkinArt>("BoardSprite");
    const float w = 8 * s, h = 9 * s;
    const Vec2 c{o.x + w / 2, o.y + h / 2};
    auto ink = [&](const std::string& name, Vec2 centre, Vec2 size) {
        art->mInk.push_back(art->Rect(name, centre, size, BoardArt::InkOrder));
        return art->mInk.back();
    };

    art->mTable = art->Rect("Table", c, {60, 60}, BoardArt::TableOrder - 1);
    for (float sign : {1.0f, -1.0f})
        art->mTrays.push_back(art->Rect(sign > 0 ? "TopTray" : "BottomTray", {c.x, c.y + sign * dockY},
                                        {w + 0.5f, 0.76f}, BoardArt::TableOrder));
    for (Image* t : art->mTrays) t->SetCornerRadius(0.2f);
    const Vec2 surface{w + 2 * kSurfaceMargin, h + 2 * kSurfaceMargin};
    art->mFrame = art->Rect("Frame", c, {surface.x + 2 * kFrameWidth, surface.y + 2 * kFrameWidth},
                            BoardArt::SurfaceOrder - 1);
    art->mFrame->SetCornerRadius(0.1f);
    art->mSurface = art->Rect("Surface", c, surface, BoardArt::SurfaceOrder);
    art->mSurface->SetCornerRadius(0.06f);
    art->mRiver = art->Rect("River", {c.x, o.y + 4.5f * s}, {w, s}, BoardArt::SurfaceOrder);

    // The grid: ten ranks; the two edge files run through, the others stop at the river.
    for (int r = 0; r < 10; ++r)
        ink("Rank" + std::to_string(r), {c.x, o.y + r * s}, {w + kEdge, r == 0 || r == 9 ? kEdge : kLine});
    for (int f = 0; f < 9; ++f) {
        const float x = o.x + f * s;
        if (f == 0 || f == 8) {
            ink("File" + std::to_string(f), {x, c.y}, {kEdge, h + kEdge});
            continue;
        }
        ink("File" + std::to_string(f) + "a", {x, o.y + 2 * s}, {kLine, 4 * s});
        ink("File" + std::to_string(f) + "b", {x, o.y + 7 * s}, {kLine, 4 * s});
    }
    // The frame line around the grid.
    const float bw = w + 2 * kBorderGap, bh = h + 2 * kBorderGap;
    ink("BorderTop", {c.x, c.y + bh / 2}, {bw + kBorder, kBorder});
    ink("BorderBottom", {c.x, c.y - bh / 2}, {bw + kBorder, kBorder});
    ink("BorderLeft", {c.x - bw / 2, c.y}, {kBorder, bh + kBorder});
    ink("BorderRight", {c.x + bw / 2, c.y}, {kBorder, bh + kBorder});

    // Palace diagonals, one pair per palace.
    const float diagonal = std::sqrt(2.0f) * 2 * s;
    for (int palace = 0; palace < 2; ++palace) {
        const Vec2 centre{o.x + 4 * s, o.y + (palace == 0 ? 1 : 8) * s};
        for (float turn : {45.0f, -45.0f}) {
            Image* d = ink("Palace" + std::to_string(palace) + (turn > 0 ? "a" : "b"), centre, {diagonal, kLine});
            d->SetLocalRotation(turn);
        }
    }

    // Marks at the cannons' and soldiers' points: a corner on each side that lies on the board.
    struct Point { int x, y; };
    const Point points[] = {{1, 2}, {7, 2}, {1, 7}, {7, 7}, {0, 3}, {2, 3}, {4, 3}, {6, 3}, {8, 3},
                            {0, 6}, {2, 6}, {4, 6}, {6, 6}, {8, 6}};
    int n = 0;
    for (const Point& p : points) {
        const Vec2 at{o.x + p.x * s, o.y + p.y * s};
        for (int sx : {-1, 1}) {
            if ((p.x == 0 && sx < 0) || (p.x == 8 && sx > 0)) continue;
            for (int sy : {-1, 1}) {
                const Vec2 corner{at.x + sx * kMarkGap, at.y + sy * kMarkGap};
                const std::string name = "Mark" + std::to_string(n++);
                ink(name + "h", {corner.x + sx * (kMarkArm / 2 - kLine / 2), corner.y}, {kMarkArm, kLine});
                ink(name + "v", {corner.x, corner.y + sy * (kMarkArm / 2 - kLine / 2)}, {kLine, kMarkArm});
            }
        }
    }

    // The river text, a word on each side of the middle.
    const char* words[] = {"楚　河", "漢　界"};
    for (int i = 0; i < 2; ++i) {
        auto* label = art->AddChild<Label>(i == 0 ? "RiverLeft" : "RiverRight");
        label->SetText(words[i]);
        label->SetFontSize(static_cast<int>(kRiverFont));
        label->SetWordWrap(false);
        label->SetSizeDelta({3 * s, s});
        label->SetLocalPosition({c.x + (i == 0 ? -2.1f : 2.1f) * s, o.y + 4.5f * s + 0.03f});
        label->SetSortingOrder(BoardArt::InkOrder);
        art->mRiverText.push_back(label);
    }
    return art;
}

void BoardSkinArt::ApplySkin(int index) {
    const BoardArt::BoardSkin& skin = BoardArt::SkinAt(index);
    mSkin = &skin - BoardArt::BoardSkins.data();
    mTable->SetColor(skin.table);
    for (Image* t : mTrays) t->SetColor(skin.tableShade);
    mFrame->SetColor(skin.frame);
    mSurface->SetColor(skin.surface);
    mRiver->SetColor(skin.river);
    for (Image* i : mInk) i->SetColor(skin.ink);
    for (Label* l : mRiverText) l->SetColor(skin.riverText);
}
