#pragma once
#include <cstdint>
#include <string>

#include "protocol/reply_codes.h"

// What the auth replies and the version verdict carry, decoded, and the interface that receives
// them. The screens implement it; the handlers only decode.

struct CheckVersionMessage {
    VersionVerdict Verdict = VersionVerdict::Accepted;
};

// The player's record as the sign-in and the account creation replies both carry it.
struct PlayerFields {
    int32_t UserId = 0;
    int32_t ResumeCode = 0;
    std::string UserName;
    int32_t Heart = 0;
    int32_t Elo = 0;
    int32_t EloDark = 0;
    int32_t FriendVersion = 0;
};

struct SignInMessage {
    SignInResult Result = SignInResult::Success;
    LoginType Type = LoginType::Guest;
    PlayerFields Player;
    int32_t Follower = 0;
    int64_t Avatar = 0;
    bool HasGift = false;
};

struct CreateAccountMessage {
    CreateAccountResult Code = CreateAccountResult::Success;
    PlayerFields Player;
};

struct UpdateInfoMessage {
    UpdateInfoResult Code = UpdateInfoResult::Success;
};

struct ChangePasswordMessage {
    ChangePasswordResult Code = ChangePasswordResult::Success;
};

class IAuthListener {
public:
    virtual ~IAuthListener() = default;
    virtual void OnCheckVersion(const CheckVersionMessage&) {}
    virtual void OnSignIn(const SignInMessage&) {}
    virtual void OnSignOut() {}
    virtual void OnCreateAccount(const CreateAccountMessage&) {}
    virtual void OnUpdateInfo(const UpdateInfoMessage&) {}
    virtual void OnChangePassword(const ChangePasswordMessage&) {}
};
