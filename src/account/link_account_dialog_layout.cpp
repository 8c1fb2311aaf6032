/*
 * Builds the account dialog's node tree in code and wires its controls to LinkAccountDialog's
 * handlers. The dialog is made detached and inactive, filled with the title, the card and the
 * card's contents, bound through Refs, and then attached to the parent. The inGame flag picks
 * between two variants: the tabs, sign-in form and play-now button, or the sign-out and close
 * buttons. The provider panel gets the card as its background, so it can later shorten the card by
 * the rows it drops.
 */
#include "account/link_account_dialog.h"
#include "account/login_method_field.h"
#include "core/setting_data.h"
#include "ui/ui_kit.h"

namespace {

// The card, in canvas units: its top edge stays put when the provider panel shortens it.
constexpr float kCardWidth = 660;
constexpr float kCardHeight = 1110;
constexpr float kCardTop = 410;
constexpr float kInset = 44;
// The tab strip ends at 28 + 84 = 112, so the forms start 24 units below it.
constexpr float kFormTop = 136;
constexpr float kRow = 98;  // one input and the gap under it

// The language list's names, each in its own language (not translated).
const char* const kLanguageNames[] = {"English", "Tiếng Việt", "日本語", "한국어", "繁體中文", "简体中文"};

// Left (0) or right (1) half of the tab strip: index 1 spans 0.5 to 1 of the width. The negative
// size with a centred pivot leaves 6 units free on each side.
Ui::Box Half(int index) {
    return {{index * 0.5f, 0}, {index * 0.5f + 0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {-12, -12}};
}

Image* Plain(Node* parent, const std::string& name, const Ui::Box& box, Color color) {
    auto* image = parent->AddChild<Image>(name);
    Ui::Place(image, box);
    image->SetColor(color);
    image->SetRaycastTarget(false);
    return image;
}

// Row 2 starts 196 units down the form. The limit lets the player type up to 10 characters more
// than MaxAccountLength, in passwords too, so the limit alone does not hold a text to the accepted
// length.
InputField* Field(Node* form, const std::string& name, const std::string& placeholder, int row, bool password) {
    auto* f = Ui::Input(form, name, placeholder, Ui::Top(row * kRow, Theme::InputHeight, kInset));
    f->SetPassword(password);
    f->SetCharacterLimit(LinkAccountDialog::MaxAccountLength + 10);
    return f;
}

}  // namespace

LinkAccountDialog* LinkAccountDialog::Create(Node* parent, const std::string& name, bool inGame, bool appleOffered,
                                             bool facebookOffered) {
    auto owned = Node::CreateDetached<LinkAccountDialog>(name);
    LinkAccountDialog* d = owned.get();
    d->InGame = inGame;
    // Inactive while it is built: LoginMethodField fits itself once, on first becoming active, and
    // needs its flags and buttons set by then.
    d->SetActive(false);
    d->StretchToParent();
    d->ActiveFill = Theme::PrimaryButton.normal;
    d->InActiveFill = Color::Clear();
    d->ActiveColor = Theme::TextOnAccent;
    d->InActiveColor = Theme::TextMuted;

    d->EffectPanel = Ui::Panel(d, "EffectPanel", Ui::Fill(), Ui::PanelStyle::Scrim);
    d->EffectPanel->SetColor(Theme::Background);
    d->EffectToAlpha = 0.8f;

    Ui::Label(d, "Title", "象棋 · 暗棋", Ui::At(0, kCardTop + 120, 700, 100), Ui::TextStyle::Title)->SetFontSize(72);
    Ui::Label(d, "Subtitle", "Chinese Chess · Dark Chess", Ui::At(0, kCardTop + 42, 700, 44), Ui::TextStyle::Muted);

    // The pivot is on the top edge, so a smaller height moves only the bottom edge up.
    auto* card = Ui::Panel(d, "Panel", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 1}, {0, kCardTop}, {kCardWidth, kCardHeight}});

    auto* tabs = Ui::Panel(card, "Tabs", Ui::Top(28, 84, 28), Ui::PanelStyle::Inset);
    auto* signInTab = Ui::Button(tabs, "SignInButton", "Sign in", Half(0), Ui::ButtonStyle::Quiet);
    auto* registerTab = Ui::Button(tabs, "RegisterButton", "Register", Half(1), Ui::ButtonStyle::Quiet);
    signInTab->SetOnClick(d, &LinkAccountDialog::ShowLogin);
    registerTab->SetOnClick(d, &LinkAccountDialog::ShowRegister);
    tabs->SetActive(!inGame);

    auto* signIn = Ui::Panel(card, "SignInField", Ui::Top(kFormTop, 424), Ui::PanelStyle::Clear);
    signIn->SetRaycastTarget(false);
    // The in-game dialog keeps no tabs and opens on the register form: the sign-in form stays
    // hidden rather than under it, where Tab and taps would reach its fields.
    signIn->SetActive(!inGame);
    Field(signIn, "Account", "Account", 0, false);
    Field(signIn, "Password", "Password", 1, true);
    // Takes the third row, where the register form has its confirm field, so both forms can keep
    // their Submit button at 336.
    Ui::Label(signIn, "Hint", "Or play now as a guest: register later to keep your progress.",
              Ui::Top(2 * kRow, Theme::InputHeight, kInset), Ui::TextStyle::Small);
    Ui::Button(signIn, "Submit", "Sign in", Ui::Top(336, Theme::ButtonHeight, kInset))
        ->SetOnClick(d, &LinkAccountDialog::OnLoginButton);

    // Lies in the same rectangle as the sign-in form, so the two are meant to be shown one at a
    // time.
    auto* reg = Ui::Panel(card, "RegisterField", Ui::Top(kFormTop, 424), Ui::PanelStyle::Clear);
    reg->SetRaycastTarget(false);
    reg->SetActive(false);
    Field(reg, "RegAccount", "Account", 0, false);
    Field(reg, "RegPass", "Password", 1, true);
    Field(reg, "RegRePass", "Confirm password", 2, true);
    Ui::Button(reg, "Submit", "Register", Ui::Top(336, Theme::ButtonHeight, kInset))
        ->SetOnClick(d, &LinkAccountDialog::OnRegisterButton);

    // Enter in a field submits its form.
    for (const char* f : {"Account", "Password"})
        signIn->Find<InputField>(f)->SetOnSubmit([d](const std::string&) { d->OnLoginButton(); });
    for (const char* f : {"RegAccount", "RegPass", "RegRePass"})
        reg->Find<InputField>(f)->SetOnSubmit([d](const std::string&) { d->OnRegisterButton(); });

    // A child of the card, not of a form, so both forms share it. It spans 420 to 464 in the card,
    // 8 units above the Submit buttons, which start at 136 + 336 = 472.
    auto* error = Ui::Label(card, "Error", "", Ui::Top(kFormTop + 284, 44, kInset), Ui::TextStyle::Error);
    error->SetFontSize(Theme::FontSmall + 2);

    Plain(card, "OrLine", Ui::Top(598, 2, kInset), Theme::Divider);
    // Centred on the line, which runs from 598 to 600. Its panel colour hides the middle 96 units
    // so that the word does not stand on the line; it has to come after the line and before the
    // label.
    Plain(card, "OrBack", {{0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, -599}, {96, 40}}, Theme::Panel);
    Ui::Label(card, "Or", "or", {{0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, -599}, {96, 40}}, Ui::TextStyle::Small);

    if (inGame) {
        Ui::Button(card, "SignOut", "Sign out", Ui::Top(632, Theme::ButtonHeight, kInset), Ui::ButtonStyle::Danger)
            ->SetOnClick(d, &LinkAccountDialog::OnLogOutButton);
        // In the card's top corner, where the tabs are left out in the game.
        Ui::Button(card, "Close", "Close", {{1, 1}, {1, 1}, {1, 1}, {-Theme::SpaceM, -Theme::SpaceL}, {150, 60}},
                   Ui::ButtonStyle::Quiet)
            ->SetOnClick(d, &LinkAccountDialog::Hide);
    } else {
        // Same place as the sign-out button of the other variant, so what lies below needs no
        // second layout.
        Ui::Button(card, "PlayNow", "Play now", Ui::Top(632, Theme::ButtonHeight, kInset), Ui::ButtonStyle::Secondary)
            ->SetOnClick(d, &LinkAccountDialog::OnPlayNowButton);
    }

    auto* methods = card->AddChild<LoginMethodField>("LoginMethodField");
    // Two buttons of 80 with a gap of 10 make 170, so the panel ends at 906. The language list is
    // held from the card's bottom and starts at 1110 - 196 = 914. With one provider dropped the
    // card is 1020 high, the list starts at 824 and the remaining button ends at 816: the same 8
    // units remain.
    Ui::Place(methods, Ui::Top(736, 2 * LoginMethodField::AppleRowHeight - 10, kInset));
    methods->AppleOffered = appleOffered;
    methods->FacebookOffered = facebookOffered;
    methods->Bg = card;
    // The buttons sit in a column of their own, which the panel can shrink or hide without hiding
    // itself.
    auto* column = methods->AddChild<Node>("Field");
    Ui::Place(column, Ui::Top(0, 2 * LoginMethodField::AppleRowHeight - 10));
    methods->Field = column;
    auto* facebook = Ui::Button(column, "FacebookButton", "Sign in with Facebook", Ui::Top(0, 80), Ui::ButtonStyle::Secondary);
    facebook->SetOnClick(d, &LinkAccountDialog::OnFBLogin);
    methods->FacebookLoginButton = facebook;
    auto* apple = Ui::Button(column, "AppleButton", "Sign in with Apple", Ui::Top(LoginMethodField::AppleRowHeight, 80),
                             Ui::ButtonStyle::Secondary);
    apple->SetOnClick(d, &LinkAccountDialog::OnAppleLogin);
    methods->AppleLoginButton = apple;

    auto* langs = card->AddChild<Node>("Langs");
    Ui::Place(langs, Ui::Bottom(84, 112, 30));
    // The same index reads kLanguageNames, so both lists must keep the same order and length.
    for (size_t i = 0; i < SettingData::Lang.size(); ++i) {
        // Three to a row, centred on the middle one: index 4 gives x = 0 and y = -28, the middle
        // of the lower row.
        const float x = (static_cast<float>(i % 3) - 1) * 200, y = i < 3 ? 28 : -28;
        // Each language's name in its own language: never translated.
        auto* t = Ui::Toggle(langs, SettingData::Lang[i], "", Ui::At(x, y, 196, 44));
        if (auto* label = t->Find<Label>("Label")) {
            label->SetText(kLanguageNames[i]);
            label->SetFontSize(Theme::FontSmall);
        }
        // The index is captured by value, and the handler is told of switching off as well as on.
        t->SetOnValueChanged([d, i](bool on) { d->OnLanguageToggle(static_cast<int>(i), on); });
        d->Langs.push_back(t);
    }
    auto* group = langs->AddChild<ToggleGroup>("Group");
    for (Toggle* t : d->Langs) t->SetGroup(group);

    Ui::Button(card, "Support", "Need help? Write to us", Ui::Bottom(24, 52, 150), Ui::ButtonStyle::Quiet)
        ->SetOnClick(d, &LinkAccountDialog::GetSupport);

    // Binding has to wait until the named nodes exist, so a control added to this layout belongs
    // above this line.
    Refs().Bind(*d, d);
    return parent->Attach(std::move(owned));
}
