/*
 * Checks that CreateAllHandlers yields exactly the listed category and flag pairs, then that an
 * endpoint takes them all and finds a handler by key.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "net/end_point.h"
#include "protocol/c.h"
#include "protocol/handlers/handler_table.h"

TEST(HandlerTable, RegistersTheTwentyFourInboundKeysOnce) {
    const std::set<std::pair<int, int>> expected = {
        {30, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6},                                  // auth, version
        {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 6}, {2, 7},                                   // lobby
        {3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}, {3, 7}, {3, 8}, {3, 9}, {3, 10}, {3, 11}, {3, 12},  // game
    };
    auto all = CreateAllHandlers();
    std::set<std::pair<int, int>> seen;
    for (const auto& h : all) {
        ASSERT_NE(h, nullptr);
        // A repeated pair fails here and is printed; the int casts keep byte-sized values from
        // printing as characters.
        EXPECT_TRUE(seen.insert({h->Header().Category, h->Header().Flag}).second)
            << int(h->Header().Category) << "/" << int(h->Header().Flag);
    }
    EXPECT_EQ(seen, expected);

    Kesto::EndPoint e;
    // Moving empties the entries of `all`, so their headers are read before this.
    for (auto& h : all) EXPECT_TRUE(e.RegisterHandler(std::move(h)));
    EXPECT_EQ(e.HandlerCount(), 24u);
    EXPECT_NE(e.FindHandler(C::Key(C::CategoryCheckVersion, C::FlagAuthCheckVersion)), nullptr);
    // Named keys without an inbound handler give null.
    EXPECT_EQ(e.FindHandler(C::Key(C::CategoryLobby, C::FlagLobbySwitchRoom)), nullptr);
    EXPECT_EQ(e.FindHandler(C::Key(C::CategorySystem, 0)), nullptr);
}
