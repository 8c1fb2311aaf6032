/*
 * Makes a key wait longer after each failed password: Charge adds a strike and sets the end of the
 * wait, Allows compares it with the clock, Refund takes a strike back, and a key quiet for mForget
 * counts as new.
 */
#include "server/core/password_ration.h"

#include <algorithm>
#include <cmath>

// With mFree 3 and mDelay 2, failures 3, 4 and 5 wait 2, 4 and 8, up to mMaxDelay.
double PasswordRation::WaitAfter(int32_t failures) const {
    if (failures < mFree) return 0;
    return std::min(mMaxDelay, mDelay * std::exp2(std::min(failures - mFree, 30)));
}

bool PasswordRation::Allows(const std::string& key, double now) const {
    auto it = mKeys.find(key);
    if (it == mKeys.end() || now - it->second.Last >= mForget) return true;
    return now >= it->second.Until;
}

void PasswordRation::Charge(const std::string& key, double now) {
    Strikes& s = mKeys[key];
    if (now - s.Last >= mForget) s = Strikes{};
    ++s.Failures;
    s.Last = now;
    s.Until = now + WaitAfter(s.Failures);
}

void PasswordRation::Refund(const std::string& key) {
    auto it = mKeys.find(key);
    if (it == mKeys.end()) return;
    Strikes& s = it->second;
    if (--s.Failures <= 0) return (void)mKeys.erase(it);
    // Counted from the last charge, so a refund shortens the wait already running.
    s.Until = s.Last + WaitAfter(s.Failures);
}

void PasswordRation::Forget(const std::string& key) { mKeys.erase(key); }

void PasswordRation::Prune(double now) {
    std::erase_if(mKeys, [&](const auto& kv) { return now - kv.second.Last >= mForget; });
}
