#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct CheckOnlineMessage;

// A list screen that shows online marks and redraws them when the known status changes.
class IOnlineStatusChanged {
public:
    virtual ~IOnlineStatusChanged() = default;
    virtual void OnOnlineStatusChanged() = 0;
};

// Everything LobbyData holds, in one object so that a test fixture can start afresh.
struct LobbyState {
    std::vector<int32_t> OnlineData;
    std::string currentKey;
    std::vector<IOnlineStatusChanged*> _listener;
};

// The players known to be online, fed by the server's answers to the online question and kept in
// the text cache for a minute per list page, and the list screens told when it changes. A static
// model; its state lives in one object that Reset puts back as at start-up. Main thread only.
class LobbyData {
    static inline LobbyState sState;

public:
    // Ids believed online, in the order first seen.
    static inline std::vector<int32_t>& OnlineData = sState.OnlineData;
    // The cache key of the page whose status was asked for last.
    static inline std::string& currentKey = sState.currentKey;

    static void AddListener(IOnlineStatusChanged* listener);
    // Removes the first occurrence.
    static void RemoveListener(IOnlineStatusChanged* listener);
    static bool HasListener(const IOnlineStatusChanged* listener);

    // Status of one ranking page ("trendingOnlineStatus_0") and of one followed-players page
    // ("0OnlineStatus_page_1"): from the cache when it is at most a minute old, otherwise asked of
    // the server (at most the first 100 ids).
    static void LoadRankingOnlineStatus(const std::string& boardName, bool isTovik, const std::vector<int32_t>& ids);
    static void LoadFriendOnlineStatus(const std::string& followType, int32_t page, const std::vector<int32_t>& ids);
    // Optionally keeps OnlineData for a minute under currentKey, then tells every listener.
    static void NotifyOnlineStatus(bool saveCache);
    // The server's answer: status 1 adds an id, any other removes it, ids not named keep their
    // state; then the listeners hear of it and the answer is cached under the page drawn last.
    static void OnCheckOnline(const CheckOnlineMessage& message);
    static bool IsOnline(int32_t userId);

    static std::string RankingKey(const std::string& boardName, bool isTovik);
    static std::string FriendKey(const std::string& followType, int32_t page);

    // Forgets everything (tests).
    static void Reset();

private:
    static void LoadOnlineStatus(const std::string& key, const std::vector<int32_t>& ids);
};
