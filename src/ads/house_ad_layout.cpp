// The house ads' layouts: the banner strip and the full-screen card.
#include "ads/house_ad_views.h"
#include "ui/ui_kit.h"

namespace {

constexpr Color kIvory = Color::FromRgb(0xF6E6C4);
constexpr Color kRim = Color::FromRgb(0xB98A52);
constexpr Color kRed = Color::FromRgb(0xB22A1E);
constexpr Color kBack = Color::FromRgb(0x5C402B);

// A round piece: plain discs (a rounded square with a radius of half its side) with an outline.
Image* Disc(Node* parent, const std::string& name, Vec2 at, float d, Color fill, float outline, Color rim) {
    auto* disc = parent->AddChild<Image>(name);
    Ui::Place(disc, Ui::At(at.x, at.y, d, d));
    disc->SetColor(fill);
    disc->SetCornerRadius(d / 2);
    disc->SetOutline(outline, rim);
    // The discs are decoration and must not catch taps meant for what lies around or under them.
    disc->SetRaycastTarget(false);
    return disc;
}

// A face-up piece with its character, or a face-down one showing its back.
void Piece(Node* parent, const std::string& name, Vec2 at, float d, const char* glyph, bool faceUp) {
    // This branch returns before glyph is read, so callers can pass an empty one for a face-down
    // piece.
    if (!faceUp) {
        auto* back = Disc(parent, name, at, d, kBack, d * 0.06f, Theme::PanelOutline);
        Disc(back, "Ring", {0, 0}, d * 0.66f, Color::Clear(), d * 0.035f, Theme::AccentGold.WithAlpha(0.7f));
        return;
    }
    // Outline, ring and character are all fractions of d, so a piece keeps its look at any size: a
    // d of 100 gives a 6 wide rim, an 80 wide ring and a font size of 50.
    auto* face = Disc(parent, name, at, d, kIvory, d * 0.06f, kRim);
    Disc(face, "Ring", {0, 0}, d * 0.8f, Color::Clear(), d * 0.03f, kRed);
    auto* text = face->AddChild<Label>("Glyph");
    text->StretchToParent();
    text->SetText(glyph);
    text->SetFontSize(static_cast<int>(d * 0.5f));
    text->SetColor(kRed);
    text->SetBold(true);
}

}  // namespace

// Builds the strip detached, binds its references and attaches it last. ShowPromotion, which
// OnBecameActive runs, uses Glyph and Headline without a null check, so both must be bound by the
// time the strip becomes active.
HouseBannerView* HouseBannerView::Create(Node* canvas, float height, int promotion) {
    auto owned = Node::CreateDetached<HouseBannerView>("HouseBanner");
    HouseBannerView* b = owned.get();
    Ui::Place(b, Ui::Bottom(0, height));
    b->SetColor(Theme::BackgroundRaised);
    b->mPromotion = promotion;
    auto* trim = b->AddChild<Image>("Trim");
    Ui::Place(trim, Ui::Top(0, Theme::OutlineThin));
    trim->SetColor(Theme::PanelOutline);
    const float d = height * 0.7f;
    auto* icon = Disc(b, "Icon", {0, 0}, d, kIvory, d * 0.06f, kRim);
    icon->SetAnchors({0, 0.5f}, {0, 0.5f});
    // The piece is placed by its centre, so half its diameter is added to keep its left edge
    // SpaceM away from the strip's edge.
    icon->SetAnchoredPosition({Theme::SpaceM + d / 2, 0});
    // The label gets no text here; ShowPromotion fills it in when the strip becomes active.
    auto* glyph = icon->AddChild<Label>("Glyph");
    glyph->StretchToParent();
    glyph->SetFontSize(static_cast<int>(d * 0.5f));
    glyph->SetColor(kRed);
    glyph->SetBold(true);
    // Left margin, piece, and the same margin again before the text. At a height of 104 the piece
    // is 72.8 wide.
    const float textX = Theme::SpaceM * 2 + d;
    const float tagW = 64;
    // Both lines follow a language switch (the headline's key changes with the promotion).
    auto* headline = Ui::Label(b, "Headline", HousePromotionAt(promotion).banner,
                               {{0, 0.5f}, {1, 0.5f}, {0, 0}, {textX, 2}, {-textX - tagW - Theme::SpaceL, 40}});
    // The headline's box stands 2 units above the strip's middle line and the subline's hangs 2
    // below it. Aligning one to its bottom and the other to its top keeps the two lines together
    // whatever their font sizes.
    headline->SetAlign(TextAlign::BottomLeft);
    headline->SetBold(true);
    headline->SetFontSize(Theme::FontSmall + 2);
    headline->SetWordWrap(false);
    auto* subline = Ui::Label(b, "Subline", "Play now from the menu",
                              {{0, 0.5f}, {1, 0.5f}, {0, 1}, {textX, -2}, {-textX - tagW - Theme::SpaceL, 34}},
                              Ui::TextStyle::Small);
    subline->SetAlign(TextAlign::TopLeft);
    subline->SetWordWrap(false);
    // Both text boxes leave tagW plus SpaceL free on the right for this tag, so a wider tag has to
    // be changed through tagW.
    auto* tag = Ui::Panel(b, "AdTag", {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-Theme::SpaceM, 0}, {tagW, 34}}, Ui::PanelStyle::Inset);
    tag->SetOutline(Theme::OutlineThin, Theme::AccentGold);
    tag->SetCornerRadius(10);
    Ui::Label(tag, "Text", "Ad", Ui::Fill(), Ui::TextStyle::Small)->SetColor(Theme::AccentGold);
    // Refs finds the nodes by path, such as "Icon/Glyph", so the names given above have to match
    // the table in the class.
    Refs().Bind(*b, b);
    return canvas->Attach(std::move(owned));
}

// Builds the whole card before attaching it, because its activation starts the countdown, which
// writes to Countdown and Progress at once. The kind changes only the node's name and the card's
// later behaviour; the layout is the same for both.
HouseAdCard* HouseAdCard::Create(Node* canvas, Kind kind, int promotion, float seconds) {
    const HousePromotion& p = HousePromotionAt(promotion);
    auto owned = Node::CreateDetached<HouseAdCard>(kind == Kind::Rewarded ? "HouseRewarded" : "HouseInterstitial");
    HouseAdCard* c = owned.get();
    c->StretchToParent();
    c->mKind = kind;
    // A negative length counts as 0, which ends the countdown without any waiting.
    c->mSeconds = c->mLeft = seconds > 0 ? seconds : 0;
    auto* scrim = Ui::Panel(c, "Scrim", Ui::Fill(), Ui::PanelStyle::Scrim);
    scrim->SetColor(Color::Black().WithAlpha(0.82f));

    constexpr float w = 660, h = 1000;
    // The rows below are fixed offsets in the card's 1000 units: art from 112 to 452, title from
    // 476 to 538, body from 548 to 758, and the countdown's top at 760. A taller row means moving
    // the ones after it.
    auto* card = Ui::Panel(c, "Card", Ui::At(0, 0, w, h));
    auto* tag = Ui::Panel(card, "AdTag", {{0, 1}, {0, 1}, {0, 1}, {Theme::SpaceL, -Theme::SpaceL}, {72, 40}}, Ui::PanelStyle::Inset);
    tag->SetOutline(Theme::OutlineThin, Theme::AccentGold);
    tag->SetCornerRadius(12);
    Ui::Label(tag, "Text", "Ad", Ui::Fill(), Ui::TextStyle::Small)->SetColor(Theme::AccentGold);
    auto* close = Ui::Button(card, "Close", "", {{1, 1}, {1, 1}, {1, 1}, {-Theme::SpaceM, -Theme::SpaceM}, {76, 76}},
                             Ui::ButtonStyle::Secondary);
    // Half of the button's 76 units, which makes it round.
    close->SetCornerRadius(38);
    Ui::ButtonLabel(close)->SetText("×");
    Ui::ButtonLabel(close)->SetFontSize(48);

    // The art: a board-coloured well with pieces of the feature.
    auto* art = Ui::Panel(card, "Art", Ui::Top(112, 340, Theme::SpaceL), Ui::PanelStyle::Inset);
    art->SetColor(Color::FromRgb(0xE9C689));
    art->SetOutline(Theme::Outline, Color::FromRgb(0x9A6434));
    const Color ink = Color::FromRgb(0x6B4526);
    for (int i = 0; i < 4; ++i) {
        auto* line = art->AddChild<Image>("Line" + std::to_string(i));
        // The lines sit at -120, -40, 40 and 120, even around the middle of the art. Their length
        // is the art's own width less 60, which leaves 30 free at both ends.
        Ui::Place(line, Ui::At(0, -120 + 80 * i, w - 2 * Theme::SpaceL - 60, 3));
        line->SetColor(ink.WithAlpha(0.55f));
        line->SetRaycastTarget(false);
    }
    // The side pieces are face down for a covered promotion and show the two generals otherwise.
    // The middle one is face up in both cases, since it carries the promotion's character.
    Piece(art, "Left", {-190, -16}, 124, p.covered ? "" : "將", !p.covered);
    Piece(art, "Hero", {0, 6}, 190, p.glyph, true);
    Piece(art, "Right", {190, -16}, 124, p.covered ? "" : "帥", !p.covered);

    Ui::Label(card, "Title", p.title, Ui::Top(476, 62, Theme::SpaceL), Ui::TextStyle::Title)->SetFontSize(46);
    auto* body = Ui::Label(card, "Body", p.body, Ui::Top(548, 210, Theme::SpaceXl));
    body->SetAlign(TextAlign::Top);
    body->SetFontSize(28);

    // Empty until ShowLeft writes the remaining seconds.
    auto* countdown = Ui::Label(card, "Countdown", "", Ui::Bottom(196, 44, Theme::SpaceL), Ui::TextStyle::Muted);
    countdown->SetBold(true);
    auto* track = Ui::Panel(card, "Track", Ui::Bottom(166, 16, Theme::SpaceXl + Theme::SpaceL), Ui::PanelStyle::Inset);
    track->SetCornerRadius(8);
    auto* progress = track->AddChild<Image>("Progress");
    progress->StretchToParent();
    progress->SetColor(Theme::AccentGold);
    progress->SetFillMethod(FillMethod::Horizontal);
    progress->SetFillAmount(0);
    progress->SetRaycastTarget(false);
    auto* more = Ui::Button(card, "Continue", "Continue", Ui::Bottom(Theme::SpaceXl, Theme::ButtonHeight, 150));
    // Finish shows this button once a rewarded card has paid out; an interstitial closes at that
    // point and never shows it.
    more->SetActive(false);

    // Both buttons end in the same handler, which ignores every call after the first.
    close->SetOnClick(c, &HouseAdCard::OnCloseTap);
    more->SetOnClick(c, &HouseAdCard::OnCloseTap);
    Refs().Bind(*c, c);
    HouseAdCard* attached = canvas->Attach(std::move(owned));
    // Put last among the canvas's children so that it is drawn over the others, the banner strip
    // included.
    attached->SetAsLastSibling();
    return attached;
}
