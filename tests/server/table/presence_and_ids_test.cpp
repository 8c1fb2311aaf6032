// The in-process presence's waiting queue, and table ids that carry their node and epoch.
#include <gtest/gtest.h>

#include "server/presence/local_presence.h"
#include "server/table/table_id.h"

namespace {

TEST(LocalPresence, HandsOutTheLongestWaitingTableOfTheVariantOnce) {
    ServerSettings s;
    LocalPresence p(s);
    EXPECT_EQ(p.TakeWaiting(false, 0), 0);
    p.SetWaiting(5, false, 3.0);
    p.SetWaiting(6, false, 1.0);
    p.SetWaiting(7, true, 0.5);
    p.SetWaiting(8, false, 2.0);
    p.SetWaiting(8, false, 5.0);  // waiting again, from later
    EXPECT_EQ(p.TakeWaiting(true, 7), 0);  // the table the player just left is avoided
    EXPECT_EQ(p.TakeWaiting(false, 6), 5);
    EXPECT_EQ(p.TakeWaiting(false, 0), 6);
    p.ClearWaiting(8);
    p.ClearWaiting(8);
    EXPECT_EQ(p.TakeWaiting(false, 0), 0);
    EXPECT_EQ(p.TakeWaiting(true, 0), 7);
    EXPECT_EQ(p.TakeWaiting(true, 0), 0);
}

TEST(LocalPresence, OnlineOnlyWhileConnected) {
    ServerSettings s;
    LocalPresence p(s);
    EXPECT_FALSE(p.IsOnline(1));
    p.Open(1).ConnId = 9;
    p.SetTable(1, 44);
    EXPECT_TRUE(p.IsOnline(1));
    EXPECT_EQ(p.Find(1)->TableId, 44);
    p.Find(1)->ConnId = 0;  // seated in a running game with its connection gone
    EXPECT_FALSE(p.IsOnline(1));
    p.Close(1);
    EXPECT_EQ(p.Find(1), nullptr);
}

TEST(TableIdTest, CarriesNodeEpochAndSerial) {
    struct Case {
        int64_t Node, Epoch, Serial;
    };
    for (const Case& c : {Case{0, 0, 1}, Case{1, 0, 1}, Case{3, 17, 123456}, Case{TableId::kMaxNode, TableId::kMaxEpoch, (int64_t{1} << 33) - 1}}) {
        const int64_t id = TableId::Make(c.Node, c.Epoch, c.Serial);
        EXPECT_GT(id, 0);
        EXPECT_EQ(TableId::Node(id), c.Node);
        EXPECT_EQ(TableId::Epoch(id), c.Epoch);
        EXPECT_EQ(TableId::Serial(id), c.Serial);
    }
    // Alone, a node numbers its tables as it always did.
    EXPECT_EQ(TableId::Make(0, 0, 1), 1);
    EXPECT_NE(TableId::Make(1, 0, 1), TableId::Make(2, 0, 1));
    EXPECT_NE(TableId::Make(1, 0, 1), TableId::Make(1, 1, 1));
}

}  // namespace
