#pragma once
#include "net/base_handler.h"
#include "protocol/c.h"

// Replies of the auth category and the version verdict. Each class names its frames in its base.
class CheckVersionHandler : public Kesto::HandlerOf<C::CategoryCheckVersion, C::FlagAuthCheckVersion> {};
class SignInHandler : public Kesto::HandlerOf<C::CategoryAuth, C::FlagAuthSignIn> {};
class SignOutHandler : public Kesto::HandlerOf<C::CategoryAuth, C::FlagAuthSignOut> {};
class CreateAccountHandler : public Kesto::HandlerOf<C::CategoryAuth, C::FlagAuthCreateAccount> {};
class UpdateInfoHandler : public Kesto::HandlerOf<C::CategoryAuth, C::FlagAuthUpdateInfo> {};
class ChangePasswordHandler : public Kesto::HandlerOf<C::CategoryAuth, C::FlagAuthChangePass> {};
