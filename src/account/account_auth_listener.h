#pragma once
#include <vector>

#include "platform/engine/node.h"
#include "protocol/handlers/auth_listener.h"

class LinkAccountDialog;

// The auth replies and the version verdict, as the account screens take them: the signed-in
// player's record, the settings, the account dialogs and the controller's screens.
class AccountAuthListener : public IAuthListener {
public:
    // The controller's screens that the replies open, close or hand to.
    struct Screens {
        ::LinkAccountDialog* LoginDialog = nullptr;
        ::LinkAccountDialog* LinkAccountDialog = nullptr;
        Node* GiftDialog = nullptr;
        // Closed by a sign-out (the in-game account dialog and the message dialog among them).
        std::vector<Node*> ClosedOnSignOut;
    };

    explicit AccountAuthListener(Screens screens) : mScreens(std::move(screens)) {}

    void OnCheckVersion(const CheckVersionMessage& m) override;
    void OnSignIn(const SignInMessage& m) override;
    void OnSignOut() override;
    void OnCreateAccount(const CreateAccountMessage& m) override;
    // The profile's two forms.
    void OnUpdateInfo(const UpdateInfoMessage& m) override;
    void OnChangePassword(const ChangePasswordMessage& m) override;

private:
    // The start-up dialog while it shows, otherwise the in-game one.
    LinkAccountDialog* Receiver() const;
    Screens mScreens;
};
