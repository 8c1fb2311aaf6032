/*
 * Creates the information dialogs under the engine's canvas and joins them to the lobby, menu,
 * game screen and account code through static hooks and small adapter objects. Build is the entry:
 * it loads the links, points the profile adapter at the objects it was given, creates the dialogs,
 * then fills the hooks. The adapters and the links are function-local statics, so the pointers
 * published to them stay valid after Build returns. Targets reached through an instance pointer
 * are looked up when a hook fires, not when it is set, and a missing one makes that call do
 * nothing.
 */
#include "app/info_screens.h"

#include "account/avatar_dialog.h"
#include "account/fb_manager.h"
#include "account/link_account_dialog.h"
#include "account/player_info_dialog.h"
#include "account/profile_links.h"
#include "game/board.h"
#include "game/board_skin.h"
#include "game/bottom_reviewing.h"
#include "game/game_ui.h"
#include "lobby/friend_data.h"
#include "lobby/lobby_links.h"
#include "lobby/match_review.h"
#include "lobby/match_history_dialog.h"
#include "lobby/menu_ui.h"
#include "platform/engine/engine.h"
#include "platform/services.h"
#include "ui/about_dialog.h"
#include "ui/app_controller.h"
#include "ui/info_links.h"
#include "ui/option_dialog.h"
#include "ui/rate_dialog.h"
#include "ui/rule_dialog.h"
#include "ui/term_dialog.h"

namespace InfoScreens {

namespace {

// The looks the board offers, as the options dialog's tiles show them.
std::vector<LookSample> PieceSamples() {
    std::vector<LookSample> out;
    // One sample per style in table order, so the third tile is PieceStyles[2]; skipping or
    // sorting entries here would break that match. The red general stands for the whole set.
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

// The looks change the board and the replay's move list at once, when there are some.
class BoardLook : public IGameLook {
public:
    void OnPieceStyleChanged(int32_t index) override {
        if (Board::instance) Board::instance->OnPieceStyleChanged(index);
    }
    void OnBoardSkinChanged(int32_t index) override {
        if (Board::instance) Board::instance->OnBoardSkinChanged(index);
    }
    void OnMoveNotationChanged(int32_t index) override {
        if (BottomReviewing::instance) BottomReviewing::instance->OnMoveNotationChanged(index);
    }
    void OnBoardCoordinatesChanged(int32_t index) override {
        if (Board::instance) Board::instance->OnBoardCoordinatesChanged(index);
    }
};

// One object for the whole run: Build assigns new contents into it, so its address never changes.
InfoLinks& Links() {
    static InfoLinks links;
    return links;
}

// What the profile asks of the lobby, the menu, the account dialog and the provider.
class AppProfileLinks : public ProfileLinks {
public:
    // Borrowed pointers, null until Build sets them and possibly after; each use below checks
    // first.
    MenuUI* Menu = nullptr;
    LinkAccountDialog* Register = nullptr;
    FBManager* Provider = nullptr;

    // The followed players are the lobby's model.
    bool IsFollowed(int32_t userId) override { return FriendData::GetFriendStatus(userId); }
    size_t FollowingCount() override { return FriendData::Count(); }
    void OnFollowed(int32_t userId, const std::string& userName, const std::string& locale,
                    const std::string& avatar) override {
        FriendData::Followed(userId, userName, locale, avatar);
    }
    void ShowMatchHistory(int32_t userId, const std::string& userName) override {
        if (MatchHistoryDialog::instance) MatchHistoryDialog::instance->Show(userId, userName);
    }
    void UpdateBasicInfo() override {
        if (Menu) Menu->UpdateBasicInfo();
    }
    void ShowRegister() override {
        if (Register) Register->ShowRegister();
    }
    bool ProviderLoggedIn() override { return Provider && Provider->IsLoggedIn(); }
    std::string ProviderUserId() override { return Provider ? Provider->GetUserId() : std::string(); }
    void ProviderLogin(std::function<void(const std::string&)> done) override {
        // Without a provider the callback still runs, with an empty string and before this call
        // returns, so the caller is not left waiting.
        if (Provider) Provider->Login(std::move(done));
        else done({});
    }
};

}  // namespace

Dialogs Build(Engine& engine, MenuUI* menu, LinkAccountDialog* registerDialog, FBManager* provider,
              bool vibrationOffered) {
    Node* canvas = engine.Canvas();
    // Filled before AboutDialog::Create receives it below.
    Links() = InfoLinks::Load(Platform::Assets());
    InfoLinks::Current = &Links();
    static AppProfileLinks profileLinks;
    // Set on each call, unlike the static itself, so a second Build replaces the earlier targets
    // instead of keeping stale ones.
    profileLinks.Menu = menu;
    profileLinks.Register = registerDialog;
    profileLinks.Provider = provider;
    ProfileLinks::instance = &profileLinks;

    Dialogs d;
    d.PlayerInfoDialog = PlayerInfoDialog::Create(canvas);
    // Takes the profile dialog, so that one has to be created first.
    d.AvatarDialog = AvatarDialog::Create(canvas, d.PlayerInfoDialog);
    d.OptionDialog = OptionDialog::Create(canvas, PieceSamples(), SkinSamples(), vibrationOffered);
    static BoardLook look;
    OptionDialog::Look = &look;
    d.RuleDialog = RuleDialog::Create(canvas);
    d.TermDialog = TermDialog::Create(canvas);
    d.AboutDialog = AboutDialog::Create(canvas, Links());
    d.RateDialog = RateDialog::Create(canvas);
    d.RateDialog->GoToStore = [] {
        if (AppController::instance) AppController::instance->GoToStore();
    };
    // The lobby's rows open their player's profile; the gift's hearts reach the cached profile.
    LobbyLinks::OpenProfile = [](int32_t userId, bool readOnly) {
        if (PlayerInfoDialog::instance) PlayerInfoDialog::instance->ShowPlayerInfo(userId, readOnly);
    };
    // A static call that needs no dialog instance, hence no null check here.
    LobbyLinks::UpdateHeart = [](int32_t newHeart) { PlayerInfoDialog::OnUpdateHeart(newHeart); };
    // A match history's review replays on the game screen and comes back to the history.
    LobbyLinks::OpenReview = [](const std::string& matchData, Node* returnTo) {
        MatchReview::Open(matchData, returnTo);
    };
    // A seat's picture opens its player's profile, to be read only.
    GameUI::ShowPlayerInfo = [](int32_t userId) {
        if (PlayerInfoDialog::instance) PlayerInfoDialog::instance->ShowPlayerInfo(userId, true);
    };
    // Without a menu the dialogs are still built and returned, only no button opens them. With
    // one, its buttons and avatar must already exist, as they are used unchecked.
    if (menu) {
        menu->ProfileButton->SetOnClick(d.PlayerInfoDialog, &PlayerInfoDialog::ShowMyInfo);
        menu->Avatar->SetTapHandler(d.PlayerInfoDialog, &PlayerInfoDialog::ShowMyInfo);
        menu->OptionsButton->SetOnClick(d.OptionDialog, &OptionDialog::Show);
        menu->RulesButton->SetOnClick(d.RuleDialog, &RuleDialog::Show);
    }
    return d;
}

}  // namespace InfoScreens
