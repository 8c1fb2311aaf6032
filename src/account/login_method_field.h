#pragma once
#include "platform/engine/widgets.h"

// The panel of identity-provider sign-in buttons. A provider the platform does not offer (the
// desktop has neither) is not shown: the first time the panel becomes active it drops that
// provider's button, the buttons left move up, and its background and button column each lose the
// button's height.
class LoginMethodField : public Node {
public:
    static constexpr float AppleRowHeight = 90;

    Node* Bg = nullptr;
    Node* Field = nullptr;
    Node* AppleLoginButton = nullptr;
    Node* FacebookLoginButton = nullptr;
    // Whether this platform offers each provider's sign-in; set by whoever builds the panel.
    bool AppleOffered = false;
    bool FacebookOffered = false;

    LoginMethodField() = default;
    LoginMethodField(const LoginMethodField&) = default;

protected:
    void OnBecameActive() override;
    void OnInstantiated(const NodeMap& map) override;

private:
    bool mFitted = false;
};
