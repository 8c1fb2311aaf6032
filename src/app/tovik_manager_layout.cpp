/*
 * Assembles the client's user interface and joins the pieces into one controller. The controller
 * is built detached and gains its pointers as each screen is made, so a later step can use what an
 * earlier one stored. Static hooks and pointers then link the dialogs to each other without
 * passing through the controller. The connection overlay and the sign-in listeners come last,
 * because they cover or refer to the dialogs made before them.
 */
#include "account/account_auth_listener.h"
#include "account/apple_manager.h"
#include "account/avatar_dialog.h"
#include "account/fb_manager.h"
#include "account/link_account_dialog.h"
#include "account/player_info_dialog.h"
#include "ads/purchase_heart_dialog.h"
#include "app/info_screens.h"
#include "app/followed_players_auth.h"
#include "app/tovik_manager.h"
#include "game/board.h"
#include "game/bottom_reviewing.h"
#include "game/game_ui.h"
#include "lobby/game_type_art.h"
#include "lobby/good_match_dialog.h"
#include "lobby/invite_dialog.h"
#include "lobby/lobby_listener.h"
#include "lobby/friend_dialog.h"
#include "lobby/gift_dialog.h"
#include "lobby/match_history_dialog.h"
#include "lobby/menu_ui.h"
#include "lobby/ranking_dialog.h"
#include "platform/engine/engine.h"
#include "platform/sdl/sdl_emoji.h"
#include "protocol/handlers/listeners.h"
#include "ui/about_dialog.h"
#include "rules/user_data.h"
#include "ui/avatar_art.h"
#include "ui/base_dialog.h"
#include "ui/common_utils.h"
#include "ui/loading_panel.h"
#include "ui/option_dialog.h"
#include "ui/rate_dialog.h"
#include "ui/rule_dialog.h"
#include "ui/term_dialog.h"
#include "ui/msg_dialog.h"
#include "ui/processing_dialog.h"
#include "ui/ui_kit.h"

namespace {

// A screen of a later part: a named, hidden node, so that what opens or closes it works already.
Node* Placeholder(Node* canvas, const std::string& name) {
    auto owned = Node::CreateDetached<Node>(name);
    owned->StretchToParent();
    owned->SetActive(false);
    // The canvas takes ownership; the returned pointer only refers to the node.
    return canvas->Attach(std::move(owned));
}

// The overlay shown while there is no connection: the menu stays visible under it.
Node* BuildConnectPanel(Node* canvas) {
    auto owned = Node::CreateDetached<Image>("ConnectPanel");
    Image* panel = owned.get();
    panel->StretchToParent();
    panel->SetColor(Theme::Scrim);
    auto* card = Ui::Panel(panel, "Panel", Ui::At(0, 0, 560, 300));
    Ui::Spinner(card, "Spinner", Ui::At(0, 64, 76, 76));
    Ui::Label(card, "Title", "Connecting...", Ui::At(0, -30, 500, 56), Ui::TextStyle::Heading);
    Ui::Label(card, "Detail", "The game server is out of reach. Trying again every few seconds.",
              Ui::At(0, -100, 480, 70), Ui::TextStyle::Small);
    // Unlike a placeholder, the overlay is left active, so it shows from the start until
    // OnConnection(true) hides it.
    return canvas->Attach(std::move(owned));
}

}  // namespace

TovikManager* TovikManager::Create(Engine& engine, const Settings& settings) {
    Node* canvas = engine.Canvas();
    auto owned = Node::CreateDetached<TovikManager>("TovikManager");
    TovikManager* t = owned.get();
    t->AndroidUrl = settings.AndroidUrl;
    t->iOSUrl = settings.iOSUrl;
    t->macUrl = settings.macUrl;
    t->Apple = t->AddChild<AppleManager>("AppleManager");
    t->Facebook = t->AddChild<FBManager>("FBManager");
    {
        // The lambda holds this renderer by reference, so it must not be called after the block
        // ends.
        SdlEmoji emoji;
        t->Avatars = AvatarArt::RegisterTemplates([&](char32_t cp) { return emoji.Render(cp); });
    }
    CommonUtils::Avatars = t->Avatars;

    t->MenuUi = MenuUI::Create(canvas);
    // The game screen and the board when the scene has them (the client's always does).
    t->GameUi = GameUI::instance ? static_cast<Node*>(GameUI::instance) : Placeholder(canvas, "GameUi");
    t->GameBoard = Board::instance ? static_cast<Node*>(Board::instance)
                                   : engine.World()->Attach(Node::CreateDetached<Node>("GameBoard"));
    // Starting hidden also matters to SwitchToMenu, which shows an interstitial only when GameUi
    // is active: a failed first connection goes there too and must show none.
    t->GameUi->SetActive(false);
    t->GameBoard->SetActive(false);
    InviteDialog::GameTypeSprites = GameTypeArt::RegisterSprites();
    t->GoodMatchDialog = GoodMatchDialog::Create(canvas);
    t->RankingDialog = ::RankingDialog::Create(canvas);
    t->FriendDialog = ::FriendDialog::Create(canvas);
    t->MatchHistoryDialog = ::MatchHistoryDialog::Create(canvas);
    t->InviteDialog = InviteDialog::Create(canvas);
    // Accepting a challenge during a replay stops the playback first.
    InviteDialog::StopReview = [] {
        // The instance is looked up when the hook runs, so the hook keeps no pointer to a node
        // that may be gone.
        if (BottomReviewing::instance) BottomReviewing::instance->StopReview();
    };
    LobbyListener::ShowInvite = InviteDialog::Receive;
    t->GiftDialog = ::GiftDialog::Create(canvas);
    auto* hearts = PurchaseHeartDialog::Create(canvas);
    hearts->OnHeartsChanged = [] {
        if (MenuUI::instance) MenuUI::instance->UpdateBasicInfo();
    };
    t->PurchaseHeartDialog = hearts;
    t->PoliciDialog = Placeholder(canvas, "PoliciDialog");

    t->LinkAccountDialog =
        LinkAccountDialog::Create(canvas, "LinkAccountDialog", true, settings.AppleOffered, settings.FacebookOffered);
    t->LoginDialog = LinkAccountDialog::Create(canvas, "LoginDialog", false, settings.AppleOffered, settings.FacebookOffered);
    // The leading :: is needed here: inside this member function the bare name finds the data
    // member, while a name followed by ::, as in LinkAccountDialog::Create, finds the class.
    for (::LinkAccountDialog* d : {t->LoginDialog, t->LinkAccountDialog}) d->SupportAddress = settings.SupportEmail;
    t->MenuUi->SignOutButton->SetOnClick(t->LinkAccountDialog, &LinkAccountDialog::OnLogOutButton);
    // Takes the menu, the account dialog and the Facebook manager as pointers, so all three must
    // be made before this call.
    const InfoScreens::Dialogs info =
        InfoScreens::Build(engine, t->MenuUi, t->LinkAccountDialog, t->Facebook, settings.VibrationOffered);
    t->PlayerInfoDialog = info.PlayerInfoDialog;
    t->AvatarDialog = info.AvatarDialog;
    t->OptionDialog = info.OptionDialog;
    t->RuleDialog = info.RuleDialog;
    t->RateDialog = info.RateDialog;
    t->TermDialog = info.TermDialog;
    t->AboutDialog = info.AboutDialog;
    // The menu was created before these dialogs existed, so its own pointers to them are filled in
    // now.
    MenuUI* menu = t->MenuUi;
    menu->GoodMatchDialog = t->GoodMatchDialog;
    menu->RankingDialog = t->RankingDialog;
    menu->FriendDialog = t->FriendDialog;
    menu->MatchHistoryDialog = t->MatchHistoryDialog;
    menu->GiftDialog = t->GiftDialog;
    menu->PurchaseHeartDialog = t->PurchaseHeartDialog;
    t->MenuUi->UpdateBasicInfo();

    t->ConnectPanel = BuildConnectPanel(canvas);
    // These three are read once, here; one created later would leave a null pointer behind.
    // MsgDialog must also be set before the sign-out list below copies it.
    t->MsgDialog = MsgDialog::instance;
    t->ProcessingDialog = ProcessingDialog::instance;
    t->LoadingPanel = LoadingPanel::Panel.Get();

    AccountAuthListener::Screens auth;
    auth.LoginDialog = t->LoginDialog;
    auth.LinkAccountDialog = t->LinkAccountDialog;
    auth.GiftDialog = t->GiftDialog;
    auth.ClosedOnSignOut = {t->PlayerInfoDialog, t->LinkAccountDialog, t->RankingDialog,
                            t->FriendDialog,     t->AvatarDialog,      t->MatchHistoryDialog,
                            t->GoodMatchDialog,  t->PurchaseHeartDialog, t->MsgDialog};
    // The member order in the class matters: mFollowedAuth is declared after mAuthListener, so it
    // is destroyed first and does not outlive the listener it was given.
    t->mAuthListener = std::make_unique<AccountAuthListener>(std::move(auth));
    // Beside the lobby and game listeners the runtime installed.
    t->mFollowedAuth = std::make_unique<FollowedPlayersAuth>(*t->mAuthListener);
    // Install sets all three receivers at once, so the current lobby and game ones are handed back
    // unchanged. OnDestroyed removes this one only if it is still installed.
    Listeners::Install(t->mFollowedAuth.get(), &Listeners::Lobby(), &Listeners::Game());
    return canvas->Attach(std::move(owned));
}
