/*
 * Checks the cache files that CacheUtils keeps in the data folder, one for text and two for binary
 * data, through its public calls and through the raw bytes on disk. A store encodes a record of
 * content, lifetime and tick into a BinaryNode tree and rewrites the file, and a read compares the
 * tick with the clock. The fixture supplies a clock the tests move by hand, a folder of their own
 * and a captured log. Loaded trees outlive a single call, so tests that need the disk to answer
 * drop them or change the file from outside.
 */
#include "api/cache_utils.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "net/base64.h"
#include "tests/api/cache_fixture.h"

using Kesto::CacheUtils;

namespace {

// Lets an expected file be written as a sequence of headers and texts, so that each field can be
// checked by eye.
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Gives the characters alone, without a length or terminator. The length in front of each text has
// to be typed by hand in the part before it.
std::vector<uint8_t> Str(const std::string& s) { return {s.begin(), s.end()}; }
// Built by appending: g++ 12 warns wrongly (-Wrestrict) about literal + to_string at -O3.
std::string Name(const char* prefix, int i) {
    std::string s(prefix);
    s += std::to_string(i);
    return s;
}

class CacheUtilsTest : public CacheFixture {};

}  // namespace

// A record expires when its age is greater than its lifetime, not when it is equal. At 30 minutes
// a 30 minute record is still there, and at 30.0001 it is gone. Lifetimes of 0 and -1 never
// expire, tried here over 60 * 24 * 3650 minutes, which is 3650 days.
TEST_F(CacheUtilsTest, LifetimesInMinutesExpireOnlyWhenStrictlyExceeded) {
    struct Case {
        int32_t cacheTime;
        double minutesLater;
        bool present;
    };
    const Case cases[] = {
        {30, 0, true},        {30, 30, true},          {30, 30.0001, false}, {30, 45, false},
        {1, 1, true},         {1, 1.01, false},        {0, 60 * 24 * 3650, true},
        {-1, 60 * 24 * 3650, true},
    };
    for (const Case& c : cases) {
        // Each row starts from the fake clock's initial time, so the ten-year rows do not push the
        // later ones further and further ahead.
        clock.ticks = FakeClock{}.ticks;
        CacheUtils::PutText("k", "value", c.cacheTime);
        AdvanceMinutes(c.minutesLater);
        EXPECT_EQ(CacheUtils::GetText("k").has_value(), c.present)
            << "lifetime " << c.cacheTime << ", " << c.minutesLater << " minutes later";
    }
    EXPECT_FALSE(CacheUtils::GetText("absent"));
    // Keys are exact.
    EXPECT_FALSE(CacheUtils::GetText("K"));
}

// A tick in the future gives a negative age, which must count as below every lifetime. Treated as
// unsigned it would become huge and the record would vanish.
TEST_F(CacheUtilsTest, AClockSetBackwardsExpiresNothing) {
    CacheUtils::PutText("k", "v", 30);
    AdvanceMinutes(-60 * 24 * 365);
    EXPECT_EQ(CacheUtils::GetText("k"), "v");
    clock.ticks = 0;
    EXPECT_EQ(CacheUtils::GetText("k"), "v");
}

// Pins the file format down to the byte, so that files already on players' devices stay readable.
// A change that only round-trips with itself would pass the other tests but fail here.
TEST_F(CacheUtilsTest, OneRecordFileIsByteExact) {
    CacheUtils::PutText("FriendVersion", "3", -1);
    const std::vector<uint8_t> expected = Concat({
        {0x02, 0x01, 0x00, 0x00, 0x00, 0x0D},
        Str("FriendVersion"),
        {0x02, 0x03, 0x00, 0x00, 0x00, 0x07},
        Str("content"),
        {0x04, 0x03, 0x00, 0x00, 0x00, 0x09},
        Str("cacheTime"),
        {0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0x04},
        Str("tick"),
        {0x03, 0x12},
        Str("639028224000000000"),
    });
    // Guards the hand-written bytes: 6+13 for the root and its key, 6+7, 6+9 and 6+4 for the
    // fields' names with what precedes them, and 2+18 for the tick make 77.
    ASSERT_EQ(expected.size(), 77u);
    EXPECT_EQ(ReadAll(CacheUtils::TEXT_CACHE()), expected);
    // The int node reads back as the same text; "007" does not re-format, so it stays text.
    EXPECT_EQ(CacheUtils::GetText("FriendVersion"), "3");
    CacheUtils::PutText("FriendVersion", "007", -1);
    std::vector<uint8_t> bytes = ReadAll(CacheUtils::TEXT_CACHE());
    // The index adds up what lies before the value: 6 for the root up to the key's length, 13 for
    // the key, 5 for the record's head, 1 for the next length and 7 for "content", so byte 32.
    EXPECT_EQ(bytes[6 + 13 + 5 + 1 + 7], 0x03);  // the content's tag
    EXPECT_EQ(CacheUtils::GetText("FriendVersion"), "007");
    // Nothing but the file itself is left in the folder (the temporary one was renamed).
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

// Compares the stored file with a full encoding of the expected tree after every store. This
// catches a wrong offset or count that a lookup of a single key might not notice.
TEST_F(CacheUtilsTest, ALargeFileIsWrittenAsTheWholeTreeEncodes) {
    // Many records of uneven sizes, some expired, then stores that grow, shrink, keep the size of
    // or add a record: after each the file must hold the bytes the tree's own encoder gives for
    // what is left, in order.
    BinaryNode root = BinaryNode::MakeObject();
    // Takes the tick from the clock at the moment of the call, so an expected record must be made
    // before the clock moves on from the matching store.
    auto record = [&](const std::string& content, const char* cacheTime) {
        BinaryNode r = BinaryNode::MakeObject();
        r.Set("content", content);
        r.Set("cacheTime", cacheTime);
        r.Set("tick", std::to_string(clock.ticks));
        return r;
    };
    // Every fifth record gets a lifetime of 1 minute and the others 60. The lengths run up to 299
    // and every seventh content is empty, so the records begin at irregular offsets.
    for (int i = 0; i < 1300; ++i) {
        std::string content(static_cast<size_t>(i % 7 == 0 ? 0 : i % 300), static_cast<char>('a' + i % 26));
        root.Set(Name("k", i), record(content, i % 5 == 0 ? "1" : "60"));
    }
    WriteAll(CacheUtils::TEXT_CACHE(), WriteBinaryNode(root));
    // Past the 1 minute lifetimes and far short of the 60 minute ones. From here on a rewrite has
    // to leave out the 260 expired records.
    AdvanceMinutes(2);
    BinaryNode expected = BinaryNode::MakeObject();
    for (size_t i = 0; i < root.Count(); ++i) {
        if (i % 5 != 0) expected.Set(root.KeyAt(i), root.At(i));
    }
    const struct {
        const char* key;
        std::string content;
        const char* cacheTime;
    } stores[] = {
        {"k3", "replaced", "60"},             // the file as loaded, expired records dropped
        {"k701", std::string(900, 'g'), "60"},  // grows: the records after it move back
        {"k11", "", "-1"},                    // shrinks, ahead of the one that grew
        {"k12", std::string(12, 'z'), "60"},  // the same size
        {"added", "new", "-1"},
        {"k1299", "last", "0"},
    };
    for (const auto& s : stores) {
        // A small step gives each store its own tick, so a tick left over from an earlier record
        // would show in the bytes. Six steps add up to 0.06 minutes, too little to expire anything
        // more.
        AdvanceMinutes(0.01);
        CacheUtils::PutText(s.key, s.content, std::atoi(s.cacheTime));
        // Set replaces a known key where it stands and appends a new one, which is the order the
        // file is required to follow.
        expected.Set(s.key, record(s.content, s.cacheTime));
        EXPECT_EQ(ReadAll(CacheUtils::TEXT_CACHE()), WriteBinaryNode(expected)) << "after storing " << s.key;
    }
    // Makes sure the comparisons covered what was intended: of 1300 records the 260 multiples of 5
    // are gone, and "added" is the one new key, which leaves 1041.
    ASSERT_EQ(expected.Count(), 1300u - 260u + 1u);
    // From here the answers have to come from the file, not from the tree that the stores kept in
    // memory.
    CacheUtils::DropLoadedTrees();
    EXPECT_EQ(CacheUtils::GetText("k701"), std::string(900, 'g'));
    EXPECT_EQ(CacheUtils::GetText("k1298"), std::string(1298 % 300, static_cast<char>('a' + 1298 % 26)));
    EXPECT_FALSE(CacheUtils::GetText("k5"));
}

// A failed write must not look like a success: the value may not be served from memory, the
// obstacle is left untouched, and a later store has to work without a restart.
TEST_F(CacheUtilsTest, AStoreThatCannotBeWrittenIsLoggedAndLeavesNothing) {
    // The data folder named by a plain file: no file can be made inside it.
    const std::filesystem::path blocked = folder / "blocked";
    WriteAll(blocked.string(), {1});
    dataFolder.path = blocked.string();
    CacheUtils::PutText("k", "v", -1);
    EXPECT_NE(std::find(log.begin(), log.end(), "text cache: cannot write the file"), log.end())
        << ::testing::PrintToString(log);
    EXPECT_FALSE(CacheUtils::GetText("k"));
    EXPECT_EQ(ReadAll(blocked.string()), std::vector<uint8_t>{1});
    // Once the folder is there the next store goes through.
    std::filesystem::remove(blocked);
    std::filesystem::create_directories(blocked);
    CacheUtils::PutText("k", "v", -1);
    EXPECT_EQ(CacheUtils::GetText("k"), "v");
    // One entry means that neither the failed attempt nor the rename of the later one left a
    // temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(blocked), std::filesystem::directory_iterator()), 1);
}

// The root's own count says where the tree ends, so what follows it must be neither an error nor
// searched for keys.
TEST_F(CacheUtilsTest, ReaderIgnoresBytesAfterTheRootNode) {
    // A shorter tree written over a longer file leaves the old tail behind.
    BinaryNode longer = BinaryNode::MakeObject();
    for (int i = 0; i < 20; ++i) {
        BinaryNode r = BinaryNode::MakeObject();
        r.Set("content", std::string(50, 'x'));
        r.Set("cacheTime", "-1");
        r.Set("tick", "639028224000000000");
        longer.Set(Name("key", i), r);
    }
    BinaryNode shorter = BinaryNode::MakeObject();
    BinaryNode r = BinaryNode::MakeObject();
    r.Set("content", "new");
    r.Set("cacheTime", "-1");
    r.Set("tick", "639028224000000000");
    shorter.Set("only", r);
    std::vector<uint8_t> file = WriteBinaryNode(longer);
    std::vector<uint8_t> head = WriteBinaryNode(shorter);
    // Without a longer file underneath there would be no tail, and the test would pass without
    // testing anything.
    ASSERT_LT(head.size(), file.size());
    std::copy(head.begin(), head.end(), file.begin());
    WriteAll(CacheUtils::TEXT_CACHE(), file);

    EXPECT_EQ(CacheUtils::GetText("only"), "new");
    // The last record's bytes are still in the file, but they lie beyond the new root and so must
    // not be found.
    EXPECT_FALSE(CacheUtils::GetText("key19"));
    CacheUtils::PutText("second", "2", 5);
    EXPECT_EQ(CacheUtils::GetText("only"), "new");
    EXPECT_EQ(CacheUtils::GetText("second"), "2");
}

// Each first byte makes the root node unreadable in all three files. Reads then report a miss and
// log it, and the next store starts a new tree in place of the broken one, so a damaged cache
// repairs itself.
TEST_F(CacheUtilsTest, AFileThatCannotBeReadIsAMissUntilAStoreRebuildsIt) {
    for (uint8_t first : {uint8_t{0}, uint8_t{8}, uint8_t{0xFF}}) {
        for (const std::string& path : {CacheUtils::TEXT_CACHE(), CacheUtils::BIN_CACHE(), CacheUtils::BIN_4EVER()}) {
            WriteAll(path, {first, 0x01, 0x00, 0x00, 0x00});
        }
        // Cleared on each round so that the check for logged errors cannot be met by the round
        // before.
        log.clear();
        EXPECT_FALSE(CacheUtils::GetText("k"));
        EXPECT_FALSE(CacheUtils::GetData("k", false));
        EXPECT_FALSE(CacheUtils::GetData("k", true));
        EXPECT_FALSE(CacheUtils::OpenTextCache());
        EXPECT_FALSE(log.empty()) << "errors are logged";
        // Still unreadable on the next call, not half-loaded.
        EXPECT_FALSE(CacheUtils::GetText("k"));

        CacheUtils::PutText("k", "v", -1);
        // The lifetime picks the file: 10 minutes goes to the data cache and -1 to the forever
        // store. Together with the text store above, each of the three broken files gets rebuilt.
        CacheUtils::PutData("b", {1, 2, 3}, 10);
        CacheUtils::PutData("f", {4}, -1);
        EXPECT_EQ(CacheUtils::GetText("k"), "v");
        EXPECT_EQ(CacheUtils::GetData("b", false), (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_EQ(CacheUtils::GetData("f", true), (std::vector<uint8_t>{4}));
    }
}

// One bad record must not spoil its neighbours: "noTime" is found although it stands between two
// that cannot be used.
TEST_F(CacheUtilsTest, BrokenRecordsReadAsMisses) {
    BinaryNode root = BinaryNode::MakeObject();
    BinaryNode badTick = BinaryNode::MakeObject();
    badTick.Set("content", "x");
    badTick.Set("cacheTime", "-1");
    // The lifetime of -1 would never expire, so the miss can only come from the tick that is not a
    // number.
    badTick.Set("tick", "yesterday");
    root.Set("badTick", badTick);
    BinaryNode noTime = BinaryNode::MakeObject();
    noTime.Set("content", "kept");
    noTime.Set("tick", "1");
    root.Set("noTime", noTime);  // a missing lifetime reads as 0: never expires
    root.Set("leaf", "not a record");
    WriteAll(CacheUtils::TEXT_CACHE(), WriteBinaryNode(root));
    EXPECT_FALSE(CacheUtils::GetText("badTick"));
    EXPECT_EQ(CacheUtils::GetText("noTime"), "kept");
    EXPECT_FALSE(CacheUtils::GetText("leaf"));

    // The data cache is an array whose records carry their key as a field, unlike the text cache,
    // where the key names the record.
    BinaryNode bin = BinaryNode::MakeArray();
    BinaryNode notBase64 = BinaryNode::MakeObject();
    notBase64.Set("key", "pic");
    // Not valid Base64. It has to read as a miss and not as empty data, because empty data is a
    // legitimate stored value.
    notBase64.Set("content", "%%%");
    notBase64.Set("cacheTime", "10");
    notBase64.Set("tick", std::to_string(clock.ticks));
    bin.Add(notBase64);
    WriteAll(CacheUtils::BIN_CACHE(), WriteBinaryNode(bin));
    EXPECT_FALSE(CacheUtils::GetData("pic", false));
}

// Earlier versions wrote a tick that happened to be a multiple of 128 as a double node; such a
// record still reads, with its exact tick, so it expires when it should.
TEST_F(CacheUtilsTest, ATickStoredAsADoubleNodeStillReads) {
    // Between 2^59 and 2^60 neighbouring doubles are 128 apart, so a multiple of 128 in that range
    // is held exactly and can be recovered without rounding.
    const int64_t tick = 639028224001234688;  // 128 * 4992408000009646
    const std::vector<uint8_t> doubleTick = {0x05, 0xAE, 0x15, 0x6A, 0x91, 0x91, 0xBC, 0xA1, 0x43};
    std::vector<uint8_t> file = Concat({
        {0x02, 0x01, 0x00, 0x00, 0x00, 0x03},
        Str("old"),
        {0x02, 0x03, 0x00, 0x00, 0x00, 0x07},
        Str("content"),
        {0x03, 0x01, 'x', 0x09},
        Str("cacheTime"),
        {0x04, 0x05, 0x00, 0x00, 0x00, 0x04},
        Str("tick"),
        doubleTick,
    });
    WriteAll(CacheUtils::TEXT_CACHE(), file);
    // There are 600,000,000 ticks to a minute, so this is 5 minutes to the tick. One tick more has
    // to expire the record, which would fail if the double had been read even slightly off.
    clock.ticks = tick + 5 * 600'000'000LL;  // exactly its lifetime: not yet expired
    EXPECT_EQ(CacheUtils::GetText("old"), "x");
    clock.ticks += 1;
    EXPECT_FALSE(CacheUtils::GetText("old"));
    // A tick the writer stores now is text, whatever its value.
    clock.ticks = tick;
    CacheUtils::PutText("new", "y", 5);
    const std::vector<uint8_t> bytes = ReadAll(CacheUtils::TEXT_CACHE());
    const std::vector<uint8_t> tickText = Concat({{0x03, 0x12}, Str("639028224001234688")});
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), tickText.begin(), tickText.end()), bytes.end());
}

// Expired records leave the file when a store rewrites it. After 2 minutes "short" is past its 1
// minute, while the lifetimes of -1, 0 and 60 stay, in their old order with the new key at the
// end.
TEST_F(CacheUtilsTest, RewritingDropsExpiredTextRecords) {
    CacheUtils::PutText("short", "a", 1);
    CacheUtils::PutText("forever", "b", -1);
    CacheUtils::PutText("never", "c", 0);
    CacheUtils::PutText("long", "d", 60);
    AdvanceMinutes(2);
    CacheUtils::PutText("fresh", "e", 1);
    auto root = CacheUtils::OpenTextCache();
    ASSERT_TRUE(root);
    std::vector<std::string> keys;
    for (size_t i = 0; i < root->Count(); ++i) keys.push_back(root->KeyAt(i));
    EXPECT_EQ(keys, (std::vector<std::string>{"forever", "never", "long", "fresh"}));
    // A replaced record keeps its place and its field order.
    CacheUtils::PutText("forever", "b2", 5);
    root = CacheUtils::OpenTextCache();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->KeyAt(0), "forever");
    EXPECT_EQ(root->At(0).KeyAt(0), "content");
    EXPECT_EQ(root->At(0).KeyAt(1), "cacheTime");
    EXPECT_EQ(root->At(0).KeyAt(2), "tick");
    EXPECT_EQ(CacheUtils::GetText("forever"), "b2");
}

// Empty text must stay distinct from a miss: a read of an absent key gives no value at all, and
// that would not compare equal here.
TEST_F(CacheUtilsTest, EmptyTextIsStoredAndReadBackEmpty) {
    CacheUtils::PutText("k", "", 30);
    EXPECT_EQ(CacheUtils::GetText("k"), "");
}

TEST_F(CacheUtilsTest, SignOutKeepsOnlyTheCountryCode) {
    CacheUtils::PutText("LocaleCache", "VN", 10080);
    CacheUtils::PutText("FriendData", "[ ]", -1);
    CacheUtils::PutText("PlayerInfo?id=7", "{}", -1);
    // Brings the country code to 10000 of its 10080 minutes. If the sign-out kept the old tick,
    // the read after a further 10080 minutes would find it expired. With a new tick it is exactly
    // at its limit and still valid.
    AdvanceMinutes(10000);
    CacheUtils::ClearTextCacheKeepingLocale();
    auto root = CacheUtils::OpenTextCache();
    ASSERT_TRUE(root);
    ASSERT_EQ(root->Count(), 1u);
    EXPECT_EQ(root->KeyAt(0), "LocaleCache");
    // A fresh lifetime: still there a week after the sign-out.
    AdvanceMinutes(10080);
    EXPECT_EQ(CacheUtils::GetText("LocaleCache"), "VN");

    // Without a country code the one record holds empty text, and the file stays readable.
    CacheUtils::ClearAllTextCache();
    EXPECT_FALSE(std::filesystem::exists(CacheUtils::TEXT_CACHE()));
    CacheUtils::ClearTextCacheKeepingLocale();
    root = CacheUtils::OpenTextCache();
    ASSERT_TRUE(root);
    ASSERT_EQ(root->Count(), 1u);
    EXPECT_EQ(CacheUtils::GetText("LocaleCache"), "");
}

// The loaded tree may be used only while it matches the file. A file replaced or deleted by other
// means has to be noticed at the next read, or stale text would be served.
TEST_F(CacheUtilsTest, EditsMadeToTheFileOutsideAreSeen) {
    CacheUtils::PutText("k", "mine", -1);
    EXPECT_EQ(CacheUtils::GetText("k"), "mine");
    BinaryNode root = BinaryNode::MakeObject();
    BinaryNode r = BinaryNode::MakeObject();
    r.Set("content", "theirs, and longer");
    r.Set("cacheTime", "-1");
    r.Set("tick", "1");
    root.Set("k", r);
    WriteAll(CacheUtils::TEXT_CACHE(), WriteBinaryNode(root));
    EXPECT_EQ(CacheUtils::GetText("k"), "theirs, and longer");
    std::filesystem::remove(CacheUtils::TEXT_CACHE());
    EXPECT_FALSE(CacheUtils::GetText("k"));
}

// A lifetime of -1 sends data to the forever store and 10 to the data cache. The flag of GetData
// names the store to look in, with no fallback to the other one.
TEST_F(CacheUtilsTest, DataGoesToTheForeverStoreOrTheDataCacheByLifetime) {
    const std::vector<uint8_t> bytes = {0, 1, 2, 250, 255};
    CacheUtils::PutData("f", bytes, -1);
    CacheUtils::PutData("d", bytes, 10);
    EXPECT_EQ(CacheUtils::GetData("f", true), bytes);
    EXPECT_FALSE(CacheUtils::GetData("f", false));
    EXPECT_EQ(CacheUtils::GetData("d", false), bytes);
    EXPECT_FALSE(CacheUtils::GetData("d", true));

    auto forever = CacheUtils::OpenBin4Ever();
    ASSERT_TRUE(forever);
    EXPECT_EQ((*forever)["f"]["content"].Text(), Kesto::Base64Encode(bytes));
    EXPECT_EQ((*forever)["f"]["cacheTime"].Text(), "-1");

    AdvanceMinutes(10.5);
    EXPECT_FALSE(CacheUtils::GetData("d", false));
    EXPECT_EQ(CacheUtils::GetData("f", true), bytes);
    // Stored again under the same key: one record, fresh lifetime.
    CacheUtils::PutCacheData("d", {9}, 10);
    EXPECT_EQ(CacheUtils::GetData("d", false), (std::vector<uint8_t>{9}));
    EXPECT_EQ(CacheUtils::OpenBinCache()->Count(), 1u);
    // An empty picture is still a record (empty Base64).
    CacheUtils::PutCacheData("empty", {}, 10);
    EXPECT_EQ(CacheUtils::GetData("empty", false), std::vector<uint8_t>{});
}

// A full data cache gives the slot of its oldest record to a new key. The lifetime is 0
// throughout, so no slot is freed by expiry and age alone decides.
TEST_F(CacheUtilsTest, DataCacheGrowsToItsCapacityThenReplacesTheOldest) {
    const int n = CacheUtils::MAX_BIN_CACHE_COUNT;
    for (int i = 0; i < n; ++i) {
        CacheUtils::PutCacheData(Name("p", i), {static_cast<uint8_t>(i)}, 0);
        // Spaces the ticks a minute apart, so there is a single oldest record and the choice does
        // not depend on a tie.
        AdvanceMinutes(1);
    }
    EXPECT_EQ(CacheUtils::OpenBinCache()->Count(), static_cast<size_t>(n));
    // Refreshing p0 makes p1 the oldest.
    CacheUtils::PutCacheData("p0", {0}, 0);
    AdvanceMinutes(1);
    CacheUtils::PutCacheData("new", {7}, 0);
    auto root = CacheUtils::OpenBinCache();
    EXPECT_EQ(root->Count(), static_cast<size_t>(n));
    // The new record sits where p1 was, at index 1. p0 kept index 0 when it was refreshed, so age
    // is read from the tick and not from the position.
    EXPECT_EQ(root->At(1)["key"].Text(), "new");
    EXPECT_EQ(root->At(1).KeyAt(0), "key");
    EXPECT_FALSE(CacheUtils::GetData("p1", false));
    EXPECT_TRUE(CacheUtils::GetData("p0", false));
    EXPECT_TRUE(CacheUtils::GetData("p2", false));
    EXPECT_EQ(CacheUtils::GetData("new", false), std::vector<uint8_t>{7});
}

// With no folder the path must be empty, not a bare file name under the root of the disk. Stores
// are then logged and dropped, and reads miss.
TEST(CacheUtilsNoFolder, WithoutADataFolderNothingIsStoredAnywhere) {
    FakeDataFolder none("");
    Platform::Install(&none);
    // The loaded trees are shared by the whole program, so one left by an earlier test could
    // answer in this one.
    Kesto::CacheUtils::DropLoadedTrees();
    std::vector<std::string> log;
    CacheUtils::SetLogSink([&](const std::string& line) { log.push_back(line); });
    // A file of this name may already be on the machine, and then its presence afterwards would
    // prove nothing.
    bool existedBefore = std::filesystem::exists("/cache_text.kst");
    CacheUtils::PutText("k", "v", -1);
    CacheUtils::PutData("k", {1}, 5);
    EXPECT_FALSE(CacheUtils::GetText("k"));
    EXPECT_FALSE(CacheUtils::GetData("k", false));
    EXPECT_EQ(CacheUtils::TEXT_CACHE(), "");
    if (!existedBefore) {
        EXPECT_FALSE(std::filesystem::exists("/cache_text.kst"));
    }
    EXPECT_FALSE(log.empty());
    // The sink refers to the local log and the platform holds the address of the local folder.
    // Both have to be let go before they go out of scope, as this test has no fixture to do it.
    CacheUtils::SetLogSink(nullptr);
    Platform::ResetToFakes();
}
