#include "app/tovik_manager.h"

#include <nlohmann/json.hpp>

#include "app/followed_players_auth.h"
#include "lobby/friend_data.h"
#include "account/account_auth_listener.h"
#include "account/apple_manager.h"
#include "account/fb_manager.h"
#include "account/link_account_dialog.h"
#include "account/player_info_dialog.h"
#include "ads/ad_manager.h"
#include "game/board.h"
#include "game/game_ui.h"
#include "app/followed_players_auth.h"
#include "api/api.h"
#include "api/cache_utils.h"
#include "core/setting_data.h"
#include "i18n/language_utils.h"
#include "lobby/friend_data.h"
#include "lobby/menu_ui.h"
#include "net/websocket.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/services.h"
#include "protocol/auth_sender.h"
#include "protocol/handlers/listeners.h"
#include "ui/audio_manager.h"
#include "ui/base_dialog.h"
#include "ui/loading_panel.h"
#include "ui/msg_dialog.h"
#include "ui/rate_dialog.h"
#include "ui/processing_dialog.h"

namespace {

std::string Locale() { return Kesto::CacheUtils::GetText(Kesto::CacheUtils::LocaleCacheKey).value_or(""); }

// Tests the whole parent chain, so a dialog that is active under a hidden parent does not count;
// null counts as not showing.
bool Showing(const Node* n) { return n && n->ActiveInHierarchy(); }

void FailedToSignIn() {
    LoadingPanel::Hide();
    MsgDialog::ShowMessage(LanguageUtils::L("Failed to sign in!"), "", false);
}

}  // namespace

// Falls back to the defaults in Settings at every step: a missing file, text that is not a JSON
// object, or a key that is absent or not a string. Parsing is told not to throw, so malformed text
// gives a discarded value, which fails the is_object test.
TovikManager::Settings TovikManager::LoadSettings() {
    Settings s;
    const auto text = Platform::Assets().ReadText("config/client.json");
    if (!text) return s;
    const nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object()) return s;
    auto read = [&](const char* key, std::string& out) {
        if (auto it = j.find(key); it != j.end() && it->is_string()) out = it->get<std::string>();
    };
    read("AndroidUrl", s.AndroidUrl);
    read("iOSUrl", s.iOSUrl);
    read("macUrl", s.macUrl);
    read("SupportEmail", s.SupportEmail);
    return s;
}

TovikManager::TovikManager() = default;
TovikManager::~TovikManager() = default;

void TovikManager::OnCreated() {
    instance = this;
    AppController::instance = this;
    SettingData::Init();
    FriendData::Init();
}

void TovikManager::OnDestroyed() {
    // Compares addresses so that only this manager's own listener is taken out, before
    // mFollowedAuth is freed; one installed later by someone else stays. The lobby and game
    // listeners are passed back unchanged.
    if (mFollowedAuth && &Listeners::Auth() == mFollowedAuth.get())
        Listeners::Install(nullptr, &Listeners::Lobby(), &Listeners::Game());
    if (Kesto::Websocket::instance) Kesto::Websocket::instance->ConnectionCallback = nullptr;
    // Cleared only when still pointing here, so a newer manager that has already registered itself
    // is not lost.
    if (instance == this) instance = nullptr;
    if (AppController::instance == this) AppController::instance = nullptr;
}

void TovikManager::OnStart() {
    // The endpoint started connecting when it was made; its open event comes on a later frame.
    if (Kesto::Websocket::instance)
        Kesto::Websocket::instance->ConnectionCallback = WhileAlive(this, [](TovikManager& self, bool connected) {
            self.OnConnection(connected);
        });
}

// --- connection -----------------------------------------------------------------------------

void TovikManager::OnConnection(bool connected) {
    IsConnected = connected;
    ConnectPanel->SetActive(!connected);
    if (connected) {
        EngineLog::Info("connected to the game server");
        // Forgets the logged reason, so the next loss is logged again even if its reason is the
        // same.
        mLoggedReason.reset();
        LoadingPanel::Show();
        // The reply's value is ignored here; its arrival is what lets the sign-in start.
        API::GetCountryCode(WhileAlive(this, [](TovikManager& self, const std::string&) {
            LoadingPanel::Show();
            self.StartSignIn();
        }));
        return;
    }
    ConnectPanel->SetAsLastSibling();
    // Said once per reason: a server that stays away for hours would otherwise fill the log.
    const std::string reason = Kesto::Websocket::instance ? Kesto::Websocket::instance->FailureReason() : "";
    if (reason != mLoggedReason) {
        EngineLog::Info("no connection to the game server; trying again in 5 s (" + reason + ")");
        mLoggedReason = reason;
    }
    // A lost connection also ends the stay at a table, since the game screen and board are hidden
    // here.
    SwitchToMenu();
    // Without limit, while the server stays unreachable.
    StartRoutine(ReconnectAfter(ReconnectSeconds));
}

// Makes a single attempt. Repetition comes from OnConnection, which starts this routine again each
// time it is told of a failure. The websocket is looked up after the wait, as it may have gone
// meanwhile.
Routine TovikManager::ReconnectAfter(float seconds) {
    co_await WaitSeconds(seconds);
    if (Kesto::Websocket::instance) Kesto::Websocket::instance->ReConnect();
}

// --- sign-in --------------------------------------------------------------------------------

void TovikManager::StartSignIn() {
    switch (SettingData::SavedSignInMethod) {
        case SignInMethod::NotSet:
            LoginDialog->ShowLogin();
            LoadingPanel::Hide();
            break;
        case SignInMethod::Guest: StartGuestSignIn(); break;
        case SignInMethod::Account:
            // The login dialog is already up while the saved credentials are being checked, unlike
            // the guest case, which shows none.
            LoginDialog->ShowLogin();
            AuthSender::SendSignInWithAccount(SettingData::SavedAccount, SettingData::SavedPassword, Locale());
            break;
        case SignInMethod::Facebook:
            LoginDialog->ShowLogin();
            LoadingPanel::Show();
            StartRoutine(StartFBLoginWhenReady());
            break;
        case SignInMethod::Apple:
            LoginDialog->ShowLogin();
            LoadingPanel::Show();
            StartAppleLogin();
            break;
    }
}

Routine TovikManager::StartFBLoginWhenReady() {
    // A missing FBManager ends the wait too; otherwise the routine would never finish and the
    // loading overlay would stay.
    co_await WaitUntil([] { return !FBManager::instance || FBManager::instance->IsInited(); });
    StartFBLogin();
}

void TovikManager::StartGuestSignIn() {
    // The number only makes up a name: 12345 gives "Player12345". It is drawn anew at each guest
    // sign-in, while the device id is sent beside it.
    const int number = Platform::Random().Range(10000, 99999);
    AuthSender::SendSignIn(Platform::DeviceId().Get(), "Player" + std::to_string(number), Locale());
}

void TovikManager::StartFBLogin() {
    LoadingPanel::Show();
    if (!Facebook) return FailedToSignIn();
    Facebook->Login(WhileAlive(this, [](TovikManager& self, const std::string& userId) {
        if (userId.empty()) return FailedToSignIn();
        // The inner callback captures only the user id, not the manager, so it needs no WhileAlive
        // of its own.
        self.Facebook->GetMeInfo(
            [userId](const std::optional<std::map<std::string, std::string>>& fields) {
                // No profile would leave the overlay up for good: said like a failed sign-in.
                if (!fields) return FailedToSignIn();
                auto name = fields->find("name");
                AuthSender::SendSignInFB(Platform::DeviceId().Get(), userId,
                                         name == fields->end() ? std::string() : name->second, Locale());
            });
    }));
}

void TovikManager::StartAppleLogin() {
    LoadingPanel::Show();
    // A saved id skips Apple's own login and is sent with empty name and email.
    if (!SettingData::SavedAccount.empty()) {
        AuthSender::SendSignInApple(Platform::DeviceId().Get(), SettingData::SavedAccount, "", "", Locale());
        return;
    }
    if (!Apple) return FailedToSignIn();
    Apple->LoginWithApple([](const AppleUserRecord& user) {
        if (user.userId.empty()) return FailedToSignIn();
        // Saved before the request goes out, so a later call takes the branch above.
        SettingData::SavedAccount = user.userId;
        SettingData::Save();
        AuthSender::SendSignInApple(Platform::DeviceId().Get(), user.userId, user.displayName.value_or(""),
                                    user.email.value_or(""), Locale());
    });
}

// --- menu and game --------------------------------------------------------------------------

void TovikManager::SwitchToMenu() {
    // An interstitial on a return from a table only: at the first start or on a lost connection it
    // would cover the connecting overlay and the sign-in.
    if (AdManager::instance && GameUi->ActiveSelf()) AdManager::instance->ShowInterstitial();
    MenuUi->SetActive(true);
    GameUi->SetActive(false);
    GameBoard->SetActive(false);
    // Brings back what was open before the table, then forgets it, so that a second return does
    // not open it again.
    if (Node* last = _lastShowObject.Get()) {
        last->SetActive(true);
        _lastShowObject = {};
    }
    // The fourth return and every one after it, until the player rates or says never.
    ::RateDialog::OnMenuReturn();
}

void TovikManager::SwitchToGame(Node* lastShowObject) {
    // Remembered before the hiding below, which may include this very node. With
    // MatchHistoryDialog passed in, it is hidden now and SwitchToMenu shows it again.
    _lastShowObject = lastShowObject;
    for (Node* n : {RankingDialog, PlayerInfoDialog, MatchHistoryDialog, GoodMatchDialog, FriendDialog,
                    static_cast<Node*>(MenuUi)})
        n->SetActive(false);
    GameUi->SetActive(true);
    GameBoard->SetActive(true);
}

void TovikManager::UpdateBasicInfo() { MenuUi->UpdateBasicInfo(); }

// The profile dialog keeps the cached own profile.
void TovikManager::OnUpdateHeart(int32_t newHeart) { ::PlayerInfoDialog::OnUpdateHeart(newHeart); }

void TovikManager::OnUpdateElo(bool isDark, int32_t newElo) { ::PlayerInfoDialog::OnUpdateElo(isDark, newElo); }

// The callback is taken by value so that the coroutine keeps its own copy across the wait; a
// reference could outlive the caller's object.
Routine TovikManager::Wait(float seconds, std::function<void()> callback) {
    co_await WaitSeconds(seconds);
    if (callback) callback();
}

void TovikManager::WaitToDo(float seconds, std::function<void()> callback) {
    StartRoutine(Wait(seconds, std::move(callback)));
}

void TovikManager::GoToStore() {
    if (!AndroidUrl.empty()) Platform::UrlOpener().Open(AndroidUrl);
}

// --- back key -------------------------------------------------------------------------------

std::vector<Node*> TovikManager::BackKeyOrder() const {
    // The first one showing is closed, so a dialog opened from another must stand before it: with
    // both open, AvatarDialog goes on the first press and PlayerInfoDialog on the next.
    return {TermDialog,   PoliciDialog,      AboutDialog,         OptionDialog,       RuleDialog,   InviteDialog,
            MsgDialog,    GiftDialog,        LinkAccountDialog,   PurchaseHeartDialog, GoodMatchDialog,
            MatchHistoryDialog, AvatarDialog, PlayerInfoDialog,   RankingDialog,      FriendDialog};
}

void TovikManager::OnFrame(float) {
    if (GetEngine()->BackKeyUp()) OnBackKey();
}

void TovikManager::OnBackKey() {
    // A piece picked on the board is put down before anything closes.
    if (Board::instance && Board::instance->ActiveInHierarchy() && Board::instance->CancelSelection()) return;
    for (const Node* busy : {RateDialog, ConnectPanel, LoadingPanel, static_cast<Node*>(ProcessingDialog)})
        if (Showing(busy)) return;
    // The dialog on top closes: of those showing, the one drawn last (a dialog comes to the top as
    // it opens: the rules opened from the options lie over them); the order breaks a tie between
    // dialogs of different parents.
    Node* top = nullptr;
    for (Node* dialog : BackKeyOrder()) {
        if (!Showing(dialog)) continue;
        if (!top || (dialog->Parent() == top->Parent() && dialog->SiblingIndex() > top->SiblingIndex())) top = dialog;
    }
    // The options dialog slides away; its own close action (which saves) is not run.
    if (top == OptionDialog) OptionDialog->Hide();
    else if (top) top->SetActive(false);
    const bool closed = top != nullptr;
    // Nothing of the controller's open: the game screen closes its own sheet, or is left.
    if (!closed && GameUI::instance && GameUi == GameUI::instance && Showing(GameUi)) GameUI::instance->OnBackKey();
    AudioManager::Play(AudioListing::Click);
}
