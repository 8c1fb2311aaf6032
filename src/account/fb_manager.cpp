/*
 * Wraps an optional identity provider for signing in and out and reading the user's fields.
 * Without one, Login and GetMeInfo answer their callbacks at once with an empty result. A
 * successful login also stores the user id in the text cache, which is where GetUserId reads it.
 */
#include "account/fb_manager.h"

#include "api/cache_utils.h"
#include "platform/engine/engine.h"

// A missing provider counts as ready, so that nobody waits for one that will not come.
bool FBManager::IsInited() const { return !Provider || Provider->Ready(); }

bool FBManager::IsLoggedIn() const { return Provider && Provider->LoggedIn(); }

void FBManager::Login(std::function<void(const std::string&)> callback) {
    _callback = std::move(callback);
    if (!Provider) {
        auto answer = std::move(_callback);
        _callback = nullptr;
        if (answer) answer(std::string());
        return;
    }
    Provider->LogIn(perms, WhileAlive(this, [](FBManager& self, const std::string& userId) {
        if (!userId.empty()) Kesto::CacheUtils::PutText(UserIdCacheKey, userId, -1);
        // Taken out and cleared before the call, so that a callback which starts another login
        // does not have its new callback wiped afterwards.
        auto answer = std::move(self._callback);
        self._callback = nullptr;
        if (answer) answer(userId);
    }));
}

void FBManager::GetMeInfo(std::function<void(const std::optional<std::map<std::string, std::string>>&)> callback) {
    if (!Provider || !Provider->LoggedIn()) {
        if (callback) callback(std::nullopt);
        return;
    }
    Provider->GetMe(WhileAlive(this, [callback = std::move(callback)](
                                         FBManager&, const std::optional<std::map<std::string, std::string>>& fields) {
        if (callback) callback(fields);
    }));
}

std::string FBManager::GetUserId() const { return Kesto::CacheUtils::GetText(UserIdCacheKey).value_or(""); }

void FBManager::LogOut() {
    if (Provider) Provider->LogOut();
}

void FBManager::OnHideGame(bool isGameShown) {
    // A scale of 0 halts game time while the game is hidden; showing it again sets 1, whatever the
    // scale was before.
    if (Engine* engine = GetEngine()) engine->SetTimeScale(isGameShown ? 1 : 0);
}
