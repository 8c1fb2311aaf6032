#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/node.h"
#include "platform/identity_provider.h"

// The bridge to the Facebook SDK. With no provider (as on the desktop) it is ready at once,
// nobody is signed in, and a sign-in answers with the empty text.
class FBManager : public Node {
public:
    static inline FBManager* instance = nullptr;
    static constexpr const char* UserIdCacheKey = "FBUserId";

    // The read permissions asked for at sign-in.
    std::vector<std::string> perms{"public_profile"};
    // The platform's SDK; nullptr where none is present.
    IFacebookProvider* Provider = nullptr;

    FBManager() = default;
    FBManager(const FBManager&) = delete;

    bool IsInited() const;
    bool IsLoggedIn() const;
    // `callback(userId)`: the provider's numeric user id as text, empty on failure or cancellation.
    void Login(std::function<void(const std::string&)> callback);
    // `callback(fields)`: the signed-in user's profile, "name" its display name; none on failure.
    void GetMeInfo(std::function<void(const std::optional<std::map<std::string, std::string>>&)> callback);
    // The provider user id of the last sign-in, from the text cache ("" when none).
    std::string GetUserId() const;
    void LogOut();
    // The provider's screens cover the game: game time stands still while it is hidden.
    void OnHideGame(bool isGameShown);

protected:
    void OnCreated() override { instance = this; }
    void OnDestroyed() override {
        if (instance == this) instance = nullptr;
    }

private:
    std::function<void(const std::string&)> _callback;
};
