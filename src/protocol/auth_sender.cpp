/*
 * Builds the client's sign-in and account messages and passes each one to Send. All of them are
 * written into one static buffer: Begin starts the frame there, the method appends its fields, and
 * Send takes the finished frame. Because the buffer is shared, one message has to be complete and
 * sent before the next is begun. The order of the Put calls is the wire layout, so it can only
 * change together with the reader at the other end.
 */
#include "protocol/auth_sender.h"

#include "core/setting_data.h"

#include "protocol/c.h"
#include "protocol/reply_codes.h"
#include "protocol/sender_detail.h"

using namespace SenderDetail;

Kesto::RawBytes& AuthSender::Data() {
    // Created on the first call and reused for every later message, so a reference kept from one
    // message shows the contents of the next.
    static Kesto::RawBytes data = Kesto::RawBytes::Create(SenderCapacity);
    return data;
}

Kesto::RawBytes& AuthSender::Begin(uint8_t flag, bool encrypt) {
    Kesto::BeginFrame(Data(), C::CategoryAuth, flag, encrypt);
    return Data();
}

// Writes the head that the four sign-ins have in common: method, OS type, client version, resume
// code. The caller then appends its own strings.
void AuthSender::BeginSignIn(LoginType method, int32_t resumeCode) {
    Kesto::RawBytes& b = Begin(C::FlagAuthSignIn, true);
    b.PutByte(CodeByte(method));
    b.PutByte(Kesto::Websocket::GetOSType());
    b.PutInt(ClientVersion());
    b.PutInt(resumeCode);
}

void AuthSender::SendSignIn(const std::string& deviceId, const std::string& name, const std::string& locale) {
    BeginSignIn(LoginType::Guest, ResumeCode());
    // Data() returns the frame BeginSignIn has just started; calling Begin here instead would
    // start another one.
    Kesto::RawBytes& b = Data();
    b.PutString(deviceId);
    b.PutString(name);
    b.PutString(locale);
    Send(b);
}

void AuthSender::SendSignInWithAccount(const std::string& acc, const std::string& pass, const std::string& locale) {
    // The saved account's own code, kept across runs: this device has signed in to it before.
    const bool saved = acc == SettingData::SavedAccount && SettingData::SavedResumeCode != 0;
    // A saved code of 0 counts as none. With account "ann" saved under code 42, signing in as
    // "ann" sends 42, while any other name sends ResumeCode().
    BeginSignIn(LoginType::Account, saved ? SettingData::SavedResumeCode : ResumeCode());
    Kesto::RawBytes& b = Data();
    b.PutString(acc);
    b.PutString(pass);
    b.PutString(locale);
    Send(b);
}

void AuthSender::SendSignInFB(const std::string& deviceId, const std::string& fbId, const std::string& fbName,
                              const std::string& locale) {
    BeginSignIn(LoginType::Facebook, ResumeCode());
    Kesto::RawBytes& b = Data();
    b.PutString(deviceId);
    b.PutString(fbId);
    b.PutString(fbName);
    b.PutString(locale);
    Send(b);
}

void AuthSender::SendSignInApple(const std::string& deviceId, const std::string& userId, const std::string& displayName,
                                 const std::string& email, const std::string& locale) {
    BeginSignIn(LoginType::Apple, ResumeCode());
    Kesto::RawBytes& b = Data();
    b.PutString(deviceId);
    b.PutString(userId);
    b.PutString(displayName);
    b.PutString(email);
    b.PutString(locale);
    Send(b);
}

// Carries no fields, so the frame is sent just as Begin leaves it.
void AuthSender::SendSignOut() { Send(Begin(C::FlagAuthSignOut, false)); }

void AuthSender::SendCreateAccount(const std::string& deviceId, const std::string& Account, const std::string& Password,
                                   const std::string& locale) {
    // Starts with Begin, not BeginSignIn: this layout has no method byte and no resume code.
    Kesto::RawBytes& b = Begin(C::FlagAuthCreateAccount, true);
    b.PutByte(Kesto::Websocket::GetOSType());
    b.PutInt(ClientVersion());
    b.PutString(deviceId);
    b.PutString(Account);
    b.PutString(Password);
    b.PutString(locale);
    Send(b);
}

void AuthSender::SendUpdateInfo(const std::string& userName, const std::string& birthday, const std::string& email,
                                uint8_t gender) {
    Kesto::RawBytes& b = Begin(C::FlagAuthUpdateInfo, true);
    b.PutString(userName);
    b.PutString(birthday);
    b.PutString(email);
    b.PutByte(gender);
    Send(b);
}

void AuthSender::SendChangePassword(const std::string& oldPass, const std::string& newPass) {
    Kesto::RawBytes& b = Begin(C::FlagAuthChangePass, true);
    // Both fields are plain strings, so only their order tells the old password from the new one.
    b.PutString(oldPass);
    b.PutString(newPass);
    Send(b);
}
