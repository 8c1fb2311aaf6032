#pragma once
// What the profile and avatar dialogs ask of the parts beside and above them: the followed
// players (lobby), the match history (lobby), the menu's summary of the player, the account
// dialog and the identity provider. The composition root installs one; while none is installed
// nothing is followed and the links do nothing.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class ProfileLinks {
public:
    static inline ProfileLinks* instance = nullptr;

    virtual ~ProfileLinks() = default;
    virtual bool IsFollowed(int32_t userId) = 0;
    virtual size_t FollowingCount() = 0;
    // The server took a follow: the local list gains the player, one version ahead, and the
    // cached own profile counts one more followed player.
    virtual void OnFollowed(int32_t userId, const std::string& userName, const std::string& locale,
                            const std::string& avatar) = 0;
    virtual void ShowMatchHistory(int32_t userId, const std::string& userName) = 0;
    // The menu's summary of the signed-in player (its name label included).
    virtual void UpdateBasicInfo() = 0;
    // The account dialog on its register tab (a guest asked for a profile).
    virtual void ShowRegister() = 0;
    // The identity provider: a user signed in, that user's id, and a sign-in that answers with
    // the id ("" on failure or cancellation).
    virtual bool ProviderLoggedIn() { return false; }
    virtual std::string ProviderUserId() { return {}; }
    virtual void ProviderLogin(std::function<void(const std::string&)> done) { done({}); }
};
