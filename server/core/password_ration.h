#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

// Password tries rationed per key (an account name, a peer address): a few failures are free,
// then each further one doubles the wait before the next try. A try is counted as failed when
// it starts (so tries running at once are rationed too) and refunded if it succeeds.
class PasswordRation {
public:
    PasswordRation(int32_t freeFailures, double delaySeconds, double maxDelaySeconds, double forgetSeconds)
        : mFree(freeFailures), mDelay(delaySeconds), mMaxDelay(maxDelaySeconds), mForget(forgetSeconds) {}

    // Whether a try for `key` may start now.
    bool Allows(const std::string& key, double now) const;
    // A try starts: counted as a failure until Refund.
    void Charge(const std::string& key, double now);
    // The try succeeded (or never ran): its failure is taken back.
    void Refund(const std::string& key);
    // Every failure of `key` forgotten (the account's owner has signed in).
    void Forget(const std::string& key);
    // Drops keys whose failures are old enough to be forgotten.
    void Prune(double now);
    size_t Size() const { return mKeys.size(); }

private:
    struct Strikes {
        int32_t Failures = 0;
        double Last = 0;
        double Until = 0;
    };
    double WaitAfter(int32_t failures) const;

    const int32_t mFree;
    const double mDelay;
    const double mMaxDelay;
    const double mForget;
    std::unordered_map<std::string, Strikes> mKeys;
};
