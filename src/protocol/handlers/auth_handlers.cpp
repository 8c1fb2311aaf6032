#include "protocol/handlers/auth_handlers.h"

#include "protocol/handlers/decode_detail.h"
#include "protocol/handlers/listeners.h"

using DecodeDetail::Byte;

CheckVersionMessage CheckVersionHandler::Decode(Kesto::RawBytes& in) { return {Byte<VersionVerdict>(in)}; }
void CheckVersionHandler::OnMessage(Kesto::RawBytes& in) { Listeners::Auth().OnCheckVersion(Decode(in)); }

SignInMessage SignInHandler::Decode(Kesto::RawBytes& in) {
    SignInMessage m;
    m.Result = Byte<SignInResult>(in);
    m.Type = Byte<LoginType>(in);
    m.UserId = in.GetInt();
    m.ResumeCode = in.GetInt();
    m.UserName = in.GetString();
    m.Heart = in.GetInt();
    m.Elo = in.GetInt();
    m.EloDark = in.GetInt();
    m.FriendVersion = in.GetInt();
    m.Follower = in.GetInt();
    m.Avatar = in.GetLong();
    m.HasGift = in.GetByte() == 1;
    return m;
}
void SignInHandler::OnMessage(Kesto::RawBytes& in) { Listeners::Auth().OnSignIn(Decode(in)); }

void SignOutHandler::OnMessage(Kesto::RawBytes&) { Listeners::Auth().OnSignOut(); }

CreateAccountMessage CreateAccountHandler::Decode(Kesto::RawBytes& in) {
    CreateAccountMessage m;
    m.Code = Byte<CreateAccountResult>(in);
    m.UserId = in.GetInt();
    m.ResumeCode = in.GetInt();
    m.UserName = in.GetString();
    m.Heart = in.GetInt();
    m.Elo = in.GetInt();
    m.EloDark = in.GetInt();
    m.FriendVersion = in.GetInt();
    return m;
}
void CreateAccountHandler::OnMessage(Kesto::RawBytes& in) { Listeners::Auth().OnCreateAccount(Decode(in)); }

UpdateInfoMessage UpdateInfoHandler::Decode(Kesto::RawBytes& in) { return {Byte<UpdateInfoResult>(in)}; }
void UpdateInfoHandler::OnMessage(Kesto::RawBytes& in) { Listeners::Auth().OnUpdateInfo(Decode(in)); }

ChangePasswordMessage ChangePasswordHandler::Decode(Kesto::RawBytes& in) { return {Byte<ChangePasswordResult>(in)}; }
void ChangePasswordHandler::OnMessage(Kesto::RawBytes& in) { Listeners::Auth().OnChangePassword(Decode(in)); }
