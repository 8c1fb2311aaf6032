/*
 * Holds the sessions, waiting tables and recent resume codes of a node in ordinary maps. A waiting
 * table is stored twice: mWaiting orders the entries by variant and wait time for TakeWaiting,
 * while mWaitingOf finds a table's entry by id for removal. The two must change together, which
 * SetWaiting and ClearWaiting do.
 */
#include "server/presence/local_presence.h"

#include <algorithm>

LocalPresence::LocalPresence(const ServerSettings& s)
    : mAccountTries(s.AccountFreeFailures, s.FailDelaySeconds, s.AccountMaxDelaySeconds, s.FailForgetSeconds),
      mAddressTries(s.AddressFreeFailures, s.FailDelaySeconds, s.FailMaxDelaySeconds, s.FailForgetSeconds),
      mDeviceTries(s.AccountFreeFailures, s.FailDelaySeconds, s.AccountMaxDelaySeconds, s.FailForgetSeconds) {}

void LocalPresence::IssuedResumeCode(int32_t playerId, int32_t code) {
    std::deque<int32_t>& codes = mKnownCodes[playerId];
    codes.push_front(code);
    if (codes.size() > KnownCodesKept) codes.pop_back();
}

bool LocalPresence::KnowsResumeCode(int32_t playerId, int32_t code) const {
    // A session's ResumeCode starts at 0, so 0 never counts as a known code.
    if (code == 0) return false;
    auto it = mKnownCodes.find(playerId);
    return it != mKnownCodes.end() && std::find(it->second.begin(), it->second.end(), code) != it->second.end();
}

PlayerSession* LocalPresence::Find(int32_t playerId) {
    auto it = mSessions.find(playerId);
    return it == mSessions.end() ? nullptr : &it->second;
}

void LocalPresence::ForEach(const std::function<void(int32_t, PlayerSession&)>& fn) {
    for (auto& [id, s] : mSessions) fn(id, s);
}

void LocalPresence::SetTable(int32_t playerId, int64_t tableId) {
    if (PlayerSession* s = Find(playerId)) s->TableId = tableId;
}

bool LocalPresence::IsOnline(int32_t playerId) const {
    auto it = mSessions.find(playerId);
    return it != mSessions.end() && it->second.ConnId != 0;
}

void LocalPresence::SetWaiting(int64_t tableId, bool covered, double since) {
    auto key = std::make_tuple(covered, since, tableId);
    auto it = mWaitingOf.find(tableId);
    if (it != mWaitingOf.end()) {
        // An unchanged entry stays; a changed one leaves the set first, or the table would be
        // listed twice.
        if (it->second == key) return;
        mWaiting.erase(it->second);
    }
    mWaiting.insert(key);
    mWaitingOf[tableId] = key;
}

void LocalPresence::ClearWaiting(int64_t tableId) {
    auto it = mWaitingOf.find(tableId);
    if (it == mWaitingOf.end()) return;
    mWaiting.erase(it->second);
    mWaitingOf.erase(it);
}

int64_t LocalPresence::TakeWaiting(bool covered, int64_t avoid) {
    // The bound sorts before the variant's entries. With (false, 5, table 8) and (false, 9, table
    // 3), avoiding 8 yields 3.
    for (auto it = mWaiting.lower_bound(std::make_tuple(covered, -1e300, int64_t{0}));
         it != mWaiting.end() && std::get<0>(*it) == covered; ++it) {
        const int64_t id = std::get<2>(*it);
        if (id == avoid) continue;
        // This erases the entry `it` points at, so the loop must not go on.
        ClearWaiting(id);
        return id;
    }
    return 0;
}
