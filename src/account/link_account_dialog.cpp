#include "account/link_account_dialog.h"

#include "account/login_method_field.h"

#include "api/cache_utils.h"
#include "core/setting_data.h"
#include "i18n/language_csv.h"
#include "i18n/language_manager.h"
#include "i18n/language_utils.h"
#include "platform/services.h"
#include "protocol/auth_sender.h"
#include "rules/user_data.h"
#include "ui/app_controller.h"
#include "ui/loading_panel.h"
#include "ui/msg_dialog.h"

namespace {

// Used for the check, the request and the saved settings alike, so all three see the same text for
// the same input.
std::string Trimmed(const InputField* field) { return std::string(TrimWhiteSpace(field->Text())); }

// Characters as the server counts them: UTF-8 code points.
int CharacterCount(const std::string& s) {
    int n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so each character counts
    // once: "é" is the bytes C3 A9, and only C3 adds to n.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Empty when no locale has been cached; the sign-in and register requests are sent all the same.
std::string Locale() { return Kesto::CacheUtils::GetText(Kesto::CacheUtils::LocaleCacheKey).value_or(""); }

}  // namespace

// Built once, on the first call. The paths are the node names given in Create, so renaming a node
// there means renaming it here too.
const SceneRefs<LinkAccountDialog>& LinkAccountDialog::Refs() {
    static const SceneRefs<LinkAccountDialog> refs{
        {"Panel/Tabs/SignInButton", &LinkAccountDialog::SignInButton},
        {"Panel/Tabs/RegisterButton", &LinkAccountDialog::RegisterButton},
        {"Panel/Tabs/SignInButton/Text", &LinkAccountDialog::SignInText},
        {"Panel/Tabs/RegisterButton/Text", &LinkAccountDialog::RegisterText},
        {"Panel/SignInField", &LinkAccountDialog::SignInField},
        {"Panel/RegisterField", &LinkAccountDialog::RegisterField},
        {"Panel/Error", &LinkAccountDialog::Error},
        {"Panel/SignInField/Account", &LinkAccountDialog::Account},
        {"Panel/SignInField/Password", &LinkAccountDialog::Password},
        {"Panel/RegisterField/RegAccount", &LinkAccountDialog::RegAccount},
        {"Panel/RegisterField/RegPass", &LinkAccountDialog::RegPass},
        {"Panel/RegisterField/RegRePass", &LinkAccountDialog::RegRePass},
        {"Panel/LoginMethodField", &LinkAccountDialog::LoginMethods},
    };
    return refs;
}

// The copy constructor copies the pointers as they are, so a copied dialog still names the nodes
// of its source until they are remapped. Langs is not in the Refs table and needs its own loop.
void LinkAccountDialog::OnInstantiated(const NodeMap& map) {
    BaseEffectDialog::OnInstantiated(map);
    Refs().Remap(*this, map);
    for (Toggle*& t : Langs) t = map.Remap(t);
}

// --- tabs -----------------------------------------------------------------------------------

void LinkAccountDialog::SetTab(Image* tab, Label* text, bool active) {
    tab->SetSprite(active ? ActiveSprite : InActiveSprite);
    tab->SetColor(active ? ActiveFill : InActiveFill);
    text->SetColor(active ? ActiveColor : InActiveColor);
}

void LinkAccountDialog::ResetTabs() {
    // An index outside Langs leaves the toggles as they are.
    const int lang = SettingData::Language;
    // The settings already hold this language: switched on silently.
    if (!Langs.empty() && lang >= 0 && static_cast<size_t>(lang) < Langs.size()) Langs[lang]->SetIsOn(true, false);
    Error->SetText("");
    // In the game only the language and the error are reset; the tabs and both forms keep their
    // state.
    if (InGame) return;
    SetTab(SignInButton, SignInText, false);
    SetTab(RegisterButton, RegisterText, false);
    SignInField->SetActive(false);
    RegisterField->SetActive(false);
    SignInButton->SetActive(true);
    RegisterButton->SetActive(true);
}

// This is also the tab's click handler, so it must work on a dialog that is already open:
// ResetTabs hides the other form before this one is shown.
void LinkAccountDialog::ShowLogin() {
    ResetTabs();
    if (!InGame) SetTab(SignInButton, SignInText, true);
    SignInField->SetActive(true);
    Show();
}

void LinkAccountDialog::ShowRegister() {
    ResetTabs();
    if (!InGame) SetTab(RegisterButton, RegisterText, true);
    RegisterField->SetActive(true);
    Show();
}

// --- forms ----------------------------------------------------------------------------------

std::string LinkAccountDialog::CheckCredentials(const std::string& account, const std::string& password) {
    // The first failure wins, account before password: "abc" with an empty password gives a = 3
    // and reports the account length, and the password is not reported until the account passes.
    const int a = CharacterCount(account), p = CharacterCount(password);
    if (a == 0) return TextKey("Please enter your account!");
    if (a < MinAccountLength || a > MaxAccountLength) return TextKey("Account must has 4 to 30 characters!");
    if (p == 0) return TextKey("Please enter your password!");
    if (p < MinPasswordLength || p > MaxPasswordLength) return TextKey("Password must has 4 to 30 characters!");
    return "";
}

// An empty key clears the label, so handlers pass the result of their check without testing it
// first.
void LinkAccountDialog::ShowError(const std::string& key) { Error->SetText(key.empty() ? "" : LanguageUtils::L(key)); }

void LinkAccountDialog::OnLoginButton() {
    const std::string account = Trimmed(Account), password = Trimmed(Password);
    const std::string failed = CheckCredentials(account, password);
    // Called before the return so that a passing attempt also wipes the message of the one before.
    ShowError(failed);
    if (!failed.empty()) return;
    LoadingPanel::Show();
    AuthSender::SendSignInWithAccount(account, password, Locale());
}

void LinkAccountDialog::OnRegisterButton() {
    const std::string account = Trimmed(RegAccount), password = Trimmed(RegPass);
    std::string failed = CheckCredentials(account, password);
    // Compared only once the other checks have passed, so an earlier message is not replaced by
    // this one.
    if (failed.empty() && password != Trimmed(RegRePass)) failed = TextKey("Confirm password does not match!");
    ShowError(failed);
    if (!failed.empty()) return;
    LoadingPanel::Show();
    AuthSender::SendCreateAccount(Platform::DeviceId().Get(), account, password, Locale());
}

void LinkAccountDialog::OnPlayNowButton() {
    // OnLoginResponse saves whatever stands in Account after a successful sign-in. Emptying the
    // fields keeps half-typed credentials from being stored by a guest sign-in.
    for (InputField* f : {Account, Password, RegAccount, RegPass, RegRePass}) f->SetText("");
    SettingData::SavedSignInMethod = SignInMethod::Guest;
    SettingData::Save();
    LoadingPanel::Show();
    if (AppController::instance) AppController::instance->StartGuestSignIn();
}

void LinkAccountDialog::OnFBLogin() {
    if (AppController::instance) AppController::instance->StartFBLogin();
}

void LinkAccountDialog::OnAppleLogin() {
    if (AppController::instance) AppController::instance->StartAppleLogin();
}

void LinkAccountDialog::OnLogOutButton() { ConfirmSignOut(); }

void LinkAccountDialog::ConfirmSignOut() {
    MsgDialog::ShowMessage(LanguageUtils::L("Do you want to sign out?"), LanguageUtils::L("Message"), true,
                           [](bool yes) {
                               if (!yes) return;
                               LoadingPanel::Show();
                               AuthSender::SendSignOut();
                           });
}

std::string LinkAccountDialog::SupportUrl(const std::string& address, const std::string& subject) {
    static const char* hex = "0123456789ABCDEF";
    std::string encoded;
    // The bytes are taken as unsigned so that c >> 4 stays within 0 to 15; a negative value would
    // index in front of the hex table.
    for (unsigned char c : subject) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            encoded += static_cast<char>(c);
        } else if (c == ' ') {
            encoded += '+';
        } else {
            // One byte becomes three characters: "[" is 0x5B, giving 5 and 11, so "%5B".
            // Characters of several bytes are encoded byte by byte.
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    // Mail programs read "+" literally: spaces travel as "%20".
    std::string subjectText;
    // A real "+" in the subject has already become "%2B", so each "+" left here stands for a
    // space. "[Pavoro] Need help" ends as "%5BPavoro%5D%20Need%20help".
    for (char c : encoded) subjectText += c == '+' ? std::string("%20") : std::string(1, c);
    return "mailto:" + address + "?subject=" + subjectText;
}

void LinkAccountDialog::GetSupport() { Platform::UrlOpener().Open(SupportUrl(SupportAddress, SupportSubject)); }

void LinkAccountDialog::OnLanguageToggle(int index, bool on) {
    // The toggles form a group, so choosing one language switches another off; that "off" call is
    // dropped here.
    if (!on || index < 0 || static_cast<size_t>(index) >= SettingData::Lang.size()) return;
    if (SettingData::Language == index) return;
    // Set and saved before the manager is told, so whatever reacts to the change already reads the
    // new language.
    SettingData::Language = index;
    SettingData::Save();
    if (LanguageManager::instance) LanguageManager::instance->OnLanguageChanged(SettingData::Lang[index]);
}

void LinkAccountDialog::ClearRegisterInputs() {
    for (InputField* f : {RegAccount, RegPass, RegRePass}) f->SetText("");
}

// --- replies --------------------------------------------------------------------------------

void LinkAccountDialog::OnRegisterResponse(int32_t code, int32_t userId, const std::string& userName, int32_t heart,
                                           int32_t elo, int32_t eloDark, int32_t resumeCode) {
    LoadingPanel::Hide();
    switch (code) {
        case 0: {
            SettingData::SavedSignInMethod = SignInMethod::Account;
            SettingData::SavedAccount = Trimmed(RegAccount);
            SettingData::SavedPassword = Trimmed(RegPass);
            SettingData::SavedResumeCode = resumeCode;
            SettingData::Save();
            auto me = std::make_shared<UserData>();
            me->Name = userName;
            me->ResumeCode = resumeCode;
            me->Id = userId;
            me->Heart = heart;
            me->Elo = elo;
            me->EloDark = eloDark;
            UserData::Me = std::move(me);
            if (AppController::instance) AppController::instance->UpdateBasicInfo();
            ClearRegisterInputs();
            Hide();
            break;
        }
        case 1:
            UserData::Me.reset();
            ShowError("This account has been taken!");
            ClearRegisterInputs();
            break;
        case 2: UserData::Me.reset(); break;
        case 5:
            UserData::Me.reset();
            MsgDialog::ShowMessage(LanguageUtils::L("Your device can not register accounts anymore!"),
                                   LanguageUtils::L("Message"), false);
            ClearRegisterInputs();
            break;
        default: break;
    }
}

void LinkAccountDialog::OnLoginResponse(int32_t loginType, int32_t code) {
    LoadingPanel::Hide();
    // In the game, or for a code above 3, the reply does no more than close the loading panel.
    if (InGame || code > 3) return;
    switch (code) {
        case 0: {
            // The saved value is the reply's type plus one, so type 0 is stored as enum value 1. A
            // type outside 0 to 3 leaves the saved method unchanged.
            if (loginType >= 0 && loginType <= 3) SettingData::SavedSignInMethod = static_cast<SignInMethod>(loginType + 1);
            const std::string account = Trimmed(Account);
            // The field is empty when the sign-in did not come from the form, and the saved
            // account and password are then kept.
            if (!account.empty()) {
                SettingData::SavedAccount = account;
                SettingData::SavedPassword = Trimmed(Password);
            }
            SettingData::Save();
            Hide();
            break;
        }
        case 2:
            UserData::Me.reset();
            ShowError("Account or Password does not match!");
            Account->SetText("");
            Password->SetText("");
            break;
        case 1:
        case 3:
            // Offers the saved credentials only when the account field is empty, so text the
            // player has already typed is not overwritten.
            if (Account->Text().empty()) {
                Account->SetText(SettingData::SavedAccount);
                Password->SetText(SettingData::SavedPassword);
            }
            Show();
            break;
        default: break;
    }
}
