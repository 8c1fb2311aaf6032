#pragma once
// The text encodings of game record files, and a stream that hands the record reader UTF-8 whatever
// the file is written in. Chinese-language collections come in GB18030 (and its subsets GBK and
// GB2312) or Big5 as often as in UTF-8; decoding comes first, so that no byte of a two-byte
// character (a GBK second byte 0x5C is a backslash) is ever read as PGN syntax.
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

enum class TextEncoding { Utf8, Utf16Le, Utf16Be, Gb18030, Big5 };

// "UTF-8", "UTF-16LE", "UTF-16BE", "GB18030", "Big5".
std::string_view EncodingName(TextEncoding encoding);
// A name in any letter case, with or without the hyphen: utf-8, gb18030 (also gbk and gb2312, its
// subsets), big5, utf-16le, utf-16be. nullopt for anything else.
std::optional<TextEncoding> EncodingFromName(std::string_view name);

// The encoding of a text from its opening bytes: a byte order mark names it; else valid UTF-8 is
// UTF-8 (plain ASCII too); else the one of GB18030 and Big5 that decodes the sample, and when both
// do, the one whose decoded characters are more often the characters of game records (pieces,
// moves, numerals, the words of results and events) in its script. A sequence cut off at the end
// of the sample counts as valid. nullopt when none fits.
std::optional<TextEncoding> DetectEncoding(std::string_view sample);

// Reads a byte stream in one encoding and gives its text as UTF-8 (without a byte order mark),
// converted by the C library's iconv. A byte that is not valid in the encoding ends the text; then
// Error() says where and why, naming the encoding.
class DecodingStreamBuf : public std::streambuf {
public:
    // `head` is what has already been taken from `source` (the detection sample); it comes first.
    DecodingStreamBuf(std::istream& source, std::string head, TextEncoding encoding);
    ~DecodingStreamBuf() override;
    DecodingStreamBuf(const DecodingStreamBuf&) = delete;
    DecodingStreamBuf& operator=(const DecodingStreamBuf&) = delete;

    // Empty while every byte so far was valid.
    const std::string& Error() const { return mError; }

protected:
    int_type underflow() override;

private:
    bool Fill();

    std::istream& mSource;
    TextEncoding mEncoding;
    void* mIconv;                // iconv_t
    std::string mIn;             // bytes read and not yet converted
    std::vector<char> mOut;      // converted text handed out through the get area
    size_t mConsumed = 0;        // bytes of the source converted so far, for the error's offset
    bool mSourceDone = false;
    bool mFirst = true;          // a byte order mark may still come
    std::string mError;
};

// The input of the record tool: the sample read, the encoding chosen (or forced) and the decoding
// stream over the rest.
struct DecodedInput {
    TextEncoding Encoding = TextEncoding::Utf8;
    std::unique_ptr<DecodingStreamBuf> Buffer;
    std::unique_ptr<std::istream> Stream;
};
// nullopt, with `why` naming the encodings tried, when `forced` is unset and nothing fits.
std::optional<DecodedInput> OpenDecoded(std::istream& source, std::optional<TextEncoding> forced, std::string* why);
