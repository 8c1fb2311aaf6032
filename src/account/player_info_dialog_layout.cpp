/*
 * Builds the profile dialog's node tree in code, with the parts for the own profile, for other
 * players and for the two forms all present at once. Create starts from a detached, inactive root,
 * lays out picture, name lines, figures, details, forms and buttons on one panel, connects the
 * taps, binds the remaining fields and then hands the tree to the parent. Texts that belong to a
 * player start empty. Several parts occupy the same spot, so whoever shows one of them has to hide
 * its counterpart.
 */
#include "account/player_info_dialog.h"
#include "ui/ui_kit.h"

namespace {

constexpr float kWidth = 700;
constexpr float kButtonW = 300;

// A figure of the profile: its caption above, the number (child "Value") below.
void Figure(Node* stats, const std::string& name, const std::string& captionKey, float x, float y) {
    // Cells are 196 by 104 around their centre, so columns 206 apart leave a gap of 10, and rows
    // at 118 and 2 leave a gap of 12.
    auto* cell = Ui::Panel(stats, name, Ui::At(x, y, 196, 104), Ui::PanelStyle::Inset);
    // One line over the number: a size smaller than the small text keeps "伏せ駒シャンチー" in it.
    auto* caption = Ui::Label(cell, "Caption", captionKey, Ui::Top(8, 36, 4), Ui::TextStyle::Small);
    caption->SetFontSize(Theme::FontSmall - 2);
    caption->SetWordWrap(false);
    auto* value = Ui::Label(cell, "Value", "", Ui::Bottom(10, 50, 6), Ui::TextStyle::Heading);
    value->SetColor(Theme::Text);
}

// A line of the private details: caption at the left, value (child "Value") at the right.
void Detail(Node* field, const std::string& name, const std::string& captionKey, float top) {
    auto* row = field->AddChild<Node>(name);
    Ui::Place(row, Ui::Top(top, 70, 0));
    // The anchors split the row at 40% of its width, so caption and value keep to their own parts
    // when the panel's width changes.
    Ui::Label(row, "Caption", captionKey, {{0, 0}, {0.4f, 1}, {0, 0.5f}, {0, 0}, {0, 0}}, Ui::TextStyle::Muted)
        ->SetAlign(TextAlign::Left);
    Ui::Label(row, "Value", "", {{0.4f, 0}, {1, 1}, {0, 0.5f}, {0, 0}, {0, 0}})->SetAlign(TextAlign::Left);
}

::InputField* Field(Node* parent, const std::string& name, const std::string& placeholder, float top, bool password) {
    auto* f = Ui::Input(parent, name, placeholder, Ui::Top(top, Theme::InputHeight - 6, 0));
    f->SetPassword(password);
    // Only passwords take their limit from the dialog's constants; 60 serves the email and the
    // birthday, which share this helper.
    f->SetCharacterLimit(password ? PlayerInfoDialog::MaxPasswordLength : 60);
    return f;
}

// x counts from the middle of the panel, fromBottom from its lower edge. At the default width of
// 300, offsets of -160 and 160 cover -310 to -10 and 10 to 310, leaving 20 between the two
// buttons.
Ui::Box BottomRow(float fromBottom, float x, float w = kButtonW) {
    return {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {x, fromBottom}, {w, Theme::ButtonHeight - 8}};
}

}  // namespace

PlayerInfoDialog* PlayerInfoDialog::Create(Node* parent) {
    auto owned = Node::CreateDetached<PlayerInfoDialog>("PlayerInfoDialog");
    PlayerInfoDialog* d = owned.get();
    // Switched off before it is attached, so the dialog does not appear while it has no player to
    // show.
    d->SetActive(false);
    d->StretchToParent();
    d->EffectPanel = Ui::Panel(d, "EffectPanel", Ui::Fill(), Ui::PanelStyle::Clear);
    d->EffectPanel->SetColor(Color::Black().WithAlpha(0));
    // The content hangs from the panel's top and the buttons stand on its bottom, so the height
    // can change without moving either group inside. The figures end at 250 + 340 = 590, which
    // leaves 130 for the lower button row at SimpleHeight.
    auto* bg = Ui::Panel(d, "bg", Ui::At(0, 0, kWidth, d->FullHeight));

    // The picture, with the badge that offers another one on the own profile.
    auto* avatar = bg->AddChild<RawImage>("Avatar");
    // Boxes anchored at {0, 1} count from the upper left corner, with negative y going down. The
    // picture ends at 44 + 170 = 214 and the badge hangs 14 lower, to 228, just clear of the
    // figures at 250.
    Ui::Place(avatar, {{0, 1}, {0, 1}, {0, 1}, {44, -44}, {170, 170}});
    avatar->SetTapHandler(d, &PlayerInfoDialog::OnAvatarButton);
    auto* cover = Ui::Panel(avatar, "Cover", {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, -14}, {150, 40}}, Ui::PanelStyle::Card);
    cover->SetCornerRadius(20);
    cover->SetColor(Theme::Accent);
    // The badge lies over the picture and must not catch the tap meant for it.
    cover->SetRaycastTarget(false);
    Ui::Label(cover, "Text", "Change", Ui::Fill(), Ui::TextStyle::Small)->SetColor(Theme::TextOnAccent);

    const float left = 44 + 170 + Theme::SpaceL;
    // The 90 kept free at the right holds the close button, which takes 18 + 64 = 82. The rank
    // line may be 40 wider because it starts at 170, below that button.
    const float textW = kWidth - left - 90;
    Ui::Label(bg, "PlayerName", "", {{0, 1}, {0, 1}, {0, 1}, {left, -52}, {textW, 56}}, Ui::TextStyle::Heading)
        ->SetAlign(TextAlign::Left);
    // Lies over the name label with the same vertical centre, 52 + 28 = 46 + 34 = 80, so the name
    // stays in line when the field takes the label's place.
    auto* name = Ui::Input(bg, "ChangeUserName", "Username", {{0, 1}, {0, 1}, {0, 1}, {left, -46}, {textW, 68}});
    name->SetCharacterLimit(MaxNameLength);
    auto* flag = bg->AddChild<RawImage>("Flag");
    Ui::Place(flag, {{0, 1}, {0, 1}, {0, 1}, {left, -122}, {48, 32}});
    Ui::Label(bg, "SubTitle", "", {{0, 1}, {0, 1}, {0, 1}, {left + 62, -116}, {textW - 62, 44}}, Ui::TextStyle::Body)
        ->SetAlign(TextAlign::Left);
    bg->Find<Label>("SubTitle")->SetColor(Theme::AccentGold);
    Ui::Label(bg, "Rank", "", {{0, 1}, {0, 1}, {0, 1}, {left, -170}, {textW + 40, 40}}, Ui::TextStyle::Small)
        ->SetAlign(TextAlign::Left);
    d->CloseButton = Ui::Button(bg, "Close", "", {{1, 1}, {1, 1}, {1, 1}, {-18, -18}, {64, 64}}, Ui::ButtonStyle::Quiet);
    Ui::ButtonLabel(d->CloseButton)->SetText("×");
    d->CloseButton->SetOnClick(d, &PlayerInfoDialog::OnOKButton);

    auto* stats = bg->AddChild<Node>("Stats");
    Ui::Place(stats, Ui::Top(250, 340, 40));
    Figure(stats, "Heart", "Hearts", -206, 118);
    Figure(stats, "Match", "Games", 0, 118);
    Figure(stats, "Following", "Following", 206, 118);
    Figure(stats, "Elo", "Chinese Chess", -206, 2);
    Figure(stats, "EloDark", "Dark Chess", 0, 2);
    Figure(stats, "Follower", "Followers", 206, 2);
    // The zero is written 0.0f because the braced list needs pairs of one type; a plain 0 would
    // not compile.
    for (auto [n, x] : {std::pair{"Win", -206.0f}, std::pair{"Draw", 0.0f}, std::pair{"Lose", 206.0f}})
        Ui::Label(stats, n, "", Ui::At(x, -96, 196, 48));

    // The private details and the two forms share the space under the figures.
    auto* info = bg->AddChild<Node>("InfoField");
    Ui::Place(info, Ui::Top(610, 240, 60));
    Detail(info, "Email", "Email", 0);
    Detail(info, "Gender", "Gender", 80);
    Detail(info, "Birthday", "Birthday", 160);

    // This form and the password form both cover 600 to 860 from the top, which leaves 250 of the
    // full height for the two button rows.
    auto* change = bg->AddChild<Node>("ChangeInfoField");
    Ui::Place(change, Ui::Top(600, 260, 60));
    Field(change, "ChangeEmail", "Email", 0, false);
    Field(change, "ChangeBirthday", "Birthday (dd-mm-yyyy)", 88, false);
    auto* genders = change->AddChild<ToggleGroup>("Genders");
    // Tapping the chosen gender again cannot clear it. The toggles are siblings of the group node,
    // so they belong to it only through SetGroup below.
    genders->SetAllowSwitchOff(false);
    auto* male = Ui::Toggle(change, "GenderMale", "Male", {{0, 1}, {0, 1}, {0, 1}, {0, -186}, {260, 56}});
    auto* female = Ui::Toggle(change, "GenderFemale", "Female", {{0, 1}, {0, 1}, {0, 1}, {300, -186}, {260, 56}});
    male->SetGroup(genders);
    female->SetGroup(genders);

    auto* pass = bg->AddChild<Node>("ChangePassField");
    Ui::Place(pass, Ui::Top(600, 260, 60));
    Field(pass, "OldPass", "Old password", 0, true);
    Field(pass, "NewPass", "New password", 88, true);
    Field(pass, "ReNewPass", "Confirm new password", 176, true);

    // Two rows at the bottom: the forms' row above, the leaving row below.
    auto* buttons = bg->AddChild<Node>("Buttons");
    buttons->StretchToParent();
    // Buttons are 8 lower than ButtonHeight, so the gap between the rows is SpaceS + 8.
    const float low = Theme::SpaceL, high = Theme::SpaceL + Theme::ButtonHeight + Theme::SpaceS;
    d->ChangePassButton = Ui::Button(buttons, "ChangePass", "Change password", BottomRow(high, -160), Ui::ButtonStyle::Secondary);
    d->UpdateInfoButton = Ui::Button(buttons, "UpdateInfo", "Edit profile", BottomRow(high, 160), Ui::ButtonStyle::Secondary);
    // Cancel and Submit sit exactly on ChangePass and UpdateInfo: the row offers either the way
    // into a form or the way out of it.
    d->CancelButton = Ui::Button(buttons, "Cancel", "Cancel", BottomRow(high, -160), Ui::ButtonStyle::Secondary);
    d->SubmitButton = Ui::Button(buttons, "Submit", "Save", BottomRow(high, 160));
    d->HistoryButton = Ui::Button(buttons, "History", "Match history", BottomRow(low, -160), Ui::ButtonStyle::Secondary);
    d->SignOutButton = Ui::Button(buttons, "SignOut", "Sign out", BottomRow(low, 160), Ui::ButtonStyle::Danger);
    // Follow and ViewMatch share one place as well. With OK at 150 and widths of 280, the pair
    // leaves 20 in the middle.
    d->FollowButton = Ui::Button(buttons, "Follow", "Follow", BottomRow(low, -OKBesideX, 280));
    d->ViewMatchButton = Ui::Button(buttons, "ViewMatch", "Match history", BottomRow(low, -OKBesideX, 280),
                                    Ui::ButtonStyle::Secondary);
    d->OKButton = Ui::Button(buttons, "OK", "OK", BottomRow(low, OKBesideX, 280), Ui::ButtonStyle::Secondary);

    d->ChangePassButton->SetOnClick(d, &PlayerInfoDialog::OnChangePassButton);
    d->UpdateInfoButton->SetOnClick(d, &PlayerInfoDialog::OnChangeInfoButton);
    d->CancelButton->SetOnClick(d, &PlayerInfoDialog::OnCancelButton);
    d->SubmitButton->SetOnClick(d, &PlayerInfoDialog::OnSubmitButton);
    d->HistoryButton->SetOnClick(d, &PlayerInfoDialog::OnViewMatchButton);
    d->ViewMatchButton->SetOnClick(d, &PlayerInfoDialog::OnViewMatchButton);
    d->SignOutButton->SetOnClick(d, &PlayerInfoDialog::OnSignOutButton);
    d->FollowButton->SetOnClick(d, &PlayerInfoDialog::OnAddFriendButton);
    d->OKButton->SetOnClick(d, &PlayerInfoDialog::OnOKButton);

    // Fields not assigned above, such as PlayerName or OldPass, are left to this binding, so it
    // has to follow the creation of the last node.
    Refs().Bind(*d, d);
    return parent->Attach(std::move(owned));
}
