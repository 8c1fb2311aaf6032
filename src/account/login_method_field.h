#pragma once
#include "platform/engine/widgets.h"

// The panel of identity-provider sign-in buttons. Where Apple sign-in is not offered it drops the
// Apple button the first time it becomes active, and its background and button column each lose
// that button's height.
class LoginMethodField : public Node {
public:
    static constexpr float AppleRowHeight = 90;

    Node* Bg = nullptr;
    Node* Field = nullptr;
    Node* AppleLoginButton = nullptr;
    // Whether this platform offers Apple sign-in; set by whoever builds the panel.
    bool AppleOffered = false;

    LoginMethodField() = default;
    LoginMethodField(const LoginMethodField&) = default;

protected:
    void OnBecameActive() override;
    void OnInstantiated(const NodeMap& map) override;

private:
    bool mFitted = false;
};
