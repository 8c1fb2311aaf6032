/*
 * Pins down the byte format of BinaryNode and the text view of its leaves. Hand-written byte
 * tables are checked against ReadBinaryNode and WriteBinaryNode in both directions, so a change
 * made to reader and writer alike still shows up. A leaf is built from text, ChooseLeafTag picks
 * its stored form, and reading turns that form back into text. Broken input must give an empty
 * result and, where the caller passes a string, an error message. The tests share no state beyond
 * two small helpers.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/binary_node.h"

namespace {

// Takes ints so that characters, hex values and counts can be mixed in one list without a cast on
// each; every value is cut to its low 8 bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(static_cast<uint8_t>(v));
    return out;
}

// Uses EXPECT rather than ASSERT because the function returns a value, so a wrongly accepted input
// is reported and the caller goes on with whatever error text there is.
std::string ReadError(const std::vector<uint8_t>& bytes) {
    std::string error;
    auto node = ReadBinaryNode(bytes, &error);
    EXPECT_FALSE(node) << "accepted";
    return error;
}

}  // namespace

// A number tag is right only if printing the stored value gives the same characters again. "1.50"
// would come back as "1.5" from a float or a double, so it stays text, and "-0" is a float because
// an int would lose the sign.
TEST(BinaryNode, LeafTagFollowsTheTextsOwnForm) {
    struct Case { const char* text; BinaryTag tag; };
    const Case cases[] = {
        {"0", BinaryTag::Int},           {"123", BinaryTag::Int},
        {"-2147483648", BinaryTag::Int}, {"2147483647", BinaryTag::Int},
        // Too big for int32; as a float it would print 2.147484E+09, as a double it prints itself.
        {"2147483648", BinaryTag::Double},
        {"007", BinaryTag::Text},        {"+5", BinaryTag::Text},
        {" 5", BinaryTag::Text},         {"-0", BinaryTag::Float},
        {"1.5", BinaryTag::Float},       {"0.1", BinaryTag::Float},
        {"1.50", BinaryTag::Text},       {"3.14159274", BinaryTag::Double},
        {"0.30000000000000004", BinaryTag::Double},
        // Small magnitudes: plain down to four places after the point, then an exponent.
        {"0.0001", BinaryTag::Float},    {"1E-05", BinaryTag::Float},
        {"0.00001", BinaryTag::Text},    {"1e-05", BinaryTag::Text},
        {"0.000123", BinaryTag::Float},  {"1.23E-05", BinaryTag::Float},
        // Large magnitudes: a float shows at most 9 digits, a double 17, before the exponent.
        {"1E+20", BinaryTag::Float},     {"1e+20", BinaryTag::Text},
        {"100000000000000000000", BinaryTag::Text},
        {"123456789", BinaryTag::Int},   {"1234567890123", BinaryTag::Double},
        {"1E+16", BinaryTag::Float},     {"10000000000000000", BinaryTag::Double},
        {"1E+17", BinaryTag::Float},     {"100000000000000000", BinaryTag::Text},
        {"1.7976931348623157E+308", BinaryTag::Double},
        // An 18-digit tick that is a multiple of 128 is an exact double, yet never a double node.
        {"639028224001234688", BinaryTag::Text},
        {"6.390282240012347E+17", BinaryTag::Double},
        {"639028224001234567", BinaryTag::Text},
        {"NaN", BinaryTag::Float},       {"Infinity", BinaryTag::Float},
        {"-Infinity", BinaryTag::Float}, {"inf", BinaryTag::Text},
        {"nan", BinaryTag::Text},
        {"true", BinaryTag::Bool},       {"false", BinaryTag::Bool},
        {"True", BinaryTag::Text},       {"", BinaryTag::Text},
        {"abc", BinaryTag::Text},        {"12a", BinaryTag::Text},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseLeafTag(c.text), c.tag) << '"' << c.text << '"';
        // Whatever the tag, the text comes back as it was.
        auto back = ReadBinaryNode(WriteBinaryNode(BinaryNode::Leaf(c.text)));
        // Stops the test before the result is dereferenced; the comparison below it is an EXPECT,
        // so one wrong text does not hide the cases after it.
        ASSERT_TRUE(back) << c.text;
        EXPECT_EQ(back->Text(), c.text);
    }
}

// Float and double nodes read as their general-format text, whoever wrote them.
TEST(BinaryNode, NumberNodesReadAsTheirGeneralText) {
    // The value bytes after the tag are little-endian: 00 00 C0 3F is the float 0x3FC00000, which
    // is 1.5. The bytes are written out by hand because some, such as 2147483648 held as a float,
    // are not what the writer would choose for the resulting text.
    struct Case { std::vector<uint8_t> bytes; const char* text; };
    const Case cases[] = {
        {Bytes({7, 0x00, 0x00, 0xC0, 0x3F}), "1.5"},
        {Bytes({7, 0x17, 0xB7, 0xD1, 0x38}), "0.0001"},
        {Bytes({7, 0xEC, 0x78, 0xAD, 0x60}), "1E+20"},
        {Bytes({7, 0x00, 0x00, 0x00, 0x4F}), "2.1474836E+09"},
        {Bytes({7, 0x00, 0x00, 0x00, 0x80}), "-0"},
        {Bytes({5, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x41}), "2147483648"},
        // 639028224001234688, a tick that an earlier writer stored as a double node.
        {Bytes({5, 0xAE, 0x15, 0x6A, 0x91, 0x91, 0xBC, 0xA1, 0x43}), "6.390282240012347E+17"},
        {Bytes({5, 0xF1, 0x68, 0xE3, 0x88, 0xB5, 0xF8, 0xE4, 0x3E}), "1E-05"},
        {Bytes({5, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x7F}), "Infinity"},
    };
    for (const Case& c : cases) {
        auto node = ReadBinaryNode(c.bytes);
        ASSERT_TRUE(node) << c.text;
        EXPECT_EQ(node->Text(), c.text);
    }
}

// Seven bits go in each byte, lowest first, with the top bit set while more follow. 300 has the
// low seven bits 0x2C, stored as 0xAC, and 2 is left for the second byte.
TEST(BinaryNode, VarUIntLengthPrefix) {
    struct Case { uint32_t value; std::vector<uint8_t> bytes; };
    const Case cases[] = {
        {0, Bytes({0x00})},
        {127, Bytes({0x7F})},
        {128, Bytes({0x80, 0x01})},
        {300, Bytes({0xAC, 0x02})},
        {16384, Bytes({0x80, 0x80, 0x01})},
        {UINT32_MAX, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F})},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        AppendVarUInt(c.value, out);
        EXPECT_EQ(out, c.bytes) << c.value;
        // The reader takes its start from pos and moves it past the prefix, so pos must end at the
        // size of the input.
        size_t pos = 0;
        EXPECT_EQ(ReadVarUInt(c.bytes, pos), c.value);
        EXPECT_EQ(pos, c.bytes.size());
    }
    // In turn: no byte at all, a continuation bit with nothing after it, more than five bytes, and
    // a fifth byte whose 0x10 would be bit 32, one beyond what a uint32_t holds.
    for (const auto& bad : {Bytes({}), Bytes({0x80}), Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
                            Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x10})}) {
        size_t pos = 0;
        EXPECT_FALSE(ReadVarUInt(bad, pos));
    }
    // A 200-byte text has a two-byte length.
    auto bytes = WriteBinaryNode(BinaryNode::Leaf(std::string(200, 'x')));
    // One tag byte, two length bytes, then the text. 200 has the low seven bits 0x48, stored as
    // 0xC8 with the continuation bit, followed by 1.
    ASSERT_EQ(bytes.size(), 1u + 2u + 200u);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[1], 0xC8);
    EXPECT_EQ(bytes[2], 0x01);
}

TEST(BinaryNode, WritesEachTagAndReadsItBackAsText) {
    BinaryNode root = BinaryNode::MakeObject();
    root.Set("i", "-2");
    root.Set("f", "1.5");
    root.Set("d", "0.30000000000000004");
    root.Set("b", "false");
    root.Set("t", "héllo");
    // Set returns a reference to the stored child, so the array is filled in place. It is the last
    // key set, so root does not grow while list refers into it.
    BinaryNode& list = root.Set("a", BinaryNode::MakeArray());
    list.Add(BinaryNode::Leaf("1"));
    list.Add(BinaryNode::MakeObject());

    const std::vector<uint8_t> expected = [] {
        // An object starts with tag 2 and a four-byte count of entries; each entry is a
        // length-prefixed key followed by a complete node.
        std::vector<uint8_t> e = Bytes({2, 6, 0, 0, 0});
        auto add = [&](std::initializer_list<int> v) { for (int x : v) e.push_back(static_cast<uint8_t>(x)); };
        add({1, 'i', 4, 0xFE, 0xFF, 0xFF, 0xFF});
        add({1, 'f', 7, 0x00, 0x00, 0xC0, 0x3F});
        double d = 0.30000000000000004;
        uint8_t db[8];
        // Copies the double as it lies in memory, which matches the format's byte order on a
        // little-endian host.
        std::memcpy(db, &d, 8);
        add({1, 'd', 5});
        e.insert(e.end(), db, db + 8);
        add({1, 'b', 6, 0});
        // The length counts UTF-8 bytes, not characters: the accented letter takes two, so five
        // characters give 6.
        add({1, 't', 3, 6, 'h', 0xC3, 0xA9, 'l', 'l', 'o'});
        // An array of two nodes without keys: the int 1, then an empty object, which is just its
        // tag and a zero count.
        add({1, 'a', 1, 2, 0, 0, 0, 4, 1, 0, 0, 0, 2, 0, 0, 0, 0});
        return e;
    }();
    EXPECT_EQ(WriteBinaryNode(root), expected);

    auto back = ReadBinaryNode(expected);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, root);
    ASSERT_EQ(back->Count(), 6u);
    EXPECT_EQ(back->KeyAt(0), "i");
    EXPECT_EQ((*back)["i"].Text(), "-2");
    EXPECT_EQ((*back)["f"].Text(), "1.5");
    EXPECT_EQ((*back)["d"].Text(), "0.30000000000000004");
    EXPECT_EQ((*back)["b"].Text(), "false");
    EXPECT_EQ((*back)["t"].Text(), "héllo");
    EXPECT_TRUE((*back)["a"].IsArray());
    EXPECT_TRUE((*back)["a"].At(1).IsObject());
}

// Setting "a" again changes its value but not its position or the count. Order matters because
// entries are written in it, so moving a replaced key would change the stored bytes.
TEST(BinaryNode, ObjectsKeepInsertionOrderAndReplaceInPlace) {
    BinaryNode o = BinaryNode::MakeObject();
    o.Set("z", "1");
    o.Set("a", "2");
    o.Set("m", "3");
    o.Set("a", "4");
    ASSERT_EQ(o.Count(), 3u);
    EXPECT_EQ(o.KeyAt(0), "z");
    EXPECT_EQ(o.KeyAt(1), "a");
    EXPECT_EQ(o.At(1).Text(), "4");
    EXPECT_TRUE(o.Remove("z"));
    EXPECT_FALSE(o.Remove("z"));
    EXPECT_EQ(o.KeyAt(0), "a");
    ASSERT_NE(o.Find("m"), nullptr);
    EXPECT_EQ(o.Find("m")->Text(), "3");
    EXPECT_EQ(o.Find("zz"), nullptr);
    // Indexing with an absent key reads as an empty text, while Find tells absence apart by
    // returning null.
    EXPECT_EQ(o["zz"].Text(), "");

    // A repeated key in stored bytes replaces the earlier value, in its place.
    auto read = ReadBinaryNode(Bytes({2, 3, 0, 0, 0, 1, 'k', 4, 1, 0, 0, 0, 1, 'j', 6, 1, 1, 'k', 4, 2, 0, 0, 0}));
    // The stored count is 3, but the second "k" overwrites the first, so two entries remain and
    // "j" stays behind "k".
    ASSERT_TRUE(read);
    ASSERT_EQ(read->Count(), 2u);
    EXPECT_EQ(read->KeyAt(0), "k");
    EXPECT_EQ(read->At(0).Text(), "2");
}

TEST(BinaryNode, TolerantReadingsOfLeafText) {
    struct IntCase { const char* text; int value; };
    // Blanks around the number and a single sign are allowed, but the rest must be digits to the
    // end and fit an int; otherwise the result is 0, not the leading part, so "1.5" gives 0 and
    // not 1.
    for (const IntCase& c : {IntCase{"42", 42}, IntCase{"-7", -7}, IntCase{" 12 ", 12}, IntCase{"+3", 3},
                             IntCase{"", 0}, IntCase{"x1", 0}, IntCase{"1.5", 0}, IntCase{"99999999999", 0},
                             IntCase{"+-3", 0}, IntCase{"++3", 0}, IntCase{"+", 0}, IntCase{"- 3", 0}}) {
        EXPECT_EQ(BinaryNode::Leaf(c.text).AsInt(), c.value) << c.text;
    }
    struct BoolCase { const char* text; bool value; };
    // Only an empty text and "false", whatever its case, count as false here, so "0" is true.
    for (const BoolCase& c : {BoolCase{"true", true}, BoolCase{"TRUE", true}, BoolCase{"False", false},
                              BoolCase{"false", false}, BoolCase{"", false}, BoolCase{"0", true},
                              BoolCase{"yes", true}}) {
        EXPECT_EQ(BinaryNode::Leaf(c.text).AsBool(), c.value) << c.text;
    }
}

TEST(BinaryNode, RejectsBrokenAndHostileInput) {
    // Unknown tags, at the top or deep inside, fail the whole read with the tag named.
    EXPECT_EQ(ReadError(Bytes({8})), "Error deserializing JSON. Unknown tag: 8");
    EXPECT_EQ(ReadError(Bytes({0})), "Error deserializing JSON. Unknown tag: 0");
    EXPECT_EQ(ReadError(Bytes({2, 1, 0, 0, 0, 1, 'k', 1, 1, 0, 0, 0, 8})),
              "Error deserializing JSON. Unknown tag: 8");

    struct Case { const char* what; std::vector<uint8_t> bytes; };
    const Case cases[] = {
        {"empty", Bytes({})},
        {"short count", Bytes({1, 0, 0})},
        {"short int", Bytes({4, 1, 2, 3})},
        {"short double", Bytes({5, 1, 2, 3, 4, 5, 6, 7})},
        {"short float", Bytes({7, 1})},
        {"short bool", Bytes({6})},
        {"text longer than input", Bytes({3, 5, 'a', 'b'})},
        {"text length past 5 bytes", Bytes({3, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01})},
        {"array missing items", Bytes({1, 2, 0, 0, 0, 4, 1, 0, 0, 0})},
        {"object key cut", Bytes({2, 1, 0, 0, 0, 3, 'a'})},
        {"object value missing", Bytes({2, 1, 0, 0, 0, 1, 'a'})},
        {"negative count", Bytes({1, 0xFF, 0xFF, 0xFF, 0xFF})},
        // 10 bytes claiming 2^31 - 1 entries: refused before anything is reserved.
        {"huge array count", Bytes({1, 0xFF, 0xFF, 0xFF, 0x7F, 4, 0, 0, 0, 0})},
        {"huge object count", Bytes({2, 0xFF, 0xFF, 0xFF, 0x7F, 1, 'a', 6, 1, 0})},
    };
    for (const Case& c : cases) {
        std::string error = ReadError(c.bytes);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(error.rfind("Error deserializing JSON. ", 0), 0u) << c.what << ": " << error;
    }
}

TEST(BinaryNode, NestingIsBounded) {
    // Builds depth arrays one inside the other: each outer one is a five-byte header with a count
    // of 1, and the innermost is empty. nested(3) is therefore 15 bytes.
    auto nested = [](int depth) {
        std::vector<uint8_t> b;
        for (int i = 1; i < depth; ++i) b.insert(b.end(), {1, 1, 0, 0, 0});
        b.insert(b.end(), {1, 0, 0, 0, 0});
        return b;
    };
    // The outermost array counts as level one, so exactly the limit is accepted and one more is
    // refused.
    EXPECT_TRUE(ReadBinaryNode(nested(kBinaryNodeMaxDepth)));
    EXPECT_FALSE(ReadBinaryNode(nested(kBinaryNodeMaxDepth + 1)));
    // Far deeper than the limit: still a prompt failure, not a stack overflow.
    EXPECT_FALSE(ReadBinaryNode(nested(200000)));
}

TEST(BinaryNode, ReadsOneNodeAndReportsItsLength) {
    size_t consumed = 0;
    // The int node takes its tag and four bytes; the two bytes after it are left for the caller
    // and are no error. Passing null for the error text is allowed.
    auto node = ReadBinaryNode(Bytes({4, 9, 0, 0, 0, 0xAA, 0xBB}), nullptr, &consumed);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->Text(), "9");
    EXPECT_EQ(consumed, 5u);
}
