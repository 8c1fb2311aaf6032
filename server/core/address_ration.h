#pragma once
#include <cstddef>
#include <string>
#include <unordered_map>

// Events per peer address (new connections, sign-ins): a bucket of `burst` that refills at
// `perSecond`. An address whose bucket would be full again is forgotten by Prune, so the table
// holds only the addresses heard from lately. A burst of 0 or less lets everything through.
class AddressRation {
public:
    AddressRation(double burst, double perSecond) : mBurst(burst), mPerSecond(perSecond) {}

    // One event from `address` now: false (and nothing taken) when its bucket is spent.
    bool Take(const std::string& address, double now);
    void Prune(double now);
    size_t Size() const { return mKeys.size(); }

    // What an address is counted under: IPv4 as it is, IPv6 by its /64 (what one subscriber gets),
    // so that rotating through one's own addresses buys nothing.
    static std::string KeyOf(const std::string& address);

private:
    struct Bucket {
        double Tokens = 0;
        double At = 0;
    };
    const double mBurst;
    const double mPerSecond;
    std::unordered_map<std::string, Bucket> mKeys;
};
