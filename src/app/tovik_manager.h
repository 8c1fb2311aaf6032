#pragma once
// The application controller: the connection's life cycle with its retry, the choice of sign-in
// method, menu and game in turn, the rating prompt, the back key, and the scene references of
// every screen and dialog that other parts open or close through it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/widgets.h"
#include "ui/app_controller.h"
#include "ui/rate_dialog.h"

class AccountAuthListener;
class AppleManager;
class BaseDialog;
class FBManager;
class FollowedPlayersAuth;
class LinkAccountDialog;
class MenuUI;
class MsgDialog;
class ProcessingDialog;

class TovikManager : public Node, public AppController {
public:
    static inline TovikManager* instance = nullptr;
    static constexpr float ReconnectSeconds = 5;
    // Preferences of the rating prompt.
    static constexpr const char* NeverRatingKey = ::RateDialog::NeverRatingKey;
    static constexpr const char* RateCareTimeKey = ::RateDialog::RateCareTimeKey;

    // Settings of the scene: the store pages and the support address (the client configuration).
    struct Settings {
        std::string AndroidUrl, iOSUrl, macUrl;
        std::string SupportEmail;
        bool AppleOffered = false;     // the platform offers Apple sign-in
        bool FacebookOffered = false;  // the platform offers Facebook sign-in (the desktop does not)
        bool VibrationOffered = false; // the device can vibrate (a phone; never the desktop)
    };
    // The settings of assets/config/client.json, empty where a key is missing.
    static Settings LoadSettings();

    bool IsConnected = false;
    std::string AndroidUrl, iOSUrl, macUrl;

    Node* ConnectPanel = nullptr;
    Node* LoadingPanel = nullptr;
    ::ProcessingDialog* ProcessingDialog = nullptr;
    ::MsgDialog* MsgDialog = nullptr;
    MenuUI* MenuUi = nullptr;
    Node* GameUi = nullptr;
    Node* GameBoard = nullptr;
    Node* FriendDialog = nullptr;
    Node* MatchHistoryDialog = nullptr;
    Node* GoodMatchDialog = nullptr;
    Node* RankingDialog = nullptr;
    Node* PlayerInfoDialog = nullptr;
    Node* AvatarDialog = nullptr;
    Node* InviteDialog = nullptr;
    Node* GiftDialog = nullptr;
    ::LinkAccountDialog* LoginDialog = nullptr;
    ::LinkAccountDialog* LinkAccountDialog = nullptr;
    BaseDialog* OptionDialog = nullptr;
    Node* RuleDialog = nullptr;
    Node* RateDialog = nullptr;
    Node* TermDialog = nullptr;
    Node* PoliciDialog = nullptr;
    Node* AboutDialog = nullptr;
    Node* PurchaseHeartDialog = nullptr;
    AppleManager* Apple = nullptr;
    FBManager* Facebook = nullptr;
    std::vector<std::string> Avatars;

    TovikManager();
    TovikManager(const TovikManager&) = delete;
    ~TovikManager() override;

    // Builds every screen and dialog of the client under the engine's canvas (the shared message
    // dialog, overlays and loading panel must exist already) and the controller with them.
    static TovikManager* Create(Engine& engine, const Settings& settings);

    void OnConnection(bool connected);
    void StartSignIn() override;
    void StartGuestSignIn() override;
    void StartFBLogin() override;
    void StartAppleLogin() override;
    void SwitchToMenu() override;
    void SwitchToGame(Node* lastShowObject) override;
    void WaitToDo(float seconds, std::function<void()> callback) override;
    void GoToStore() override;
    void Quit() override { mQuitRequested = true; }
    void UpdateBasicInfo() override;
    void OnUpdateHeart(int32_t newHeart) override;
    void OnUpdateElo(bool isDark, int32_t newElo) override;

    bool QuitRequested() const { return mQuitRequested; }
    // The dialogs the back key closes, first to last.
    std::vector<Node*> BackKeyOrder() const;
    Node* LastShowObject() const { return _lastShowObject.Get(); }

protected:
    void OnCreated() override;
    void OnStart() override;
    void OnFrame(float dt) override;
    void OnDestroyed() override;

private:
    void OnBackKey();
    Routine ReconnectAfter(float seconds);
    Routine StartFBLoginWhenReady();
    Routine Wait(float seconds, std::function<void()> callback);

    NodeHandle<> _lastShowObject;
    // The auth replies' receiver, installed while the controller lives.
    std::unique_ptr<AccountAuthListener> mAuthListener;
    // In front of it, what the replies mean for the followed players; the one installed.
    std::unique_ptr<FollowedPlayersAuth> mFollowedAuth;
    bool mQuitRequested = false;
    // The reason of the last "no connection" line, until a connection opens.
    std::optional<std::string> mLoggedReason;
};
