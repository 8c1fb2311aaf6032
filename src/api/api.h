#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/http/picture.h"

// The text queries of the game server, each answered by one text frame, with the replies kept
// in the text cache for their lifetime in minutes (-1 no expiry, 0 not stored), and the two
// picture loaders. Main thread only; a cache hit calls back before the call returns.
class API {
public:
    using Callback = std::function<void(const std::string&)>;
    using PictureCallback = std::function<void(Kesto::PictureRef)>;
    // Hands a query to whoever sends it; the answer must come exactly once ("" when lost).
    using QueryTransport = std::function<void(const std::string& query, Callback answer)>;

    // The loading overlay, wired by the application (nothing happens while unset).
    static inline std::function<void()> ShowLoading;
    static inline std::function<void()> HideLoading;

    // Where queries go; unset, they join the text queue of the game's endpoint.
    static void SetQueryTransport(QueryTransport transport);

    // The identity provider's graph host, reached over https.
    static constexpr const char* DefaultGraphHost = "graph.facebook.com";
    static inline std::string GraphHost = DefaultGraphHost;
    // The folder of the flag pictures ("<code>.png"); unset, the assets' flags/ folder, then the
    // one the build filled.
    static inline std::string FlagFolder;

    static void Send(const std::string& apiName, Callback callback, bool forceLoad = false, int32_t cacheTime = 0,
                     bool isSilent = false);

    static void GetCountryCode(Callback callback);
    static void GetPlayerInfo(int32_t userId, Callback callback);
    static void GetMyFullInfo(Callback callback);
    static void GetRanking(const std::string& boardName, bool isTovik, Callback callback);
    static void AddFriend(int32_t userId, Callback callback);
    static void RemoveFriends(int32_t userId, Callback callback);
    static void GetFriends(int32_t currentVersion, Callback callback);
    static void GetMatchHistory(int32_t userId, Callback callback);
    static void FindFriend(const std::string& username, Callback callback);
    static void GetOnPlayingMatch(int32_t gameType, Callback callback);
    static void GetRecentMatch(Callback callback);
    static void GetBestMatch(uint8_t gameType, Callback callback);
    static void GetMatchData(int32_t matchId, Callback callback);
    // The bot's judgement of a match, or how far its work got: asked for again while it works, so
    // never cached and never behind the loading overlay.
    static void GetMatchReview(int32_t matchId, Callback callback);
    static void SelectAvatar(int64_t avatar, Callback callback);
    static void RequestGift(Callback callback);
    static void RewardedAd(Callback callback);

    // The signed-in player's own profile, kept under its own query string without expiry.
    static std::string MyInfoKey();
    static std::optional<std::string> GetMyFullInfoFromCache();
    static void UpdateMyFullInfo(const std::string& data);
    static void RemoveMyInfoCache();

    static void LoadCountryFlag(const std::string& countryCode, PictureCallback callback);
    static void LoadAvatarFB(int64_t fbUserId, PictureCallback callback);

    // The flag file a code names; "" when the code cannot name one.
    static std::string CountryFlagPath(const std::string& countryCode);
};
