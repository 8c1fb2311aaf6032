/*
 * Maps each peer address to a key and each key to a token bucket; refill is worked out from the
 * caller's `now` on the next Take, so no timer runs.
 */
#include "server/core/address_ration.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>

bool AddressRation::Take(const std::string& address, double now) {
    if (mBurst <= 0) return true;
    auto [it, fresh] = mKeys.try_emplace(KeyOf(address));
    Bucket& b = it->second;
    // A new key starts full. At 0.5 tokens a second, 0.2 left becomes 1.2 after 2 seconds: one
    // event passes and 0.2 remains.
    b.Tokens = fresh ? mBurst : std::min(mBurst, b.Tokens + (now - b.At) * mPerSecond);
    b.At = now;
    if (b.Tokens < 1.0) return false;
    b.Tokens -= 1.0;
    return true;
}

void AddressRation::Prune(double now) {
    std::erase_if(mKeys, [&](const auto& kv) {
        // Without a refill a spent bucket must stay, since forgetting it would grant a new burst.
        return mPerSecond > 0 && kv.second.Tokens + (now - kv.second.At) * mPerSecond >= mBurst;
    });
}

std::string AddressRation::KeyOf(const std::string& address) {
    in6_addr a6{};
    if (address.find(':') == std::string::npos || inet_pton(AF_INET6, address.c_str(), &a6) != 1) return address;
    // An IPv4 address written as IPv6 stays itself.
    static const unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (std::memcmp(a6.s6_addr, kMapped, sizeof kMapped) == 0) {
        char v4[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, a6.s6_addr + 12, v4, sizeof v4);
        return v4;
    }
    std::memset(a6.s6_addr + 8, 0, 8);
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, &a6, text, sizeof text);
    return std::string(text) + "/64";
}
