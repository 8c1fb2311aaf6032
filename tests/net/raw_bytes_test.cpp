/*
 * Pins down the byte layout of RawBytes and what it does when data or space runs out. A writing
 * buffer comes from Create with a fixed capacity and is filled by Put calls; a reading one gets
 * its bytes through SetData and is drained by Get calls. GetSize serves both sides: bytes put so
 * far when writing, the cursor position when reading. The last tests rewind a buffer for reuse and
 * turn it into a frame with GetByteArray, checking the encrypted form by decrypting it again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/aes.h"
#include "net/raw_bytes.h"

using Kesto::RawBytes;
using Bytes = std::vector<uint8_t>;

namespace {

// Takes the bytes up to GetSize, not up to the capacity: Create(64) followed by PutShort(-2) gives
// two bytes here.
Bytes Written(const RawBytes& b) { return Bytes(b.Data(), b.Data() + b.GetSize()); }

}  // namespace

TEST(RawBytes, WritesLittleEndianGoldenBytes) {
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, so each row can carry
        // its own write.
        void (*put)(RawBytes&);
        Bytes expected;
    };
    const Case cases[] = {
        {"int 258", [](RawBytes& b) { b.PutInt(258); }, {0x02, 0x01, 0x00, 0x00}},
        {"short -2", [](RawBytes& b) { b.PutShort(-2); }, {0xFE, 0xFF}},
        {"byte 200", [](RawBytes& b) { b.PutByte(200); }, {0xC8}},
        {"long 258", [](RawBytes& b) { b.PutLong(258); }, {0x02, 0x01, 0, 0, 0, 0, 0, 0}},
        {"long -1", [](RawBytes& b) { b.PutLong(-1); }, Bytes(8, 0xFF)},
        {"float 1.0", [](RawBytes& b) { b.PutFloat(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
        {"double 1.0", [](RawBytes& b) { b.PutDouble(1.0); }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"string abc", [](RawBytes& b) { b.PutString("abc"); }, {0x03, 0x00, 0x61, 0x62, 0x63}},
        {"string empty", [](RawBytes& b) { b.PutString(""); }, {0x00, 0x00}},
        // One 3-byte character: the count is bytes, not characters.
        {"string \u4E2D", [](RawBytes& b) { b.PutString("\xE4\xB8\xAD"); }, {0x03, 0x00, 0xE4, 0xB8, 0xAD}},
    };
    for (const Case& c : cases) {
        // A new buffer per row keeps offsets at 0, so GetSize equals the length of that row alone.
        RawBytes b = RawBytes::Create(64);
        c.put(b);
        EXPECT_EQ(Written(b), c.expected) << c.name;
        EXPECT_EQ(b.GetSize(), static_cast<int>(c.expected.size())) << c.name;
    }
}

TEST(RawBytes, ReadsBackEveryKind) {
    RawBytes w = RawBytes::Create(64);
    w.PutByte(255);
    w.PutShort(-2);
    w.PutInt(-123456789);
    w.PutLong(-9'000'000'000'000LL);
    w.PutFloat(2.5f);
    w.PutDouble(-0.125);
    w.PutString("\xE4\xB8\xAD\xE5\x9B\xBD chess");
    Bytes frame = Written(w);

    // The frame carries no type tags, so the reads must repeat the order of the writes. The sizes
    // are 1 + 2 + 4 + 8 + 4 + 8 bytes, then 2 for the string length and 12 for its text, 41 in
    // all.
    RawBytes r;
    r.SetData(frame);
    EXPECT_EQ(r.GetByte(), 255);
    EXPECT_EQ(r.GetShort(), -2);
    EXPECT_EQ(r.GetInt(), -123456789);
    EXPECT_EQ(r.GetLong(), -9'000'000'000'000LL);
    EXPECT_EQ(r.GetFloat(), 2.5f);
    EXPECT_EQ(r.getDouble(), -0.125);
    EXPECT_EQ(r.GetString(), "\xE4\xB8\xAD\xE5\x9B\xBD chess");
    EXPECT_EQ(r.GetSize(), static_cast<int>(frame.size()));
    // Past the end: zeros, empty text, cursor unchanged.
    EXPECT_EQ(r.GetInt(), 0);
    EXPECT_EQ(r.GetString(), "");
    EXPECT_EQ(r.GetSize(), static_cast<int>(frame.size()));
}

TEST(RawBytes, ShortReadsYieldZeroAndKeepTheCursor) {
    Bytes three{0x11, 0x22, 0x33};
    RawBytes r;
    r.SetData(three);
    // Three bytes are too few for any of these four reads. Each gives zero without consuming
    // anything, which is why GetByte below still finds 0x11.
    EXPECT_EQ(r.GetInt(), 0);
    EXPECT_EQ(r.GetLong(), 0);
    EXPECT_EQ(r.getDouble(), 0.0);
    EXPECT_EQ(r.GetFloat(), 0.0f);
    EXPECT_EQ(r.GetSize(), 0);
    EXPECT_EQ(r.GetByte(), 0x11);
    // The low byte comes first: 0x22 then 0x33 make 0x3322.
    EXPECT_EQ(r.GetShort(), 0x3322);
    EXPECT_EQ(r.GetByte(), 0);

    Bytes one{0x05};
    // Giving a used reader new data puts its cursor back to 0; it stood at 3 after the reads
    // above.
    r.SetData(one);
    EXPECT_EQ(r.GetString(), "");  // a length needs two bytes
    EXPECT_EQ(r.GetSize(), 0);
}

TEST(RawBytes, BadStringLengthsFailAfterTheLengthField) {
    struct Case {
        const char* name;
        Bytes frame;
    };
    // Read as a signed short, FF FF is -1; 05 00 asks for five bytes where two remain; FF 7F asks
    // for 32767 where none remain.
    const Case cases[] = {
        {"negative", {0xFF, 0xFF, 'a', 'b'}},
        {"past the end", {0x05, 0x00, 'a', 'b'}},
        {"max short", {0xFF, 0x7F}},
    };
    for (const Case& c : cases) {
        RawBytes r;
        r.SetData(c.frame);
        EXPECT_THROW(r.GetString(), Kesto::DecodeError) << c.name;
        // The length stays consumed when the read throws. A frame too short to hold the length at
        // all gives empty text instead and leaves the cursor alone.
        EXPECT_EQ(r.GetSize(), 2) << c.name;
    }
}

TEST(RawBytes, SkipStopsAtTheEnd) {
    Bytes six(6, 0);
    RawBytes r;
    r.SetData(six);
    r.Skip(2);
    r.Skip(10);
    EXPECT_EQ(r.GetSize(), 6);
    r.Skip(-3);  // never backwards
    EXPECT_EQ(r.GetSize(), 6);
}

TEST(RawBytes, WritesThatDoNotFitAreDropped) {
    RawBytes b = RawBytes::Create(5);
    b.PutInt(1);
    b.PutInt(2);  // only one byte left
    EXPECT_EQ(b.GetSize(), 4);
    b.PutByte(9);
    EXPECT_EQ(b.GetSize(), 5);
    // The dropped PutInt does not set the failure flag, whereas the string below that does not fit
    // does.
    EXPECT_FALSE(b.Failed());

    RawBytes s = RawBytes::Create(6);
    EXPECT_FALSE(s.PutString("hello"));  // needs 7
    // A string is written whole or not at all: not even its two length bytes remain.
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_TRUE(s.Failed());
    s.Rewind();
    EXPECT_FALSE(s.Failed());
    // Two length bytes and four characters fill the six bytes exactly.
    EXPECT_TRUE(s.PutString("hell"));

    RawBytes big = RawBytes::Create(40000);
    // The capacity would hold 2 + 32768 bytes, so the refusal comes from the count, one above the
    // signed 16-bit maximum of 32767.
    EXPECT_FALSE(big.PutString(std::string(32768, 'x')));  // a short cannot count it

    // A read buffer takes no writes.
    Bytes frame(8, 0);
    RawBytes r;
    r.SetData(frame);
    r.PutInt(7);
    EXPECT_EQ(r.GetSize(), 0);
    EXPECT_EQ(frame, Bytes(8, 0));
}

TEST(RawBytes, RewindReusesTheBufferForAShorterMessage) {
    RawBytes b = RawBytes::Create(1024);
    for (int i = 0; i < 5; ++i) b.PutInt(0x7F7F7F7F);
    ASSERT_EQ(b.GetSize(), 20);
    b.Rewind();
    b.PutByte(3);
    b.PutByte(1);
    b.PutByte(0);
    b.PutByte(0);
    b.PutShort(9);
    // Six bytes were put after the rewind, so nothing of the earlier twenty may show up behind
    // them.
    EXPECT_EQ(b.GetByteArray("k"), (Bytes{3, 1, 0, 0, 9, 0}));
}

TEST(RawBytes, PacksPlainAndEncryptedFrames) {
    const std::string key = "Tk8$vQ3pWn+5rJ?x";
    RawBytes plain = RawBytes::Create(64);
    for (uint8_t v : {2, 6, 0, 0, 1, 2, 3}) plain.PutByte(v);
    EXPECT_EQ(plain.GetByteArray(key), (Bytes{2, 6, 0, 0, 1, 2, 3}));

    RawBytes enc = RawBytes::Create(64);
    // The list mixes int and char, from which a bare braced list cannot deduce one element type;
    // naming Bytes settles it.
    for (uint8_t v : Bytes{1, 5, 1, 0, 'a', 'b', 'c', 'd', 'e'}) enc.PutByte(v);
    Bytes packed = enc.GetByteArray(key);
    // The four header bytes stay readable and the five body bytes are padded to one 16-byte AES
    // block.
    ASSERT_EQ(packed.size(), 4u + 16u);
    EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 4), (Bytes{1, 5, 1, 0}));
    auto back = Kesto::AES::Decrypt(Bytes(packed.begin() + 4, packed.end()), key);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, (Bytes{'a', 'b', 'c', 'd', 'e'}));

    RawBytes headerOnly = RawBytes::Create(64);
    for (uint8_t v : {1, 3, 1, 0}) headerOnly.PutByte(v);
    // With the same third byte of 1 as the encrypted frame but no body, the result is an empty
    // vector, not a bare header.
    EXPECT_TRUE(headerOnly.GetByteArray(key).empty());
}
