// The hearts dialog's layout and wiring.
#include "ads/purchase_heart_dialog.h"
#include "ui/ui_kit.h"

namespace {

// A heart drawn as a glyph on a disc.
Image* HeartBadge(Node* parent, const std::string& name, const Ui::Box& box, float glyphSize) {
    auto* disc = Ui::Panel(parent, name, box, Ui::PanelStyle::Inset);
    // Half the width turns a square box into a circle: the 150-wide badge gets radius 75, the
    // 100-wide icon 50.
    disc->SetCornerRadius(box.size.x / 2);
    disc->SetOutline(Theme::Outline, Theme::AccentGold);
    disc->SetRaycastTarget(false);
    auto* glyph = disc->AddChild<Label>("Glyph");
    glyph->StretchToParent();
    // The lift grows with the glyph, so both sizes look centred alike: 96 gives 3.84 units, 60
    // gives 2.4.
    glyph->SetAnchoredPosition({0, glyphSize * 0.04f});
    glyph->SetText("♥");
    glyph->SetFontSize(static_cast<int>(glyphSize));
    glyph->SetColor(Color::FromRgb(0xE0483B));
    return disc;
}

}  // namespace

// Builds the whole tree on a detached, inactive node and hands it to the parent only at the end,
// so a half-built dialog is never part of the live tree. It is still inactive on return, so
// showing it is a separate step.
PurchaseHeartDialog* PurchaseHeartDialog::Create(Node* parent) {
    auto owned = Node::CreateDetached<PurchaseHeartDialog>("PurchaseHeartDialog");
    PurchaseHeartDialog* d = owned.get();
    d->SetActive(false);
    d->StretchToParent();
    // The backdrop fades in to the dialog's effect alpha.
    d->EffectPanel = Ui::Panel(d, "EffectPanel", Ui::Fill(), Ui::PanelStyle::Clear);

    constexpr float w = 640, h = 760;
    auto* panel = Ui::Panel(d, "Panel", Ui::At(0, 0, w, h));
    Ui::Label(panel, "Title", "Hearts", Ui::Top(Theme::SpaceL, 60, Theme::SpaceL), Ui::TextStyle::Title)->SetFontSize(48);
    // Hung 116 below the panel's top and 150 high, the badge ends at 266, which leaves 18 units
    // above the heart count at 284.
    HeartBadge(panel, "Badge", {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -116}, {150, 150}}, 96);
    Ui::Label(panel, "HeartCount", "", Ui::Top(284, 50, Theme::SpaceL), Ui::TextStyle::Heading)->SetFontSize(34);
    Ui::Label(panel, "Info", "Every match stakes one heart. Win it back, receive gifts, or get one free here.",
              Ui::Top(342, 90, Theme::SpaceXl), Ui::TextStyle::Muted);

    // The free offer, laid out as a row of a store.
    auto* offer = Ui::Panel(panel, "Offer", Ui::Top(452, 160, Theme::SpaceL), Ui::PanelStyle::Inset);
    auto* plus = HeartBadge(offer, "Icon", {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {Theme::SpaceM, 0}, {100, 100}}, 60);
    // "+1" on a gold pill at the badge's lower right.
    auto* pill = Ui::Panel(plus, "Plus", {{1, 0}, {1, 0}, {1, 0}, {14, -6}, {54, 32}});
    pill->SetColor(Theme::AccentGold);
    // Half of the pill's height of 32, so its ends are full half circles.
    pill->SetCornerRadius(16);
    pill->SetOutline(Theme::OutlineThin, Theme::PanelInset);
    pill->SetRaycastTarget(false);
    auto* one = pill->AddChild<Label>("Count");
    one->StretchToParent();
    one->SetText("+1");
    one->SetBold(true);
    one->SetFontSize(Theme::FontSmall);
    one->SetColor(Theme::PanelInset);
    // Left margin, the 100-wide icon, then the same margin again as a gap before the text.
    const float textX = Theme::SpaceM * 2 + 100;
    const float buttonW = 170;
    auto* package = Ui::Label(offer, "PackageFree", "Free heart",
                              {{0, 0.5f}, {1, 0.5f}, {0, 0}, {textX, 4}, {-textX - buttonW - Theme::SpaceL, 44}},
                              Ui::TextStyle::Heading);
    package->SetFontSize(32);
    package->SetAlign(TextAlign::BottomLeft);
    Ui::Label(offer, "PackageNote", "Watch a short ad to the end",
              {{0, 0.5f}, {1, 0.5f}, {0, 1}, {textX, -4}, {-textX - buttonW - Theme::SpaceL, 60}}, Ui::TextStyle::Small)
        ->SetAlign(TextAlign::TopLeft);
    auto* free = Ui::Button(offer, "FreeOffer", "Watch",
                            {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-Theme::SpaceM, 0}, {buttonW, Theme::ButtonHeight}});
    auto* close = Ui::Button(panel, "Close", "Close", Ui::Bottom(Theme::SpaceL, Theme::ButtonHeight, 170),
                             Ui::ButtonStyle::Secondary);

    free->SetOnClick(d, &PurchaseHeartDialog::OnFreeOffer);
    close->SetOnClick(d, &PurchaseHeartDialog::OnClose);
    // Binding comes after the last node is created, so the complete tree is there for it.
    Refs().Bind(*d, d);
    return parent->Attach(std::move(owned));
}
