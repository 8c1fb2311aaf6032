#pragma once
#include "net/base_handler.h"
#include "protocol/c.h"
#include "protocol/handlers/auth_listener.h"

// Replies of the auth category and the version verdict. Each class names its frames in its base,
// decodes the payload (Decode reads from the cursor; a broken string throws Kesto::DecodeError)
// and hands the message to the auth listener.
class CheckVersionHandler : public Kesto::HandlerOf<C::CategoryCheckVersion, C::FlagAuthCheckVersion> {
public:
    static CheckVersionMessage Decode(Kesto::RawBytes& in);
    void OnMessage(Kesto::RawBytes& in) override;
};

class SignInHandler : public Kesto::HandlerOf<C::CategoryAuth, C::FlagAuthSignIn> {
public:
    static SignInMessage Decode(Kesto::RawBytes& in);
    void OnMessage(Kesto::RawBytes& in) override;
};

// No payload.
class SignOutHandler : public Kesto::HandlerOf<C::CategoryAuth, C::FlagAuthSignOut> {
public:
    void OnMessage(Kesto::RawBytes& in) override;
};

class CreateAccountHandler : public Kesto::HandlerOf<C::CategoryAuth, C::FlagAuthCreateAccount> {
public:
    static CreateAccountMessage Decode(Kesto::RawBytes& in);
    void OnMessage(Kesto::RawBytes& in) override;
};

class UpdateInfoHandler : public Kesto::HandlerOf<C::CategoryAuth, C::FlagAuthUpdateInfo> {
public:
    static UpdateInfoMessage Decode(Kesto::RawBytes& in);
    void OnMessage(Kesto::RawBytes& in) override;
};

class ChangePasswordHandler : public Kesto::HandlerOf<C::CategoryAuth, C::FlagAuthChangePass> {
public:
    static ChangePasswordMessage Decode(Kesto::RawBytes& in);
    void OnMessage(Kesto::RawBytes& in) override;
};
