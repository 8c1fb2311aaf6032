/*
 * Turns the game's requests into text queries and answers them from the text cache or the server.
 * Most calls go through Send, which looks in the cache unless told not to, asks the transport,
 * stores the reply and passes it on. The query string is also the cache key, so whatever changes
 * the answer has to be part of it. Country flags and avatar pictures take another path, through
 * the HTTP texture loader, and yield a null picture on failure.
 */
#include "api/api.h"

#include <cctype>
#include <exception>
#include <filesystem>

#include "api/cache_utils.h"
#include "net/websocket.h"
#include "platform/http/http.h"
#include "platform/services.h"
#include "protocol/c.h"
#include "rules/user_data.h"

namespace {

constexpr int32_t kPlayerInfoCacheTime = 60;

// A function-local static is built on first use, so a transport can be installed even during
// static initialisation.
API::QueryTransport& Transport() {
    static API::QueryTransport transport;
    return transport;
}

void Show() {
    if (API::ShowLoading) API::ShowLoading();
}

void Hide() {
    if (API::HideLoading) API::HideLoading();
}

// With nobody signed in this is 0, and the own-profile key becomes "PlayerInfo?id=0".
int32_t MyId() { return UserData::Me ? UserData::Me->Id : 0; }

// Percent-encodes what a file URL's path may not hold as it is.
std::string FileUrl(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    // Unsigned bytes keep isalnum within its valid range and the shift below between 0 and 15. A
    // space, 0x20, becomes "%20".
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url.push_back(static_cast<char>(c));
        } else {
            url.push_back('%');
            url.push_back(hex[c >> 4]);
            url.push_back(hex[c & 0xF]);
        }
    }
    return url;
}

// An explicit FlagFolder wins, then an existing flags folder in the assets, then the build's own
// folder if one was compiled in. The error_code overload makes a missing folder read as false
// instead of throwing.
std::string FlagFolderPath() {
    if (!API::FlagFolder.empty()) return API::FlagFolder;
    std::string assets = Platform::Assets().Root();
    std::error_code ec;
    if (!assets.empty() && std::filesystem::is_directory(assets + "/flags", ec)) return assets + "/flags";
#ifdef PAVORO_BUILD_FLAG_DIR
    return PAVORO_BUILD_FLAG_DIR;
#else
    return assets + "/flags";
#endif
}

}  // namespace

void API::SetQueryTransport(QueryTransport transport) { Transport() = std::move(transport); }

// A cached answer reaches the callback before Send returns, with no loading indicator. forceLoad
// skips only the cache lookup: the reply is still stored when cacheTime is not 0.
void API::Send(const std::string& apiName, Callback callback, bool forceLoad, int32_t cacheTime, bool isSilent) {
    if (!forceLoad) {
        // Empty text counts as not cached, so a lost reply stored as "" is asked for again.
        // RemoveMyInfoCache relies on this too.
        std::optional<std::string> cached = Kesto::CacheUtils::GetText(apiName);
        if (cached && !cached->empty()) {
            if (callback) callback(*cached);
            return;
        }
    }
    if (!isSilent) Show();
    // Everything is captured by value, because the reply may arrive after Send has returned.
    auto onReply = [apiName, callback = std::move(callback), cacheTime, isSilent](const std::string& reply) {
        if (!isSilent) Hide();
        // Stored before the callback runs, so the callback already finds the new text in the
        // cache. Negative times are stored as well; only 0 skips this.
        if (cacheTime != 0) Kesto::CacheUtils::PutText(apiName, reply, cacheTime);
        if (callback) callback(reply);
    };
    // An installed transport takes precedence over the websocket.
    if (Transport()) {
        Transport()(apiName, std::move(onReply));
    } else if (Kesto::Websocket::instance) {
        Kesto::Websocket::instance->Send(apiName, std::move(onReply));
    } else {
        // No endpoint to ask: answered as a lost reply.
        onReply(std::string());
    }
}

// Kept under LocaleCacheKey instead of the query string. Send is therefore told to skip its own
// cache both ways, and only a non-empty code is stored here.
void API::GetCountryCode(Callback callback) {
    std::optional<std::string> cached = Kesto::CacheUtils::GetText(Kesto::CacheUtils::LocaleCacheKey);
    if (cached && !cached->empty()) {
        if (callback) callback(*cached);
        return;
    }
    Send(
        "getLocationCode",
        [callback = std::move(callback)](const std::string& code) {
            if (!code.empty()) Kesto::CacheUtils::PutText(Kesto::CacheUtils::LocaleCacheKey, code, C::AvatarCache);
            if (callback) callback(code);
        },
        true, 0);
}

void API::GetPlayerInfo(int32_t userId, Callback callback) {
    // The key is the same as for any other player, but the own profile is stored with -1 instead
    // of the 60 used below.
    if (UserData::Me && userId == UserData::Me->Id) {
        GetMyFullInfo(std::move(callback));
        return;
    }
    Send("PlayerInfo?id=" + std::to_string(userId), std::move(callback), false, kPlayerInfoCacheTime);
}

void API::GetMyFullInfo(Callback callback) { Send(MyInfoKey(), std::move(callback), false, -1); }

void API::GetRanking(const std::string& boardName, bool isTovik, Callback callback) {
    Send("Ranking?board=" + boardName + "&type=" + (isTovik ? "1" : "0"), std::move(callback), false,
         C::RankingCacheTime);
}

// Requests that change something on the server are forced and uncached, so a repeated call is sent
// again and not answered from an old reply.
void API::AddFriend(int32_t userId, Callback callback) {
    Send("AddFriend?userId=" + std::to_string(userId), std::move(callback), true, 0);
}

void API::RemoveFriends(int32_t userId, Callback callback) {
    Send("RemoveFriend?userId=" + std::to_string(userId), std::move(callback), true, 0);
}

void API::GetFriends(int32_t currentVersion, Callback callback) {
    Send("GetFriends?currentVersion=" + std::to_string(currentVersion), std::move(callback), true, 0);
}

void API::GetMatchHistory(int32_t userId, Callback callback) {
    Send("GetMatchHistory?userId=" + std::to_string(userId), std::move(callback), false, C::MatchHistoryCacheTime);
}

void API::FindFriend(const std::string& username, Callback callback) {
    Send("FindFriend?username=" + username, std::move(callback), true, 0);
}

void API::GetOnPlayingMatch(int32_t gameType, Callback callback) {
    Send("GetOnPlayingMatch?type=" + std::to_string(gameType), std::move(callback), true, 0);
}

void API::GetRecentMatch(Callback callback) {
    Send("GetRecentMatch", std::move(callback), false, C::RecentMatchCacheTime);
}

void API::GetBestMatch(uint8_t gameType, Callback callback) {
    Send("GetBestMatch?type=" + std::to_string(static_cast<int>(gameType)), std::move(callback), false,
         C::BestMatchCacheTime);
}

void API::GetMatchData(int32_t matchId, Callback callback) {
    Send("GetMatchData?matchId=" + std::to_string(matchId), std::move(callback), true, 0);
}

// The final argument keeps the loading indicator out of this request.
void API::GetMatchReview(int32_t matchId, Callback callback) {
    Send("GetMatchReview?matchId=" + std::to_string(matchId), std::move(callback), true, 0, true);
}

void API::SelectAvatar(int64_t avatar, Callback callback) {
    Send("SelectAvatar?avatar=" + std::to_string(avatar), std::move(callback), true, 0);
}

void API::RequestGift(Callback callback) { Send("RequestGift", std::move(callback), true, 0); }

void API::RewardedAd(Callback callback) { Send("RewardedAd", std::move(callback), true, 0); }

// Built anew on each call, so it follows the signed-in player. It must keep the format
// GetPlayerInfo uses, or the same profile would be cached under two keys.
std::string API::MyInfoKey() { return "PlayerInfo?id=" + std::to_string(MyId()); }

std::optional<std::string> API::GetMyFullInfoFromCache() {
    std::optional<std::string> text = Kesto::CacheUtils::GetText(MyInfoKey());
    if (!text || text->empty()) return std::nullopt;
    return text;
}

// Uses the same key and time as GetMyFullInfo, whose next call then returns this data without
// asking the server.
void API::UpdateMyFullInfo(const std::string& data) { Kesto::CacheUtils::PutText(MyInfoKey(), data, -1); }

// Overwrites the entry with empty text, which readers here treat as missing, so the next
// GetMyFullInfo goes to the server.
void API::RemoveMyInfoCache() { Kesto::CacheUtils::PutText(MyInfoKey(), std::string(), 0); }

// Gives an empty path for a rejected code, which LoadCountryFlag answers with a null picture. "US"
// becomes "us.png" in the flag folder, while a code holding a dot or slash is rejected whole, not
// trimmed.
std::string API::CountryFlagPath(const std::string& countryCode) {
    // The code comes from other players' records: only a plain code may name a file.
    if (countryCode.empty() || countryCode.size() > 16) return {};
    std::string name;
    for (unsigned char c : countryCode) {
        if (!std::isalnum(c) && c != '_' && c != '-') return {};
        name.push_back(static_cast<char>(std::tolower(c)));
    }
    return FlagFolderPath() + "/" + name + ".png";
}

void API::LoadCountryFlag(const std::string& countryCode, PictureCallback callback) {
    try {
        std::string path = CountryFlagPath(countryCode);
        if (path.empty() || !Kesto::Http::instance) {
            if (callback) callback(nullptr);
            return;
        }
        Kesto::Http::instance->LoadTexture(FileUrl(path), std::move(callback));
    } catch (const std::exception&) {
        if (callback) callback(nullptr);
    }
}

void API::LoadAvatarFB(int64_t fbUserId, PictureCallback callback) {
    std::string key = "avatarFB_" + std::to_string(fbUserId);
    if (std::optional<std::vector<uint8_t>> stored = Kesto::CacheUtils::GetData(key, false)) {
        // A stored picture that no longer decodes is fetched again.
        if (Kesto::PictureRef picture = Kesto::DecodePicture(*stored)) {
            if (callback) callback(std::move(picture));
            return;
        }
    }
    if (!Kesto::Http::instance) {
        if (callback) callback(nullptr);
        return;
    }
    std::string url = "https://" + GraphHost + "/" + std::to_string(fbUserId) + "/picture?type=large";
    Kesto::Http::instance->LoadTexture(url, [key, callback = std::move(callback)](Kesto::PictureRef picture) {
        // A failed download is not stored, so a later call tries again. A picture that cannot be
        // encoded is still handed to the callback, just not cached.
        if (picture) {
            std::vector<uint8_t> jpeg = Kesto::EncodeJpeg(*picture, 75);
            if (!jpeg.empty()) Kesto::CacheUtils::PutData(key, jpeg, C::AvatarCache);
        }
        if (callback) callback(std::move(picture));
    });
}
