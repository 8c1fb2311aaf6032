// The record tool's text encodings: detection from the opening bytes, decoding through iconv.
#include "record_text.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>

namespace {

std::string ReadAll(std::istream& in) { return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}; }

}  // namespace

TEST(RecordText, DetectsTheEncodingFromTheBytes) {
    struct Case {
        std::string Bytes;
        std::optional<TextEncoding> Expected;
    };
    const Case cases[] = {
        {"[Event \"x\"]\n1. h2e2 *\n", TextEncoding::Utf8},
        {"\xEF\xBB\xBF[Event \"x\"]", TextEncoding::Utf8},
        {"[Event \"象棋\"] 1. 炮二平五", TextEncoding::Utf8},
        {"\xFF\xFE[\0E\0", TextEncoding::Utf16Le},
        {"\xFE\xFF\0[\0E", TextEncoding::Utf16Be},
        // 车马炮 进 (GB18030), then 車馬炮 進 (Big5): each is valid in the other as well.
        {"\xB3\xB5\xC2\xED\xC5\xDA \xBD\xF8", TextEncoding::Gb18030},
        {"\xA8\xAE\xB0\xA8\xAC\xB6 \xB6i", TextEncoding::Big5},
        // Cut inside its last character, as a sample may be.
        {"\xB3\xB5\xC2\xED\xC5", TextEncoding::Gb18030},
        {"\xFF\xFF\xFF", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(DetectEncoding(c.Bytes), c.Expected) << c.Bytes;
    EXPECT_EQ(EncodingFromName("GBK"), TextEncoding::Gb18030);
    EXPECT_EQ(EncodingFromName("utf8"), TextEncoding::Utf8);
    EXPECT_EQ(EncodingFromName("Big-5"), TextEncoding::Big5);
    EXPECT_EQ(EncodingFromName("latin1"), std::nullopt);
}

TEST(RecordText, DecodesAcrossChunksAndStopsAtTheFirstBadByte) {
    // "a" then 40,000 times 车 in GB18030: a character straddles every 64 KiB chunk boundary.
    std::string gb = "a";
    std::string utf8 = "a";
    for (int i = 0; i < 40000; ++i) {
        gb += "\xB3\xB5";
        utf8 += "车";
    }
    {
        std::istringstream source(gb);
        DecodingStreamBuf buf(source, "", TextEncoding::Gb18030);
        std::istream in(&buf);
        EXPECT_EQ(ReadAll(in), utf8);
        EXPECT_EQ(buf.Error(), "");
    }
    {
        // What comes before the fault is handed out; the fault names the encoding and the offset.
        std::istringstream source(std::string("\xB3\xB5x\x81\x20tail", 8));
        DecodingStreamBuf buf(source, "", TextEncoding::Gb18030);
        std::istream in(&buf);
        EXPECT_EQ(ReadAll(in), "车x");
        EXPECT_EQ(buf.Error(), "the bytes at offset 3 (0x81 0x20) are not valid GB18030");
    }
    {
        // A byte order mark is dropped; a text ending inside a character is a fault.
        std::istringstream source(std::string("\xEF\xBB\xBF" "ab\xE8\xBD", 7));
        DecodingStreamBuf buf(source, "", TextEncoding::Utf8);
        std::istream in(&buf);
        EXPECT_EQ(ReadAll(in), "ab");
        EXPECT_EQ(buf.Error(), "the bytes at offset 5 (0xE8 0xBD) are not a whole character in UTF-8");
    }
    {
        // The sample already read comes first.
        std::istringstream source("\xA8\xAE");
        DecodingStreamBuf buf(source, "\xB0\xA8", TextEncoding::Big5);
        std::istream in(&buf);
        EXPECT_EQ(ReadAll(in), "馬車");
    }
}
