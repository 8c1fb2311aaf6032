#pragma once
// The external identity providers' SDKs, as the sign-in bridges use them. A platform that has a
// provider installs it in its bridge; the desktop has neither, and tests install fakes.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What Apple's sign-in service delivers; only userId, displayName and email are read, the last
// two may be absent. An empty userId is a failure or a cancellation.
struct AppleUserRecord {
    std::string userId;
    std::optional<std::string> displayName;
    std::optional<std::string> email;
    std::string idToken;
    std::string error;
};

class IAppleSignInProvider {
public:
    virtual ~IAppleSignInProvider() = default;
    // Shows the provider's sign-in and calls `done` once with the outcome.
    virtual void SignIn(std::function<void(const AppleUserRecord&)> done) = 0;
};

class IFacebookProvider {
public:
    virtual ~IFacebookProvider() = default;
    // The SDK has finished starting.
    virtual bool Ready() const = 0;
    virtual bool LoggedIn() const = 0;
    // Calls `done` once with the numeric user id as text, empty on failure or cancellation.
    virtual void LogIn(const std::vector<std::string>& permissions, std::function<void(const std::string&)> done) = 0;
    // The signed-in user's public profile fields ("name", ...), nullopt on failure.
    virtual void GetMe(std::function<void(const std::optional<std::map<std::string, std::string>>&)> done) = 0;
    virtual void LogOut() = 0;
};
