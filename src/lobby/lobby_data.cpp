/*
 * Keeps one shared list of online ids and tells registered screens about it. A load first makes
 * its cache key the current one, then either fills the list from the cache and notifies at once,
 * or sends the question and leaves the rest to OnCheckOnline. That answer is merged into the list
 * and saved under the current key.
 */
#include "lobby/lobby_data.h"

#include <algorithm>

#include "api/cache_utils.h"
#include "api/json_utils.h"
#include "protocol/c.h"
#include "protocol/handlers/lobby_listener.h"
#include "protocol/lobby_sender.h"

void LobbyData::AddListener(IOnlineStatusChanged* listener) {
    // Held unowned and without a check for duplicates: a listener added twice is called twice, and
    // must be removed as often before it is destroyed.
    if (listener) sState._listener.push_back(listener);
}

void LobbyData::RemoveListener(IOnlineStatusChanged* listener) {
    auto& list = sState._listener;
    auto it = std::find(list.begin(), list.end(), listener);
    if (it != list.end()) list.erase(it);
}

bool LobbyData::HasListener(const IOnlineStatusChanged* listener) {
    const auto& list = sState._listener;
    return std::find(list.begin(), list.end(), listener) != list.end();
}

std::string LobbyData::RankingKey(const std::string& boardName, bool isTovik) {
    return boardName + "OnlineStatus_" + (isTovik ? "1" : "0");
}

std::string LobbyData::FriendKey(const std::string& followType, int32_t page) {
    return followType + "OnlineStatus_page_" + std::to_string(page);
}

void LobbyData::LoadRankingOnlineStatus(const std::string& boardName, bool isTovik, const std::vector<int32_t>& ids) {
    LoadOnlineStatus(RankingKey(boardName, isTovik), ids);
}

void LobbyData::LoadFriendOnlineStatus(const std::string& followType, int32_t page, const std::vector<int32_t>& ids) {
    LoadOnlineStatus(FriendKey(followType, page), ids);
}

void LobbyData::LoadOnlineStatus(const std::string& key, const std::vector<int32_t>& ids) {
    currentKey = key;
    std::optional<std::string> cached = Kesto::CacheUtils::GetText(key);
    // A stored "[]" is a hit that means nobody is online. The ids are used only on a miss.
    if (!cached || cached->empty()) {
        // OnlineData stays as it is until the answer comes.
        LobbySender::SendCheckOnline(ids);
        return;
    }
    OnlineData.clear();
    const JsonUtils::Json cachedIds = JsonUtils::Parse(*cached);
    for (const auto& id : JsonUtils::GetArray(cachedIds)) OnlineData.push_back(JsonUtils::AsInt(id));
    // False, so that reading the cache does not prolong the entry.
    NotifyOnlineStatus(false);
}

void LobbyData::NotifyOnlineStatus(bool saveCache) {
    if (saveCache) {
        JsonUtils::Json ids = JsonUtils::Json::array();
        for (int32_t id : OnlineData) ids.push_back(id);
        Kesto::CacheUtils::PutText(currentKey, JsonUtils::Write(ids), C::RankingOnlineStatusCacheTime);
    }
    // A copy: a listener may leave the list while it is told.
    const std::vector<IOnlineStatusChanged*> listeners = sState._listener;
    // Each is looked up again before its call, so one removed by an earlier listener is skipped;
    // one added meanwhile waits for the next round.
    for (IOnlineStatusChanged* l : listeners)
        if (HasListener(l)) l->OnOnlineStatusChanged();
}

void LobbyData::OnCheckOnline(const CheckOnlineMessage& message) {
    for (const CheckOnlineMessage::Entry& e : message.Entries) {
        // Searched afresh for each entry, as the list changes in the loop. {5, 7} with 7 offline
        // and 9 online becomes {5, 9}.
        auto it = std::find(OnlineData.begin(), OnlineData.end(), e.UserId);
        if (e.Status == OnlineStatus::Online) {
            if (it == OnlineData.end()) OnlineData.push_back(e.UserId);
        } else if (it != OnlineData.end()) {
            OnlineData.erase(it);
        }
    }
    NotifyOnlineStatus(true);
}

bool LobbyData::IsOnline(int32_t userId) {
    return std::find(OnlineData.begin(), OnlineData.end(), userId) != OnlineData.end();
}

// Assigns into the same object, so the OnlineData and currentKey references stay valid. Listeners
// are dropped too.
void LobbyData::Reset() { sState = LobbyState{}; }
