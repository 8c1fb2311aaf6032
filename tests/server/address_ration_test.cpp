// The per-address ration: a bucket per address that refills with time, IPv6 counted by its /64.
#include <gtest/gtest.h>

#include "server/core/address_ration.h"

namespace {

TEST(AddressRation, ABurstThenTheRateAndEachAddressOnItsOwn) {
    AddressRation r(3, 0.5);  // three at once, then one every two seconds
    double now = 100;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(r.Take("10.0.0.1", now));
    EXPECT_FALSE(r.Take("10.0.0.1", now));
    EXPECT_TRUE(r.Take("10.0.0.2", now));  // another address has its own
    now += 1.9;
    EXPECT_FALSE(r.Take("10.0.0.1", now));  // a refusal takes nothing and gives nothing back
    now += 0.1;
    EXPECT_TRUE(r.Take("10.0.0.1", now));
    EXPECT_FALSE(r.Take("10.0.0.1", now));
    // Quiet long enough to be full again: forgotten, and full when it comes back.
    EXPECT_EQ(r.Size(), 2u);
    r.Prune(now + 5);
    EXPECT_EQ(r.Size(), 1u);  // 10.0.0.1 still refilling
    r.Prune(now + 6);
    EXPECT_EQ(r.Size(), 0u);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(r.Take("10.0.0.1", now + 6));

    AddressRation off(0, 0);
    for (int i = 0; i < 1000; ++i) EXPECT_TRUE(off.Take("10.0.0.1", now));
    EXPECT_EQ(off.Size(), 0u);
}

TEST(AddressRation, AnIpv6AddressCountsByItsSlash64) {
    struct Case {
        const char* address;
        const char* key;
    } cases[] = {
        {"10.1.2.3", "10.1.2.3"},
        {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"::ffff:10.1.2.3", "10.1.2.3"},
        {"not an address", "not an address"},
    };
    for (const Case& c : cases) EXPECT_EQ(AddressRation::KeyOf(c.address), c.key) << c.address;
    AddressRation r(2, 0);
    EXPECT_TRUE(r.Take("2001:db8:1:2::1", 0));
    EXPECT_TRUE(r.Take("2001:db8:1:2::2", 0));
    EXPECT_FALSE(r.Take("2001:db8:1:2:ffff::9", 0));  // the same subscriber's network
    EXPECT_TRUE(r.Take("2001:db8:1:3::1", 0));
}

}  // namespace
