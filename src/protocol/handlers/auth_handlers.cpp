/*
 * Turns auth reply frames into message structs and passes them to the auth listener. OnMessage
 * calls Decode, which reads the fields from the frame's cursor in wire order, and the listener is
 * called only after decoding has finished. If Decode throws, the listener therefore hears nothing.
 */
#include "protocol/handlers/auth_handlers.h"

#include "protocol/handlers/decode_detail.h"
#include "protocol/handlers/listeners.h"

using DecodeDetail::Byte;

namespace {

// Shared by the sign-in and account creation replies. Reads move the cursor, so adding, dropping
// or swapping a field here shifts everything read after it in both.
PlayerFields ReadPlayer(Kesto::RawBytes& in) {
    PlayerFields p;
    p.UserId = in.GetInt();
    p.ResumeCode = in.GetInt();
    p.UserName = in.GetString();
    p.Heart = in.GetInt();
    p.Elo = in.GetInt();
    p.EloDark = in.GetInt();
    p.FriendVersion = in.GetInt();
    return p;
}

}  // namespace

CheckVersionMessage CheckVersionHandler::Decode(Kesto::RawBytes& in) { return {Byte<VersionVerdict>(in)}; }
void CheckVersionHandler::OnMessage(Kesto::RawBytes& in) { Listeners::Auth().OnCheckVersion(Decode(in)); }

// The whole record is read whatever Result says, so a listener must check Result before relying on
// the player fields.
SignInMessage SignInHandler::Decode(Kesto::RawBytes& in) {
    SignInMessage m;
    m.Result = Byte<SignInResult>(in);
    m.Type = Byte<LoginType>(in);
    m.Player = ReadPlayer(in);
    m.Follower = in.GetInt();
    m.Avatar = in.GetLong();
    // Only 1 means a gift; 0, 2 or another value gives false.
    m.HasGift = in.GetByte() == 1;
    return m;
}
void SignInHandler::OnMessage(Kesto::RawBytes& in) { Listeners::Auth().OnSignIn(Decode(in)); }

void SignOutHandler::OnMessage(Kesto::RawBytes&) { Listeners::Auth().OnSignOut(); }

CreateAccountMessage CreateAccountHandler::Decode(Kesto::RawBytes& in) {
    CreateAccountMessage m;
    m.Code = Byte<CreateAccountResult>(in);
    m.Player = ReadPlayer(in);
    return m;
}
void CreateAccountHandler::OnMessage(Kesto::RawBytes& in) { Listeners::Auth().OnCreateAccount(Decode(in)); }

UpdateInfoMessage UpdateInfoHandler::Decode(Kesto::RawBytes& in) { return {Byte<UpdateInfoResult>(in)}; }
void UpdateInfoHandler::OnMessage(Kesto::RawBytes& in) { Listeners::Auth().OnUpdateInfo(Decode(in)); }

ChangePasswordMessage ChangePasswordHandler::Decode(Kesto::RawBytes& in) { return {Byte<ChangePasswordResult>(in)}; }
void ChangePasswordHandler::OnMessage(Kesto::RawBytes& in) { Listeners::Auth().OnChangePassword(Decode(in)); }
