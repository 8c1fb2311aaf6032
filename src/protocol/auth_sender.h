/*
 * Declares the static calls that turn sign-in and account actions into auth-category frames. Each
 * public Send method starts a frame through Begin, directly or by way of BeginSignIn, appends its
 * arguments and sends the result. There is no instance state; the buffer behind Data() is all that
 * the calls share.
 */
#pragma once
#include <cstdint>
#include <string>

#include "net/raw_bytes.h"
#include "protocol/reply_codes.h"

// Sign-in and account messages. All but the sign-out go out encrypted.
class AuthSender {
public:
    static void SendSignIn(const std::string& deviceId, const std::string& name, const std::string& locale);
    static void SendSignInWithAccount(const std::string& acc, const std::string& pass, const std::string& locale);
    static void SendSignInFB(const std::string& deviceId, const std::string& fbId, const std::string& fbName,
                             const std::string& locale);
    static void SendSignInApple(const std::string& deviceId, const std::string& userId, const std::string& displayName,
                                const std::string& email, const std::string& locale);
    static void SendSignOut();
    static void SendCreateAccount(const std::string& deviceId, const std::string& Account, const std::string& Password,
                                  const std::string& locale);
    static void SendUpdateInfo(const std::string& userName, const std::string& birthday, const std::string& email,
                               uint8_t gender);
    static void SendChangePassword(const std::string& oldPass, const std::string& newPass);

    // The reused buffer, for tests and benchmarks that look at what was built.
    static Kesto::RawBytes& Data();

private:
    // Starts a frame in the shared buffer and returns that buffer, ready for the fields.
    static Kesto::RawBytes& Begin(uint8_t flag, bool encrypt);
    // Returns nothing; callers continue the same frame through Data().
    static void BeginSignIn(LoginType method, int32_t resumeCode);
};
