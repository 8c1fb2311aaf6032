#include "lobby/game_type_art.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/math.h"

namespace GameTypeArt {

namespace {

// Coverage of a shape's edge over one pixel, from the signed distance (negative inside).
float Cover(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

}  // namespace

std::shared_ptr<const Picture> Draw(int gameType) {
    auto pic = std::make_shared<Picture>();
    pic->width = pic->height = Size;
    pic->rgba.assign(static_cast<size_t>(Size) * Size * 4, 0);
    const bool covered = gameType == 1;
    // Face up: an ivory disc with a cinnabar ring. Face down: a dark lacquer disc with a gold ring
    // and a lattice, as the covered pieces' backs are drawn.
    const Color face = covered ? Color::FromRgb(0x2F4A3A) : Color::FromRgb(0xF2E3C4);
    const Color rim = covered ? Color::FromRgb(0xE0B252) : Color::FromRgb(0xB8372B);
    const Color edge = Color::FromRgb(0x5E4430);
    const float c = Size / 2.0f, r = Size / 2.0f - 1;
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float d = std::hypot(px - c, py - c);
            const float inDisc = Cover(d - r);
            if (inDisc <= 0) continue;
            Color col = Mix(face, edge, Cover(r - 5 - d));  // a darker outer band
            col = Mix(col, face, Cover(r - 7 - d) > 0 ? 1.0f : 0.0f);
            const float ring = Cover(std::fabs(d - r * 0.72f) - 2.5f);
            col = Mix(col, rim, ring);
            if (covered && d < r * 0.62f) {
                const float u = std::fmod(std::fabs(px - py), 16.0f), v = std::fmod(px + py, 16.0f);
                const float lattice = std::max(Cover(std::fabs(u - 8) - 1.2f), Cover(std::fabs(v - 8) - 1.2f));
                col = Mix(col, rim, lattice * 0.55f);
            } else if (!covered) {
                col = Mix(col, rim, Cover(d - r * 0.22f) * 0.9f);  // a dot in the middle
            }
            uint8_t* p = &pic->rgba[(static_cast<size_t>(y) * Size + x) * 4];
            p[0] = static_cast<uint8_t>(255 * std::clamp(col.r, 0.0f, 1.0f));
            p[1] = static_cast<uint8_t>(255 * std::clamp(col.g, 0.0f, 1.0f));
            p[2] = static_cast<uint8_t>(255 * std::clamp(col.b, 0.0f, 1.0f));
            p[3] = static_cast<uint8_t>(255 * inDisc);
        }
    }
    return pic;
}

std::vector<std::string> RegisterSprites() {
    std::vector<std::string> names;
    for (int i = 0; i < 2; ++i) {
        names.push_back("gametype/" + std::to_string(i));
        SpriteLibrary::Register(names.back(), Draw(i));
    }
    return names;
}

}  // namespace GameTypeArt
