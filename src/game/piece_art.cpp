#include "game/piece_art.h"

#include "game/board_skin.h"

namespace {

// Each disc's diameter as a share of the piece's, in Part order (Glyph is the label's box).
constexpr std::array<float, PieceArt::PartCount> kShare{1.03f, 1.0f, 0.9f, 0.78f, 0.32f, 1.0f};
// The engraved ring's stroke, as a share of the diameter.
constexpr float kRingStroke = 0.028f;
// The shadow falls a little below and to the right.
constexpr Vec2 kShadowOffset{0.025f, -0.045f};
// Glyph heights as shares of the diameter; Latin capitals look larger than characters.
constexpr float kCjkGlyph = 0.55f, kLatinGlyph = 0.5f;
// Where the glyph's box sits so that the drawn character is centred on the disc: the font's line
// box puts a character's ink a little below the box's middle, and a capital's above it.
constexpr float kCjkLift = 0.035f, kLatinLift = 0.005f;

Color Times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

PieceArt* PieceArt::Create(Node* parent, const std::string& name, float diameter) {
    auto* art = parent->AddChild<PieceArt>(name);
    art->SetSizeDelta({diameter, diameter});
    static constexpr const char* kNames[] = {"Shadow", "Rim", "Face", "Ring", "Emblem"};
    for (int p = 0; p < Glyph; ++p) {
        auto* disc = art->AddChild<Image>(kNames[p]);
        const float d = diameter * kShare[p];
        disc->SetSizeDelta({d, d});
        disc->SetCornerRadius(d / 2);
        if (p == Shadow) disc->SetLocalPosition(kShadowOffset * (diameter / 0.78f));
        art->mDiscs[p] = disc;
    }
    art->mGlyph = art->AddChild<Label>("Glyph");
    art->mGlyph->SetSizeDelta({diameter * 1.2f, diameter});
    art->mGlyph->SetWordWrap(false);
    art->mGlyph->SetAlign(TextAlign::Center);
    art->SetOrder(0);
    return art;
}

void PieceArt::OnInstantiated(const NodeMap& map) {
    for (Image*& d : mDiscs) d = map.Remap(d);
    mGlyph = map.Remap(mGlyph);
}

void PieceArt::Show(const std::string& artName) {
    if (artName == mArt) return;
    mArt = artName;
    const BoardArt::PieceLook look = BoardArt::LookOf(artName);
    if (!look.valid) {
        mBase.fill(Color::Clear());
        Apply();
        return;
    }
    mBase[Shadow] = BoardArt::ShadowColor;
    mBase[Rim] = look.rim;
    mBase[Face] = look.face;
    mBase[Ring] = look.ring;
    mBase[Emblem] = look.back ? look.emblem : Color::Clear();
    mBase[Glyph] = look.glyph;
    const float d = SizeDelta().y;
    if (mGlyph) {
        mGlyph->SetText(look.text);
        mGlyph->SetBold(look.latin);
        mGlyph->SetFontSize(static_cast<int>(d * (look.latin ? kLatinGlyph : kCjkGlyph) * 100 + 0.5f));
        mGlyph->SetLocalPosition({0, d * (look.latin ? kLatinLift : kCjkLift)});
    }
    Apply();
}

void PieceArt::SetTint(Color tint) {
    if (tint == mTint) return;
    mTint = tint;
    Apply();
}

void PieceArt::Apply() {
    for (int p = 0; p < Glyph; ++p) {
        if (!mDiscs[p]) continue;
        if (p == Ring) {
            mDiscs[p]->SetColor(Color::Clear());
            mDiscs[p]->SetOutline(SizeDelta().y * kRingStroke, Times(mBase[p], mTint));
        } else {
            mDiscs[p]->SetColor(p == Shadow ? mBase[p] : Times(mBase[p], mTint));
        }
    }
    if (mGlyph) mGlyph->SetColor(Times(mBase[Glyph], mTint));
}

void PieceArt::SetOrder(int order) {
    const int base = order * BoardArt::PartsPerOrder;
    SetSortingOrder(base);
    for (int p = 0; p < Glyph; ++p)
        if (mDiscs[p]) mDiscs[p]->SetSortingOrder(base + p);
    if (mGlyph) mGlyph->SetSortingOrder(base + Glyph);
}
