/*
 * Keeps a row of captured pieces in which equal looks share one icon and a count. Add either
 * raises the count of an icon with the same art or brings in another icon, then sets _pos, the
 * target that OnFrame slides the dock towards. The count has no field of its own: it is read back
 * from the label's text. The template serves as the first icon, and the later ones are its clones.
 */
#include "game/eaten_dock.h"

#include <algorithm>
#include <charconv>

#include "game/piece.h"

namespace {

// The number a count label shows; 0 for anything else.
int CountIn(const Label* text) {
    // from_chars leaves n at 0 when the text does not start with a number.
    int n = 0;
    if (text) std::from_chars(text->Text().data(), text->Text().data() + text->Text().size(), n);
    return n;
}

}  // namespace

void EatenDock::OnCreated() {
    if (EatenPieceModel) EatenPieceModel->SetActive(false);
    _pos = mHome = LocalPosition();
}

// The icons alternate about the middle (0, +1, -1, +2, ...) and the row shifts half a step while
// their count is even, so that it stays centred on its home.
Vec2 EatenDock::IconAt(int n) const {
    // With a spacing of 0.7, icons 2, 3 and 4 stand at -0.7, +0.7 and -1.4 along the axis. For two
    // icons RowAt adds 0.35, which puts them at -0.35 and +0.35 about the home.
    if (n < 2) return {0, 0};
    return mAxis * (static_cast<float>(n / 2) * (n % 2 == 1 ? 1.0f : -1.0f) * IconSpacing);
}

Vec2 EatenDock::RowAt(int n) const { return mHome + mAxis * (n > 0 && n % 2 == 0 ? IconSpacing / 2 : 0.0f); }

void EatenDock::SetPlace(Vec2 home, Vec2 axis) {
    mHome = home;
    mAxis = axis;
    for (size_t i = 0; i < list.size(); ++i) list[i]->SetLocalPosition(IconAt(static_cast<int>(i) + 1));
    _pos = RowAt(static_cast<int>(list.size()));
    SetLocalPosition(_pos);
}

void EatenDock::OnFrame(float dt) {
    const Vec2 p = LocalPosition();
    // The clamp keeps a long frame from overshooting: from 0.1 s on, the dock lands exactly on its
    // target.
    const float t = std::clamp(dt * SlideRate, 0.0f, 1.0f);
    SetLocalPosition(p + (_pos - p) * t);
}

void EatenDock::OnInstantiated(const NodeMap& map) {
    Refs().Remap(*this, map);
    for (EatenPiece*& e : list) e = map.Remap(e);
}

int EatenDock::CountOf(const std::string& artName) const {
    for (const EatenPiece* e : list)
        if (e->IconSprite && e->IconSprite->ArtName() == artName) return CountIn(e->Text);
    return 0;
}

void EatenDock::Add(Piece* piece) {
    if (!piece || !EatenPieceModel) return;
    // Unhidden before its art is read, because that art decides which icon counts the piece.
    piece->SetHidden(false);
    const std::string& art = piece->CurrentArt();
    for (EatenPiece* e : list) {
        if (!e->IconSprite || e->IconSprite->ArtName() != art) continue;
        if (e->Text) {
            e->Text->SetText(std::to_string(CountIn(e->Text) + 1));
            if (Node* badge = e->Text->Parent()) badge->SetActive(true);
        }
        return;
    }
    EatenPiece* icon = EatenPieceModel;
    if (!list.empty()) {
        Node* parent = EatenPieceModel->Parent();
        icon = parent ? EatenPieceModel->Instantiate<EatenPiece>(parent) : nullptr;
        if (!icon) return;
    }
    // A clone is taken from an icon already in use, so its art, count and badge are set afresh.
    // The badge appears from the second piece on.
    if (icon->IconSprite) icon->IconSprite->Show(art);
    if (icon->Text) {
        icon->Text->SetText("1");
        if (Node* badge = icon->Text->Parent()) badge->SetActive(false);
    }
    icon->SetActive(true);
    list.push_back(icon);
    const int n = static_cast<int>(list.size());
    if (n >= 2) icon->SetLocalPosition(IconAt(n));
    _pos = RowAt(n);
}

void EatenDock::ResetState() {
    // The template is in the list too but must outlive the reset, so it is only hidden.
    for (EatenPiece* e : list)
        if (e != EatenPieceModel) e->Destroy();
    if (EatenPieceModel) EatenPieceModel->SetActive(false);
    list.clear();
}
