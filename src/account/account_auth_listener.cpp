#include "account/account_auth_listener.h"

#include "account/link_account_dialog.h"
#include "account/player_info_dialog.h"
#include "api/cache_utils.h"
#include "core/setting_data.h"
#include "i18n/language_utils.h"
#include "rules/user_data.h"
#include "ui/app_controller.h"
#include "ui/loading_panel.h"
#include "ui/msg_dialog.h"

namespace {

void Message(const std::string& key) {
    MsgDialog::ShowMessage(LanguageUtils::L(key), LanguageUtils::L("Message"), false);
}

}  // namespace

// The choice is made when the reply arrives, not when the request was sent. LoginDialog must be
// set before any reply comes in, and LinkAccountDialog before one can come while LoginDialog is
// hidden.
LinkAccountDialog* AccountAuthListener::Receiver() const {
    return mScreens.LoginDialog->ActiveInHierarchy() ? mScreens.LoginDialog : mScreens.LinkAccountDialog;
}

void AccountAuthListener::OnCheckVersion(const CheckVersionMessage& m) {
    AppController* app = AppController::instance;
    switch (m.Verdict) {
        case VersionVerdict::Accepted:
            if (app) app->StartSignIn();
            return;
        case VersionVerdict::OutOfDate:
        case VersionVerdict::NotCorrect: break;
        default: return;
    }
    const std::string text = m.Verdict == VersionVerdict::OutOfDate
                                 ? TextKey("Your game version is out of date!\nPlease update your game to play!")
                                 : TextKey("Your game version is not correct!\nPlease reinstall this game!");
    // Whatever the answer, the application ends; a yes opens the store page first.
    MsgDialog::ShowMessage(LanguageUtils::LB(text), LanguageUtils::L("Alert"), true, [](bool yes) {
        // Looked up again because the player may answer long after this method has returned, when
        // the controller found above may be gone.
        AppController* app = AppController::instance;
        if (!app) return;
        if (yes) app->GoToStore();
        app->Quit();
    });
    LoadingPanel::Hide();
}

void AccountAuthListener::OnSignIn(const SignInMessage& m) {
    AppController* app = AppController::instance;
    const int32_t result = static_cast<int32_t>(m.Result);
    const int32_t loginType = static_cast<int32_t>(m.Type);
    if (m.Result == SignInResult::DeviceBarred) {
        UserData::Me.reset();
        Message("Your device can not register accounts anymore!");
        LoadingPanel::Hide();
        mScreens.LoginDialog->ShowLogin();
        return;
    }
    if (m.Result == SignInResult::AlreadySignedIn || m.Result == SignInResult::Banned) {
        UserData::Me.reset();
        Message(m.Result == SignInResult::AlreadySignedIn ? "This account is already logged in!"
                                                          : "Your account has been banned!");
        if (app) app->SwitchToMenu();
        mScreens.LoginDialog->OnLoginResponse(loginType, result);
        LoadingPanel::Hide();
        return;
    }
    if (m.Result == SignInResult::Success) {
        auto me = std::make_shared<UserData>();
        me->Id = m.Player.UserId;
        me->ResumeCode = m.Player.ResumeCode;
        me->Name = m.Player.UserName;
        me->Heart = m.Player.Heart;
        me->Elo = m.Player.Elo;
        me->EloDark = m.Player.EloDark;
        me->FriendVersion = m.Player.FriendVersion;
        me->Avatar = m.Avatar;
        UserData::Me = std::move(me);
        PlayerInfoDialog::OnUpdateHeart(m.Player.Heart);
        if (app) app->UpdateBasicInfo();
    }
    switch (m.Type) {
        case LoginType::Account:
            // The new code goes with the saved credentials, so that the next start, even after
            // a restart of the client, signs in as a device the account knows.
            if (m.Result == SignInResult::Success && SettingData::SavedResumeCode != m.Player.ResumeCode) {
                SettingData::SavedResumeCode = m.Player.ResumeCode;
                SettingData::Save();
            }
            Receiver()->OnLoginResponse(loginType, result);
            if (m.Result != SignInResult::Success) return;
            break;
        case LoginType::Guest:
        case LoginType::Facebook:
        case LoginType::Apple:
            if (m.Result != SignInResult::Success) {
                // A refusal the dialog has no words for would leave the overlay up for good.
                LoadingPanel::Hide();
                MsgDialog::ShowMessage(LanguageUtils::L("Failed to sign in!"), "", false);
                return;
            }
            mScreens.LoginDialog->OnLoginResponse(loginType, 0);
            break;
        default:
            if (m.Result != SignInResult::Success) return;
            break;
    }
    if (m.HasGift && mScreens.GiftDialog) {
        mScreens.GiftDialog->SetActive(true);
        mScreens.GiftDialog->SetAsLastSibling();
    }
}

void AccountAuthListener::OnSignOut() {
    mScreens.LoginDialog->ShowLogin();
    // The country code outlives the player.
    Kesto::CacheUtils::ClearTextCacheKeepingLocale();
    for (Node* n : mScreens.ClosedOnSignOut)
        if (n) n->SetActive(false);
    SettingData::SavedAccount.clear();
    SettingData::SavedPassword.clear();
    SettingData::SavedResumeCode = 0;
    SettingData::SavedSignInMethod = SignInMethod::NotSet;
    SettingData::Save();
    LoadingPanel::Hide();
    UserData::Me.reset();
}

// Success and failure take the same path: the dialog gets the code with the player's fields and
// has to check the code first. UserData::Me is not set here.
void AccountAuthListener::OnCreateAccount(const CreateAccountMessage& m) {
    const PlayerFields& p = m.Player;
    Receiver()->OnRegisterResponse(static_cast<int32_t>(m.Code), p.UserId, p.UserName, p.Heart, p.Elo, p.EloDark,
                                   p.ResumeCode);
}

// The profile dialog may be gone by the time the reply arrives, and the reply is then dropped. The
// password reply below works the same way.
void AccountAuthListener::OnUpdateInfo(const UpdateInfoMessage& m) {
    if (PlayerInfoDialog::instance) PlayerInfoDialog::instance->OnUpdateInfoResponse(m.Code);
}

void AccountAuthListener::OnChangePassword(const ChangePasswordMessage& m) {
    if (PlayerInfoDialog::instance) PlayerInfoDialog::instance->OnChangePasswordResponse(m.Code);
}
