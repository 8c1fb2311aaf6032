#include "app/info_screens.h"

#include "account/avatar_dialog.h"
#include "account/player_info_dialog.h"
#include "platform/engine/engine.h"
#include "platform/services.h"
#include "ui/about_dialog.h"
#include "ui/info_links.h"
#include "ui/option_dialog.h"
#include "ui/rate_dialog.h"
#include "ui/rule_dialog.h"
#include "ui/term_dialog.h"
#include "ui/ui_kit.h"

namespace InfoScreens {

namespace {

// The looks the board offers, as the options dialog's tiles show them.
std::vector<LookSample> PieceSamples() {
    return {{"Ivory", Color::FromRgb(0xF6E6C4), Color::FromRgb(0xB22A1E), Color::FromRgb(0xB98A52), "帥"},
            {"Lacquer", Color::FromRgb(0xB3261E), Color::FromRgb(0xFBE7BF), Color::FromRgb(0x6E1410), "帥"},
            {"Letters", Color::FromRgb(0xFFF4E0), Color::FromRgb(0xB3261E), Color::FromRgb(0x9C2A20), "K"}};
}

std::vector<LookSample> SkinSamples() {
    return {{"Maple", Color::FromRgb(0xEFCF96), Color::FromRgb(0x6B4526), Color::FromRgb(0x9A6434), ""},
            {"Walnut", Color::FromRgb(0x3D2A1D), Color::FromRgb(0xD9B77C), Color::FromRgb(0x120C08), ""},
            {"Jade", Color::FromRgb(0xD5E6D8), Color::FromRgb(0x2D5A4C), Color::FromRgb(0x2F5D50), ""}};
}

InfoLinks& Links() {
    static InfoLinks links;
    return links;
}

}  // namespace

Node* Build(Engine& engine) {
    Node* canvas = engine.Canvas();
    Links() = InfoLinks::Load(Platform::Assets());
    InfoLinks::Current = &Links();

    PlayerInfoDialog* profile = PlayerInfoDialog::Create(canvas);
    AvatarDialog::Create(canvas, profile);
    OptionDialog::Create(canvas, PieceSamples(), SkinSamples());
    RuleDialog::Create(canvas);
    TermDialog::Create(canvas);
    AboutDialog::Create(canvas, Links());
    RateDialog* rate = RateDialog::Create(canvas);
    rate->GoToStore = [] { OpenLink(Links().StoreUrl); };

    auto bar = Node::CreateDetached<Node>("InfoBar");
    // Above the match buttons of the home screen.
    Ui::Place(bar.get(), Ui::Bottom(40 + Theme::ButtonHeight + Theme::SpaceM, Theme::ButtonHeight, Theme::SpaceL));
    auto* options = Ui::Button(bar.get(), "Options", "Options", Ui::At(-230, 0, 210, Theme::ButtonHeight), Ui::ButtonStyle::Secondary);
    auto* rules = Ui::Button(bar.get(), "Rules", "Rules", Ui::At(0, 0, 210, Theme::ButtonHeight), Ui::ButtonStyle::Secondary);
    auto* about = Ui::Button(bar.get(), "About", "About", Ui::At(230, 0, 210, Theme::ButtonHeight), Ui::ButtonStyle::Secondary);
    options->SetOnClick([] {
        if (OptionDialog::instance) OptionDialog::instance->Show();
    });
    rules->SetOnClick([] {
        if (RuleDialog::instance) RuleDialog::instance->Show();
    });
    about->SetOnClick([] {
        if (AboutDialog::instance) AboutDialog::instance->Show();
    });
    Node* shown = canvas->Attach(std::move(bar));
    // Under every dialog.
    shown->SetSiblingIndex(0);
    return shown;
}

}  // namespace InfoScreens
