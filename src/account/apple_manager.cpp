/*
 * Passes a sign-in to the platform's provider and its record to the stored callback; without a
 * provider the callback gets an empty record before LoginWithApple returns.
 */
#include "account/apple_manager.h"

void AppleManager::LoginWithApple(std::function<void(const AppleUserRecord&)> callback) {
    _callback = std::move(callback);
    if (!SignInWithApple) {
        OnCompleted(AppleUserRecord{});
        return;
    }
    SignInWithApple->SignIn(WhileAlive(this, [](AppleManager& self, const AppleUserRecord& record) {
        self.OnCompleted(record);
    }));
}

void AppleManager::OnCompleted(const AppleUserRecord& record) {
    if (!_callback) return;
    // Calling a copy keeps the running function alive even if that new sign-in replaces _callback.
    auto callback = _callback;  // the callback may start another sign-in
    callback(record);
}
