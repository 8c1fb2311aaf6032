#include "record_text.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <istream>

namespace {

constexpr size_t kSampleBytes = 1 << 20;  // what detection looks at
constexpr size_t kChunkBytes = 64 * 1024;

// The C library takes the names in any letter case.
std::string IconvName(TextEncoding e) { return std::string(EncodingName(e)); }

size_t BomLength(std::string_view s, TextEncoding e) {
    auto starts = [&](std::string_view bom) { return s.substr(0, bom.size()) == bom; };
    switch (e) {
        case TextEncoding::Utf8: return starts("\xEF\xBB\xBF") ? 3 : 0;
        case TextEncoding::Utf16Le: return starts("\xFF\xFE") ? 2 : 0;
        case TextEncoding::Utf16Be: return starts("\xFE\xFF") ? 2 : 0;
        case TextEncoding::Gb18030: return starts("\x84\x31\x95\x33") ? 4 : 0;
        case TextEncoding::Big5: break;
    }
    return 0;
}

// The code points of `bytes` decoded as `e`; nullopt when a byte sequence is not valid in it. A
// sequence cut off at the end is left out, not refused: the sample may end inside a character.
std::optional<std::u32string> DecodeSample(std::string_view bytes, TextEncoding e) {
    const iconv_t cd = iconv_open("UTF-32LE", IconvName(e).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::u32string out(bytes.size() + 1, U'\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* o = reinterpret_cast<char*>(out.data());
    size_t outLeft = out.size() * sizeof(char32_t);
    const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    const int err = errno;
    iconv_close(cd);
    if (r == static_cast<size_t>(-1) && !(err == EINVAL && inLeft < 4)) return std::nullopt;
    out.resize((out.size() * sizeof(char32_t) - outLeft) / sizeof(char32_t));
    return out;
}

// Characters that game records are full of, in both scripts: the pieces, the moves and numerals
// of the notation, and the words of events, results and dates.
constexpr std::u32string_view kRecordCharacters =
    U"车車俥马馬傌炮砲包相象仕士帅帥将將兵卒进進退平前后後中一二三四五六七八九十"
    U"红紅黑先胜勝负負和局赛賽杯年月日第轮輪届屆全国國棋冠军軍对對队隊市省大人方手的是了不在有个個为為上下";

// How much a decoding reads like a game record: characters of records count for it, characters of
// the private use area (where a wrong two-byte reading of symbols lands) against it.
long RecordScore(const std::u32string& text) {
    long score = 0;
    for (char32_t c : text) {
        if (c < 0x80) continue;
        if (kRecordCharacters.find(c) != std::u32string_view::npos) ++score;
        else if (c >= 0xE000 && c <= 0xF8FF) --score;
    }
    return score;
}

}  // namespace

std::string_view EncodingName(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf16Le: return "UTF-16LE";
        case TextEncoding::Utf16Be: return "UTF-16BE";
        case TextEncoding::Gb18030: return "GB18030";
        case TextEncoding::Big5: return "Big5";
        case TextEncoding::Utf8: break;
    }
    return "UTF-8";
}

std::optional<TextEncoding> EncodingFromName(std::string_view name) {
    std::string key;
    for (char c : name)
        if (c != '-' && c != '_') key += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (key == "utf8") return TextEncoding::Utf8;
    if (key == "utf16le") return TextEncoding::Utf16Le;
    if (key == "utf16be") return TextEncoding::Utf16Be;
    if (key == "gb18030" || key == "gbk" || key == "gb2312" || key == "cp936") return TextEncoding::Gb18030;
    if (key == "big5" || key == "cp950") return TextEncoding::Big5;
    return std::nullopt;
}

std::optional<TextEncoding> DetectEncoding(std::string_view sample) {
    for (TextEncoding e : {TextEncoding::Utf8, TextEncoding::Utf16Le, TextEncoding::Utf16Be, TextEncoding::Gb18030})
        if (BomLength(sample, e) > 0) return e;
    if (DecodeSample(sample, TextEncoding::Utf8)) return TextEncoding::Utf8;
    const std::optional<std::u32string> gb = DecodeSample(sample, TextEncoding::Gb18030);
    const std::optional<std::u32string> big5 = DecodeSample(sample, TextEncoding::Big5);
    if (gb && big5) return RecordScore(*big5) > RecordScore(*gb) ? TextEncoding::Big5 : TextEncoding::Gb18030;
    if (gb) return TextEncoding::Gb18030;
    if (big5) return TextEncoding::Big5;
    return std::nullopt;
}

DecodingStreamBuf::DecodingStreamBuf(std::istream& source, std::string head, TextEncoding encoding)
    : mSource(source), mEncoding(encoding), mIconv(iconv_open("UTF-8", IconvName(encoding).c_str())), mIn(std::move(head)) {
    if (mIconv == reinterpret_cast<void*>(-1)) {
        mIconv = nullptr;
        mError = "the C library cannot convert from " + IconvName(encoding);
    }
    setg(nullptr, nullptr, nullptr);
}

DecodingStreamBuf::~DecodingStreamBuf() {
    if (mIconv) iconv_close(static_cast<iconv_t>(mIconv));
}

DecodingStreamBuf::int_type DecodingStreamBuf::underflow() {
    while (gptr() == egptr()) {
        if (!Fill()) return traits_type::eof();
    }
    return traits_type::to_int_type(*gptr());
}

// Converts the next chunk into mOut; false at the end of the text (or at a fault).
bool DecodingStreamBuf::Fill() {
    if (!mError.empty() || !mIconv) return false;
    if (mIn.size() < kChunkBytes && !mSourceDone) {
        std::array<char, kChunkBytes> chunk;
        mSource.read(chunk.data(), chunk.size());
        mIn.append(chunk.data(), static_cast<size_t>(mSource.gcount()));
        if (!mSource) mSourceDone = true;
    }
    if (mFirst) {
        // A byte order mark is no text; wait for enough bytes to tell.
        if (mIn.size() < 4 && !mSourceDone) return true;
        const size_t bom = BomLength(mIn, mEncoding);
        mIn.erase(0, bom);
        mConsumed += bom;
        mFirst = false;
    }
    if (mIn.empty()) return false;
    mOut.resize(mIn.size() * 4 + 16);  // no encoding here takes more than four UTF-8 bytes a byte
    char* in = mIn.data();
    size_t inLeft = mIn.size();
    char* out = mOut.data();
    size_t outLeft = mOut.size();
    const size_t r = iconv(static_cast<iconv_t>(mIconv), &in, &inLeft, &out, &outLeft);
    const int err = errno;
    const size_t used = mIn.size() - inLeft;
    if (r == static_cast<size_t>(-1) && (err == EILSEQ || (err == EINVAL && mSourceDone))) {
        char bytes[32];
        const auto b0 = static_cast<unsigned char>(mIn[used]);
        if (inLeft > 1)
            std::snprintf(bytes, sizeof bytes, "0x%02X 0x%02X", b0, static_cast<unsigned char>(mIn[used + 1]));
        else
            std::snprintf(bytes, sizeof bytes, "0x%02X", b0);
        mError = "the bytes at offset " + std::to_string(mConsumed + used) + " (" + bytes + ") are not " +
                 (err == EINVAL ? "a whole character in " : "valid ") + std::string(EncodingName(mEncoding));
    }
    mConsumed += used;
    mIn.erase(0, used);
    const size_t produced = mOut.size() - outLeft;
    setg(mOut.data(), mOut.data(), mOut.data() + produced);
    // What was converted before a fault is still handed out; the fault then ends the text.
    return produced > 0 || (mError.empty() && (!mSourceDone || used > 0));
}

std::optional<DecodedInput> OpenDecoded(std::istream& source, std::optional<TextEncoding> forced, std::string* why) {
    std::string head(kSampleBytes, '\0');
    source.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(source.gcount()));
    DecodedInput d;
    if (forced) {
        d.Encoding = *forced;
    } else if (const std::optional<TextEncoding> found = DetectEncoding(head)) {
        d.Encoding = *found;
    } else {
        if (why) *why = "the text is neither UTF-8, GB18030 nor Big5 (give --encoding)";
        return std::nullopt;
    }
    d.Buffer = std::make_unique<DecodingStreamBuf>(source, std::move(head), d.Encoding);
    d.Stream = std::make_unique<std::istream>(d.Buffer.get());
    return d;
}
