#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/base_effect_dialog.h"
#include "ui/scene_refs.h"

class LoginMethodField;

// The account dialog: sign in with an account, register one, play as a guest, use an identity
// provider, pick the language, write to support, sign out. It checks the input, sends the request
// and reacts to the replies the auth listener hands it. Two exist, both the controller's: the
// start-up `LoginDialog` with its two tabs, and the in-game `LinkAccountDialog` (InGame set),
// which has no tabs and ignores sign-in replies.
class LinkAccountDialog : public BaseEffectDialog {
public:
    // One range per field: what the server accepts, in characters.
    static constexpr int MinAccountLength = 4;
    static constexpr int MaxAccountLength = 30;
    static constexpr int MinPasswordLength = 4;
    static constexpr int MaxPasswordLength = 30;
    static constexpr const char* SupportSubject = "[Pavoro] Need help";

    bool InGame = false;
    // Tab backgrounds (sprite names; empty draws the fill colour) and fills, and the tab labels'
    // colours, unselected and selected.
    std::string InActiveSprite, ActiveSprite;
    Color InActiveFill, ActiveFill;
    Color InActiveColor, ActiveColor;
    // Where support mail goes (a setting of the client configuration).
    std::string SupportAddress;

    Image* SignInButton = nullptr;
    Image* RegisterButton = nullptr;
    Label* SignInText = nullptr;
    Label* RegisterText = nullptr;
    Node* SignInField = nullptr;
    Node* RegisterField = nullptr;
    Label* Error = nullptr;
    InputField* Account = nullptr;
    InputField* Password = nullptr;
    InputField* RegAccount = nullptr;
    InputField* RegPass = nullptr;
    InputField* RegRePass = nullptr;
    LoginMethodField* LoginMethods = nullptr;
    // One per entry of the settings' language list, in its order.
    std::vector<Toggle*> Langs;

    static const SceneRefs<LinkAccountDialog>& Refs();

    LinkAccountDialog() = default;
    LinkAccountDialog(const LinkAccountDialog&) = default;

    // Builds a dialog (inactive) under `parent` with every control wired: the start-up one with
    // its tabs, or the in-game one. `appleOffered`, `facebookOffered`: the platform offers that
    // provider's sign-in (a button for one it does not offer would always fail).
    static LinkAccountDialog* Create(Node* parent, const std::string& name, bool inGame, bool appleOffered,
                                     bool facebookOffered = false);

    void ShowLogin();
    void ShowRegister();

    // Bound to the controls.
    void OnLoginButton();
    void OnRegisterButton();
    void OnPlayNowButton();
    void OnFBLogin();
    void OnAppleLogin();
    void OnLogOutButton();
    // The one sign-out question, asked by this dialog and by the profile: "Do you want to sign
    // out?" under "Message"; yes shows the loading overlay and sends the sign-out.
    static void ConfirmSignOut();
    void GetSupport();
    void OnLanguageToggle(int index, bool on);

    // The auth listener's hand-offs.
    void OnRegisterResponse(int32_t code, int32_t userId, const std::string& userName, int32_t heart, int32_t elo,
                            int32_t eloDark, int32_t resumeCode);
    void OnLoginResponse(int32_t loginType, int32_t code);

    // "mailto:" + address + "?subject=" + the subject percent-encoded, spaces as "%20".
    static std::string SupportUrl(const std::string& address, const std::string& subject);
    // The first failed check's message key for an account and password, "" when both pass.
    static std::string CheckCredentials(const std::string& account, const std::string& password);

protected:
    void OnInstantiated(const NodeMap& map) override;

private:
    void ResetTabs();
    void SetTab(Image* tab, Label* text, bool active);
    void ShowError(const std::string& key);
    void ClearRegisterInputs();
};
