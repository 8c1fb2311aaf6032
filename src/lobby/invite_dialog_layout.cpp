// The challenge: a card with the variant's picture and name, the challenge sentence, the switch
// that stops challenges, and No / Yes.
#include "lobby/invite_dialog.h"
#include "ui/ui_kit.h"

// Builds and wires the whole tree while it is detached and attaches it last, so the parent never
// holds a half-built dialog. Ownership passes to the parent there; `d` only borrows from `owned`.
InviteDialog* InviteDialog::Create(Node* parent) {
    auto owned = Node::CreateDetached<InviteDialog>("InviteDialog");
    InviteDialog* d = owned.get();
    d->StretchToParent();
    d->SetActive(false);
    d->EffectPanel = Ui::Panel(d, "EffectPanel", Ui::Fill(), Ui::PanelStyle::Scrim);
    d->EffectPanel->SetColor(Color::Black());
    d->EffectToAlpha = 0.8f;

    auto* panel = Ui::Panel(d, "Panel", Ui::At(0, 40, 640, 700));
    Ui::Label(panel, "Title", "Challenge", Ui::Top(28, 60, 32), Ui::TextStyle::Heading)->SetFontSize(44);
    auto* seal = Ui::Panel(panel, "Seal", {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -104}, {136, 136}}, Ui::PanelStyle::Inset);
    // Half of the 136 side, which makes the panel a circle.
    seal->SetCornerRadius(68);
    auto* type = panel->AddChild<Image>("GameType");
    // Centred in the circle: (136 - 112) / 2 = 12, hence 12 further down than the seal.
    Ui::Place(type, {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -116}, {112, 112}});
    type->SetRaycastTarget(false);
    auto* typeName = Ui::Label(panel, "GameTypeName", "", Ui::Top(250, 40, 32), Ui::TextStyle::Small);
    typeName->SetColor(Theme::AccentGold);
    auto* content = Ui::Label(panel, "Content", "", Ui::Top(296, 150, 40), Ui::TextStyle::Body);
    content->SetWordWrap(true);
    Ui::Toggle(panel, "DontReceive", "Don't receive challenges", {{0, 0}, {0, 0}, {0, 0.5f}, {48, 190}, {540, 48}});
    // Two buttons and three gaps of 40 fill the panel: 40 + 260 + 40 + 260 + 40 = 640.
    const float w = (640 - 3 * 40) / 2.0f;
    Ui::Button(panel, "No", "No", {{0, 0}, {0, 0}, {0, 0}, {40, 36}, {w, Theme::ButtonHeight}}, Ui::ButtonStyle::Secondary);
    Ui::Button(panel, "Yes", "Yes", {{1, 0}, {1, 0}, {1, 0}, {-40, 36}, {w, Theme::ButtonHeight}});

    // The handlers below go through members that this binding fills, so it comes after the
    // children and before them.
    Refs().Bind(*d, d);
    d->YesButton->SetOnClick(d, &InviteDialog::OnYesButton);
    d->NoButton->SetOnClick(d, &InviteDialog::OnNoButton);
    d->DontReceive->SetOnValueChanged(d, &InviteDialog::OnDontReceive);
    return parent->Attach(std::move(owned));
}
