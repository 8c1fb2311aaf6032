/*
 * Builds the avatar dialog's node tree and hands it to the parent. The tree is made detached and
 * inactive, its references are bound by path once all nodes exist, and only then is it attached.
 * Those paths are made of the node names given here, so renaming a node also means changing Refs
 * or BindMarks. The number of avatars sets the grid's height, from which the card's height and the
 * provider row's position follow.
 */
#include <algorithm>

#include "account/avatar_dialog.h"
#include "ui/common_utils.h"
#include "ui/ui_kit.h"

AvatarDialog* AvatarDialog::Create(Node* parent, ::PlayerInfoDialog* profile) {
    auto owned = Node::CreateDetached<AvatarDialog>("AvatarDialog");
    AvatarDialog* d = owned.get();
    d->PlayerInfoDialog = profile;
    // Inactive from the start, because OnBecameActive uses the toggles and marks that are only
    // built below.
    d->SetActive(false);
    d->StretchToParent();
    d->EffectPanel = Ui::Panel(d, "EffectPanel", Ui::Fill(), Ui::PanelStyle::Clear);
    d->EffectPanel->SetColor(Color::Black().WithAlpha(0));

    const int count = static_cast<int>(CommonUtils::Avatars.size());
    constexpr int kColumns = 4;
    constexpr float kCell = 140, kWidth = 680;
    // Rounds up so that a partly filled row gets its full height: nine avatars give (9 + 3) / 4 =
    // 3 rows and a grid 420 high. With no avatars one row is kept.
    const int rows = std::max(1, (count + kColumns - 1) / kColumns);
    const float gridH = rows * kCell;
    // The grid starts 196 below the top, the provider's row follows it, and 174 remain for the
    // buttons. Three rows give 196 + 420 + 160 + 174 = 950.
    d->FullHeight = 196 + gridH + AvatarDialog::ProviderRoom + 174;
    auto* panel = Ui::Panel(d, "Panel", Ui::At(0, 0, kWidth, d->FullHeight));
    Ui::Label(panel, "Title", "Choose your avatar", Ui::Top(Theme::SpaceL, 64, Theme::SpaceL), Ui::TextStyle::Title);

    d->UseTemplate = Ui::Toggle(panel, "UseTemplate", "Built-in avatars", Ui::Top(120, 56, 60));
    auto* group = panel->AddChild<ToggleGroup>("KindGroup");
    d->UseTemplate->SetGroup(group);
    d->UseTemplate->SetOnValueChanged(d, &AvatarDialog::OnUseTemplate);

    auto* grid = panel->AddChild<Node>("Grid");
    Ui::Place(grid, Ui::Top(196, gridH, 40));
    for (int i = 0; i < count; ++i) {
        // Offsets run from the grid's centre, with y growing upwards. In a grid of three rows,
        // tile 5 is in column 1 and row 1, so x is (1 - 1.5) * 140 = -70 and y is 210 - 70 - 140 =
        // 0.
        const float x = (i % kColumns - (kColumns - 1) / 2.0f) * kCell;
        const float y = gridH / 2 - kCell / 2 - (i / kColumns) * kCell;
        // The index as a name gives the path that BindMarks looks up, such as Panel/Grid/5/Mark.
        auto* cell = Ui::Panel(grid, std::to_string(i), Ui::At(x, y, kCell - 16, kCell - 16), Ui::PanelStyle::Clear);
        auto* mark = cell->AddChild<Image>("Mark");
        Ui::Place(mark, Ui::Fill());
        mark->SetColor(Theme::AccentGold.WithAlpha(0.18f));
        mark->SetCornerRadius((kCell - 16) / 2);
        mark->SetOutline(Theme::Outline * 2, Theme::AccentGold);
        mark->SetRaycastTarget(false);
        mark->SetActive(false);
        auto* button = cell->AddChild<::Button>("Pick");
        Ui::Place(button, Ui::Fill());
        button->SetColor(Color::Clear());
        button->SetStateColors(Color::White().WithAlpha(0.12f), Color::Clear());
        button->SetCornerRadius((kCell - 16) / 2);
        // The index is captured by value, so each button keeps its own after the loop moves on.
        button->SetOnClick([d, i] { d->OnAvatarClick(i); });
        auto* picture = button->AddChild<RawImage>("Picture");
        Ui::Place(picture, Ui::Fill(8));
        // The picture lies over the button, so it must let taps through to it.
        picture->SetRaycastTarget(false);
        CommonUtils::LoadAvatar(picture, -static_cast<int64_t>(i));
    }

    // The provider's picture, offered only while a provider user is signed in.
    auto* provider = panel->AddChild<Node>("Provider");
    // The gap of 30 and the row's height add up to ProviderRoom, exactly what ShowCurrent takes
    // off the card when it hides this row.
    Ui::Place(provider, Ui::Top(196 + gridH + 30, AvatarDialog::ProviderRoom - 30, 60));
    d->UseFacebook = Ui::Toggle(provider, "UseFacebook", "My provider picture", {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {440, 56}});
    d->UseFacebook->SetGroup(group);
    d->UseFacebook->SetOnValueChanged(d, &AvatarDialog::OnUseFacebook);
    d->FBAvatar = provider->AddChild<RawImage>("FBAvatar");
    Ui::Place(d->FBAvatar, {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {0, 0}, {120, 120}});
    d->FBAvatar->SetCornerRadius(60);
    d->FBButton = Ui::Button(provider, "FBButton", "Sign in", {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-140, 0}, {180, 72}},
                             Ui::ButtonStyle::Secondary);
    // FBButton is declared as a Node, but Ui::Button has just made it, so the cast holds.
    static_cast<::Button*>(d->FBButton)->SetOnClick(d, &AvatarDialog::OnFBButton);

    // Both buttons are anchored to the card's bottom edge and so follow it when the card gets
    // shorter.
    d->CancelButton = Ui::Button(panel, "Cancel", "Cancel", {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {-150, Theme::SpaceL}, {260, Theme::ButtonHeight}},
                                 Ui::ButtonStyle::Secondary);
    d->OKButton = Ui::Button(panel, "OK", "OK", {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {150, Theme::SpaceL}, {260, Theme::ButtonHeight}});
    d->CancelButton->SetOnClick(d, &AvatarDialog::OnCancel);
    d->OKButton->SetOnClick(d, &AvatarDialog::OnOK);

    Refs().Bind(*d, d);
    d->BindMarks();
    return parent->Attach(std::move(owned));
}
