// The gift dialog's layout: a card with three gift boxes drawn in code and the badge that takes a
// box's place once its gift is granted.
#include "lobby/gift_dialog.h"
#include "ui/ui_kit.h"

namespace {

// Box width and badge side; the boxes themselves are 20 shorter, 170 by 150.
constexpr float kBox = 170;

Button* BuildBox(Node* parent, size_t index, float x) {
    auto* box = parent->AddChild<Button>("Box" + std::to_string(index));
    Ui::Place(box, Ui::At(x, -50, kBox, kBox - 20));
    box->SetColor(Theme::Accent);
    box->SetStateColors(Theme::PrimaryButton.pressed, Theme::Accent);
    box->SetCornerRadius(16);
    box->SetOutline(Theme::Outline, Theme::PanelOutline);
    // Adds one decorative piece to the box. Pieces don't take raycasts, so a tap on the ribbon or
    // lid still counts as a tap on the button beneath.
    auto part = [box](const std::string& name, const Ui::Box& where, Color color, float radius) {
        auto* image = box->AddChild<Image>(name);
        Ui::Place(image, where);
        image->SetColor(color);
        image->SetCornerRadius(radius);
        image->SetRaycastTarget(false);
        return image;
    };
    part("Ribbon", Ui::At(0, 0, 30, kBox - 20), Theme::AccentGold, 0);
    auto* lid = part("Lid", Ui::Top(-6, 48, -10), Color::FromRgb(0x8C261D), 12);
    lid->SetOutline(Theme::Outline, Theme::PanelOutline);
    part("LidRibbon", {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, 6}, {30, 48}}, Theme::AccentGold, 0);
    // Two loops, 48 wide and centred 24 to either side, meet exactly in the middle of the box,
    // with their lower edge 2 above its top.
    for (int side = 0; side < 2; ++side) {
        auto* loop = part("Bow" + std::to_string(side), {{0.5f, 1}, {0.5f, 1}, {0.5f, 0}, {side ? 24.0f : -24.0f, 2}, {48, 40}},
                          Theme::AccentGold, 0);
        loop->SetSprite("shape/ring");
    }
    return box;
}

}  // namespace

const SceneRefs<GiftDialog>& GiftDialog::Refs() {
    // These paths must match the node names given in Create; renaming a node there means changing
    // its path here.
    static const SceneRefs<GiftDialog> refs{{"Window/Badge/Value", &GiftDialog::Value},
                                            {"Window/Close", &GiftDialog::CloseButton}};
    return refs;
}

GiftDialog* GiftDialog::Create(Node* parent) {
    // The tree is built detached and inactive, and the owner keeps it until the last line hands it
    // to the parent. The raw pointer serves for the wiring in between.
    auto owned = Node::CreateDetached<GiftDialog>("GiftDialog");
    GiftDialog* d = owned.get();
    d->SetActive(false);
    d->StretchToParent();
    d->EffectPanel = Ui::Panel(d, "EffectPanel", Ui::Fill(), Ui::PanelStyle::Clear);
    d->EffectPanel->SetColor(Color::Black().WithAlpha(0));

    auto* window = Ui::Panel(d, "Window", Ui::At(0, 0, 680, 480));
    Ui::Label(window, "Title", "Gift", Ui::Top(Theme::SpaceL, 60, 110), Ui::TextStyle::Heading);
    Ui::Label(window, "Subtitle", "Open a box to receive your gift!", Ui::Top(Theme::SpaceL + 70, 50, Theme::SpaceL),
              Ui::TextStyle::Muted);
    auto* close = Ui::Button(window, "Close", "", {{1, 1}, {1, 1}, {1, 1}, {-Theme::SpaceS, -Theme::SpaceS}, {80, 80}},
                             Ui::ButtonStyle::Secondary);
    close->SetCornerRadius(40);
    Ui::ButtonLabel(close)->SetText("\xC3\x97");
    Ui::ButtonLabel(close)->SetFontSize(48);

    // The index is cast to float before 1 is taken away, since an unsigned 0 - 1 would wrap. The
    // factors become -1, 0 and 1, which centres the row on the window.
    for (size_t i = 0; i < BoxCount; ++i)
        d->Boxes.push_back(BuildBox(window, i, (static_cast<float>(i) - 1) * (kBox + Theme::SpaceL)));

    auto* badge = window->AddChild<Image>("Badge");
    // A starting place only: OnGift moves the badge to the tapped box before showing it.
    Ui::Place(badge, Ui::At(0, -50, kBox, kBox));
    badge->SetSprite("shape/circle");
    badge->SetColor(Theme::AccentGold);
    badge->SetRaycastTarget(false);
    badge->SetActive(false);
    auto* value = Ui::Label(badge, "Value", "", Ui::At(0, 14, kBox, 80), Ui::TextStyle::Title);
    value->SetColor(Color::FromRgb(0x3A2A12));
    auto* heart = Ui::Label(badge, "Heart", "", Ui::At(0, -44, kBox, 50), Ui::TextStyle::Heading);
    heart->SetText("\xE2\x99\xA5");  // a heart
    heart->SetColor(Theme::Accent);

    // Needs the badge's label and the close button to exist already, and must come before
    // CloseButton is used below.
    Refs().Bind(*d, d);

    // Controls.
    d->CloseButton->SetOnClick(d, &GiftDialog::Hide);
    // Each handler keeps its own index, which OnGift later uses to find the box to replace. The
    // handle turns a tap into nothing once the dialog is gone.
    for (size_t i = 0; i < d->Boxes.size(); ++i)
        d->Boxes[i]->SetOnClick([dialog = NodeHandle<GiftDialog>(d), i] {
            if (GiftDialog* g = dialog.Get()) g->OnBoxClick(i);
        });
    return parent->Attach(std::move(owned));
}
