#pragma once
#include "protocol/handlers/auth_listener.h"

// The auth replies as the account screens take them, then what they mean for the followed
// players (the lobby's model, which the account folder cannot reach): a sign-in or a new account
// brings the local list up to the player's version, a sign-in also keeps the follower count in
// the cached own profile, and a sign-out empties the list, so that the next player starts from
// nothing, and ends in an interstitial (the ads folder is out of the account folder's reach too).
class FollowedPlayersAuth : public IAuthListener {
public:
    explicit FollowedPlayersAuth(IAuthListener& accounts) : mAccounts(accounts) {}

    void OnCheckVersion(const CheckVersionMessage& m) override { mAccounts.OnCheckVersion(m); }
    void OnSignIn(const SignInMessage& m) override;
    void OnSignOut() override;
    void OnCreateAccount(const CreateAccountMessage& m) override;
    void OnUpdateInfo(const UpdateInfoMessage& m) override { mAccounts.OnUpdateInfo(m); }
    void OnChangePassword(const ChangePasswordMessage& m) override { mAccounts.OnChangePassword(m); }

private:
    IAuthListener& mAccounts;
};
