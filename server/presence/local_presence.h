#pragma once
#include <deque>
#include <map>
#include <set>
#include <tuple>

#include "server/core/server_settings.h"
#include "server/presence/presence.h"

// Presence of one node serving alone: everything in its own memory, on the game thread.
class LocalPresence : public Presence {
public:
    explicit LocalPresence(const ServerSettings& s);

    PlayerSession* Find(int32_t playerId) override;
    PlayerSession& Open(int32_t playerId) override { return mSessions[playerId]; }
    void Close(int32_t playerId) override { mSessions.erase(playerId); }
    void ForEach(const std::function<void(int32_t, PlayerSession&)>& fn) override;
    void SetTable(int32_t playerId, int64_t tableId) override;
    bool IsOnline(int32_t playerId) const override;

    void SetWaiting(int64_t tableId, bool covered, double since) override;
    void ClearWaiting(int64_t tableId) override;
    int64_t TakeWaiting(bool covered, int64_t avoid) override;

    PasswordRation& AccountTries() override { return mAccountTries; }
    PasswordRation& AddressTries() override { return mAddressTries; }
    void IssuedResumeCode(int32_t playerId, int32_t code) override;
    bool KnowsResumeCode(int32_t playerId, int32_t code) const override;
    PasswordRation& DeviceTries() override { return mDeviceTries; }

private:
    std::map<int32_t, PlayerSession> mSessions;
    // (covered, since, table id), and each table's entry for removal.
    std::set<std::tuple<bool, double, int64_t>> mWaiting;
    std::map<int64_t, std::tuple<bool, double, int64_t>> mWaitingOf;
    PasswordRation mAccountTries;
    PasswordRation mAddressTries;
    PasswordRation mDeviceTries;
    // Per player, its last codes, newest first.
    std::map<int32_t, std::deque<int32_t>> mKnownCodes;
};
