#pragma once
#include <functional>

#include "platform/engine/node.h"
#include "platform/identity_provider.h"

// The bridge to Apple's sign-in service. Without a provider (every platform but Apple's own) a
// sign-in answers at once with an empty user id, so that nothing waits for it.
class AppleManager : public Node {
public:
    static inline AppleManager* instance = nullptr;

    // The platform's sign-in component; nullptr where Apple sign-in is not offered.
    IAppleSignInProvider* SignInWithApple = nullptr;

    AppleManager() = default;
    AppleManager(const AppleManager&) = delete;

    // Whether this platform offers Apple sign-in at all.
    bool IsOffered() const { return SignInWithApple != nullptr; }
    // Starts the provider's sign-in; `callback` receives the provider's record (an empty userId
    // on failure or cancellation). The callback stays stored for later completions.
    void LoginWithApple(std::function<void(const AppleUserRecord&)> callback);

protected:
    void OnCreated() override { instance = this; }
    void OnDestroyed() override {
        if (instance == this) instance = nullptr;
    }

private:
    void OnCompleted(const AppleUserRecord& record);
    std::function<void(const AppleUserRecord&)> _callback;
};
