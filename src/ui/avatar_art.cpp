/*
 * Paints avatars pixel by pixel into square RGBA buffers and hands them to the sprite library.
 * Draw finds how much of each pixel the disc covers, picks the colour there from the disc with
 * either a sampled emoji or a bust over it, and stores the coverage as alpha. RegisterTemplates
 * runs this for each template. AnimalOf and Draw wrap an index in the same way, so an animal keeps
 * its disc colour.
 */
#include "ui/avatar_art.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "platform/engine/math.h"

namespace AvatarArt {

namespace {

// Disc colours, in the theme's warm range, and the animals' faces on them.
constexpr uint32_t kDiscs[Count] = {0xB8372B, 0x2F6F5E, 0x3D5A8C, 0x8C5A2B, 0x6B3F7A, 0x5E6B2F, 0xC27C2C,
                                    0x2E6E8E, 0x8E2E5A, 0x4F7A3A, 0x7A4A2E, 0x3A4F7A, 0xA0522D, 0x2F5F4F,
                                    0x6A5ACD, 0x9B3B3B, 0x3B7B7B, 0x7B6B2B, 0x5B3B6B, 0x4B6B8B};
// Entry i pairs with kDiscs[i]; reordering one table alone changes which animal sits on which
// colour.
constexpr char32_t kAnimals[Count] = {0x1F431, 0x1F436, 0x1F98A, 0x1F43C, 0x1F42F, 0x1F981, 0x1F43B,
                                      0x1F428, 0x1F430, 0x1F42D, 0x1F439, 0x1F438, 0x1F435, 0x1F437,
                                      0x1F42E, 0x1F43A, 0x1F984, 0x1F432, 0x1F427, 0x1F989};
constexpr uint32_t kBust = 0xF5EAD7;

// Coverage of a shape's edge over one pixel, from the signed distance (negative inside).
float Cover(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

// The remainder keeps the sign of index in C++, hence the second step: -1 gives -1, then 19, and
// 20 gives 0.
int Wrap(int index) { return ((index % Count) + Count) % Count; }

// One channel of the picture at (u, v) in its pixels, bilinear, premultiplied by alpha.
void Sample(const Picture& p, float u, float v, float out[4]) {
    // Pixel centres lie at half coordinates, so u = 0.5 is exactly column 0. Clamping repeats the
    // border pixels outside the picture.
    const float x = std::clamp(u - 0.5f, 0.0f, p.width - 1.0f), y = std::clamp(v - 0.5f, 0.0f, p.height - 1.0f);
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = std::min(x0 + 1, p.width - 1), y1 = std::min(y0 + 1, p.height - 1);
    const float fx = x - x0, fy = y - y0;
    for (float& o : std::span<float>(out, 4)) o = 0;
    const int xs[2] = {x0, x1}, ys[2] = {y0, y1};
    const float wx[2] = {1 - fx, fx}, wy[2] = {1 - fy, fy};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            const uint8_t* px = &p.rgba[(static_cast<size_t>(ys[j]) * p.width + xs[i]) * 4];
            // Weighting colour by alpha keeps the hidden colour of transparent pixels from
            // bleeding into the edges.
            const float w = wx[i] * wy[j], a = px[3] / 255.0f;
            for (int c = 0; c < 3; ++c) out[c] += w * a * px[c] / 255.0f;
            out[3] += w * a;
        }
}

}  // namespace

char32_t AnimalOf(int index) { return kAnimals[Wrap(index)]; }

std::shared_ptr<const Picture> Draw(int index, const EmojiSource& emoji) {
    auto pic = std::make_shared<Picture>();
    pic->width = pic->height = Size;
    pic->rgba.assign(static_cast<size_t>(Size) * Size * 4, 0);
    const Color disc = Color::FromRgb(kDiscs[Wrap(index)]);
    const Color bust = Color::FromRgb(kBust);
    // Calling an empty std::function throws, so a missing source leads to the bust instead.
    std::shared_ptr<const Picture> face = emoji ? emoji(AnimalOf(index)) : nullptr;
    if (face && !face->Valid()) face = nullptr;
    // The face fills most of the disc, centred.
    const float faceSide = Size * 0.68f;
    // Source pixels per avatar pixel, by the longer side: a face 136 wide over 108.8 gives 1.25.
    const float scale = face ? std::max(face->width, face->height) / faceSide : 1;
    // The radius of 79 leaves a one-pixel margin for the soft edge.
    const float c = Size / 2.0f, r = Size / 2.0f - 1;
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float inDisc = Cover(std::hypot(px - c, py - c) - r);
            if (inDisc <= 0) continue;
            float rgb[3] = {disc.r, disc.g, disc.b};
            if (face) {
                float s[4];
                Sample(*face, (px - c) * scale + face->width / 2.0f, (py - c) * scale + face->height / 2.0f, s);
                // Without this test the clamping in Sample would smear the face's border across
                // the disc.
                const bool inside = std::fabs((px - c) * scale) < face->width / 2.0f &&
                                    std::fabs((py - c) * scale) < face->height / 2.0f;
                if (inside)
                    for (int k = 0; k < 3; ++k) rgb[k] = s[k] + rgb[k] * (1 - s[3]);
            } else {
                // Head: a circle; shoulders: the top of a wide ellipse, both cut by the disc.
                const float head = Cover(std::hypot(px - c, py - Size * 0.40f) - Size * 0.19f);
                const float ex = (px - c) / (Size * 0.36f), ey = (py - Size * 0.98f) / (Size * 0.36f);
                // The distance is measured in radii; multiplying by 57.6 returns it to pixels,
                // which Cover expects.
                const float shoulders = Cover((std::sqrt(ex * ex + ey * ey) - 1) * Size * 0.36f);
                const float b = std::max(head, shoulders);
                rgb[0] = disc.r + (bust.r - disc.r) * b;
                rgb[1] = disc.g + (bust.g - disc.g) * b;
                rgb[2] = disc.b + (bust.b - disc.b) * b;
            }
            uint8_t* p = &pic->rgba[(static_cast<size_t>(y) * Size + x) * 4];
            for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::lround(255 * std::clamp(rgb[k], 0.0f, 1.0f)));
            // Only alpha carries the disc's edge; the colour is stored unmultiplied.
            p[3] = static_cast<uint8_t>(255 * inDisc);
        }
    }
    return pic;
}

std::vector<std::string> RegisterTemplates(const EmojiSource& emoji) {
    std::vector<std::string> names;
    for (int i = 0; i < Count; ++i) {
        names.push_back("avatars/" + std::to_string(i));
        SpriteLibrary::Register(names.back(), Draw(i, emoji));
    }
    return names;
}

}  // namespace AvatarArt
