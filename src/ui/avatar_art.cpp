#include "ui/avatar_art.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/math.h"

namespace AvatarArt {

namespace {

// Disc colours, in the theme's warm range.
constexpr uint32_t kDiscs[Count] = {0xB8372B, 0x2F6F5E, 0x3D5A8C, 0x8C5A2B, 0x6B3F7A, 0x5E6B2F};
constexpr uint32_t kBust = 0xF5EAD7;

// Coverage of a shape's edge over one pixel, from the signed distance (negative inside).
float Cover(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

}  // namespace

std::shared_ptr<const Picture> Draw(int index) {
    auto pic = std::make_shared<Picture>();
    pic->width = pic->height = Size;
    pic->rgba.assign(static_cast<size_t>(Size) * Size * 4, 0);
    const Color disc = Color::FromRgb(kDiscs[((index % Count) + Count) % Count]);
    const Color bust = Color::FromRgb(kBust);
    const float c = Size / 2.0f, r = Size / 2.0f - 1;
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float inDisc = Cover(std::hypot(px - c, py - c) - r);
            if (inDisc <= 0) continue;
            // Head: a circle; shoulders: the top of a wide ellipse, both cut by the disc.
            const float head = Cover(std::hypot(px - c, py - Size * 0.40f) - Size * 0.19f);
            const float ex = (px - c) / (Size * 0.36f), ey = (py - Size * 0.98f) / (Size * 0.36f);
            const float shoulders = Cover((std::sqrt(ex * ex + ey * ey) - 1) * Size * 0.36f);
            const float b = std::max(head, shoulders);
            uint8_t* p = &pic->rgba[(static_cast<size_t>(y) * Size + x) * 4];
            p[0] = static_cast<uint8_t>(255 * (disc.r + (bust.r - disc.r) * b));
            p[1] = static_cast<uint8_t>(255 * (disc.g + (bust.g - disc.g) * b));
            p[2] = static_cast<uint8_t>(255 * (disc.b + (bust.b - disc.b) * b));
            p[3] = static_cast<uint8_t>(255 * inDisc);
        }
    }
    return pic;
}

std::vector<std::string> RegisterTemplates() {
    std::vector<std::string> names;
    for (int i = 0; i < Count; ++i) {
        names.push_back("avatars/" + std::to_string(i));
        SpriteLibrary::Register(names.back(), Draw(i));
    }
    return names;
}

}  // namespace AvatarArt
