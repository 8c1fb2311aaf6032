#include "app/info_screens.h"

#include "account/avatar_dialog.h"
#include "account/player_info_dialog.h"
#include "game/board.h"
#include "game/board_skin.h"
#include "game/game_ui.h"
#include "platform/engine/engine.h"
#include "platform/services.h"
#include "ui/about_dialog.h"
#include "ui/app_controller.h"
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
    std::vector<LookSample> out;
    for (const BoardArt::PieceStyle& style : BoardArt::PieceStyles)
        out.push_back({style.name, style.red.face, style.red.glyph, style.red.rim,
                       BoardArt::GlyphOf(PieceKind::General, PieceColor::Red, style.latin)});
    return out;
}

std::vector<LookSample> SkinSamples() {
    std::vector<LookSample> out;
    for (const BoardArt::BoardSkin& skin : BoardArt::BoardSkins) out.push_back({skin.name, skin.surface, skin.ink, skin.frame, ""});
    return out;
}

// The looks change the board at once, when there is one.
class BoardLook : public IGameLook {
public:
    void OnPieceStyleChanged(int32_t index) override {
        if (Board::instance) Board::instance->OnPieceStyleChanged(index);
    }
    void OnBoardSkinChanged(int32_t index) override {
        if (Board::instance) Board::instance->OnBoardSkinChanged(index);
    }
};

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
    static BoardLook look;
    OptionDialog::Look = &look;
    RuleDialog::Create(canvas);
    TermDialog::Create(canvas);
    AboutDialog::Create(canvas, Links());
    RateDialog* rate = RateDialog::Create(canvas);
    rate->GoToStore = [] {
        if (AppController::instance) AppController::instance->GoToStore();
        else OpenLink(Links().StoreUrl);
    };
    // A seat's picture opens its player's profile, to be read only.
    GameUI::ShowPlayerInfo = [](int32_t userId) {
        if (PlayerInfoDialog::instance) PlayerInfoDialog::instance->ShowPlayerInfo(userId, true);
    };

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
