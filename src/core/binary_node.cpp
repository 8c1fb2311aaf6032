/*
 * Converts a tree of text leaves, arrays and keyed objects to a tagged binary form and back. Each
 * node is written as a tag byte followed by its content, with containers holding a count and then
 * their children. For a leaf the writer picks a typed form only if reading it back gives the very
 * same text, and otherwise stores the text itself; GeneralText serves both sides, so a change to
 * its format changes which tags are chosen as well as what is read. The reader checks every length
 * against the bytes left and stops at the first failure, whose message ReadBinaryNode passes on.
 */
#include "core/binary_node.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>
#include <type_traits>

namespace {

const char* const kErrorPrefix = "Error deserializing JSON. ";

// Most significant digits the general format shows before it turns to an exponent: enough for
// any value of the type to read back exactly.
template <typename F>
constexpr int kRoundTripDigits = sizeof(F) == 4 ? 9 : 17;

// The general-format text of a value: its shortest round-trip digits, written plainly unless the
// decimal point would lie more than kRoundTripDigits (or the digit count, if larger) to the right
// of the first digit or more than three places to its left; then one digit, the rest after a
// point, "E", a sign and at least two exponent digits. 1.5, 0.0001, 1E-05, 1E+20,
// 6.390282240012347E+17, -0, NaN, Infinity.
template <typename F>
std::string GeneralText(F value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    char buf[64];
    // Without a precision, to_chars gives the shortest digits that read back exactly: 1234.5
    // becomes "1.2345e+03". The longest double takes 24 characters, so the buffer cannot run out
    // and res.ec needs no check.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, res.ptr - buf);
    std::string out;
    if (sci.front() == '-') {
        out.push_back('-');
        sci.remove_prefix(1);
    }
    const size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits.push_back(c);
    int exponent = 0;
    // from_chars accepts a minus sign but no plus, so a plus is skipped by hand.
    std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
    // The sign is already in `out`, so negative zero comes out as "-0".
    if (value == 0) {
        out.push_back('0');
        return out;
    }
    // The decimal point sits `scale` digits after the first one's left edge.
    const int count = static_cast<int>(digits.size());
    // For 1234.5 the digits are "12345" and the exponent is 3, so scale is 4 and the point goes
    // after "1234".
    const int scale = exponent + 1;
    // A double of 1e16 has scale 17 and is written out in full, while 1e17 has scale 18 and
    // becomes "1E+17". For a float the switch comes at 1e9, with scale 10 against 9.
    if (scale > std::max(count, kRoundTripDigits<F>) || scale < -3) {
        out.push_back(digits[0]);
        if (count > 1) out.append(".").append(digits, 1);
        const int magnitude = exponent < 0 ? -exponent : exponent;
        out.append(exponent < 0 ? "E-" : "E+");
        if (magnitude < 10) out.push_back('0');
        out.append(std::to_string(magnitude));
    } else if (scale <= 0) {
        // 0.05 has the digit "5" and scale -1, so one zero goes between the point and the digit.
        out.append("0.").append(static_cast<size_t>(-scale), '0').append(digits);
    } else if (scale >= count) {
        // 1500 has the digits "15" and scale 4, so two zeros fill it up.
        out.append(digits).append(static_cast<size_t>(scale - count), '0');
    } else {
        out.append(digits, 0, static_cast<size_t>(scale)).append(".").append(digits, static_cast<size_t>(scale));
    }
    return out;
}

// Succeeds only if the number takes up the whole text: "12a", " 12" and an out-of-range value all
// fail. After a failure `value` may still hold a parsed beginning, such as the 12 of "12a", so
// callers have to go by the result.
template <typename T>
bool ParseWhole(std::string_view text, T& value) {
    if (text.empty()) return false;
    auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

// Parses the text and formats the value again. "007" fails because 7 is written as "7", and "1.50"
// because it would come back as "1.5".
template <typename T>
bool RoundTrips(std::string_view text) {
    T value{};
    if (!ParseWhole(text, value)) return false;
    if constexpr (std::is_integral_v<T>) {
        return std::to_string(value) == text;
    } else {
        return GeneralText(value) == text;
    }
}

// Shifting makes the byte order independent of the machine: 0x12345678 is appended as 78 56 34 12.
template <typename U>
void AppendLittleEndian(U v, std::vector<uint8_t>& out) {
    for (size_t i = 0; i < sizeof(U); ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void AppendU32(uint32_t v, std::vector<uint8_t>& out) { AppendLittleEndian(v, out); }
void AppendU64(uint64_t v, std::vector<uint8_t>& out) { AppendLittleEndian(v, out); }

// The length counts bytes, not characters, and no terminator follows.
void AppendString(std::string_view s, std::vector<uint8_t>& out) {
    AppendVarUInt(static_cast<uint32_t>(s.size()), out);
    out.insert(out.end(), s.begin(), s.end());
}

// The results of ParseWhole can be ignored here, since ChooseLeafTag has just parsed the same text
// as the same type.
void AppendLeaf(const std::string& text, std::vector<uint8_t>& out) {
    BinaryTag tag = ChooseLeafTag(text);
    out.push_back(static_cast<uint8_t>(tag));
    switch (tag) {
        case BinaryTag::Int: {
            int32_t v = 0;
            ParseWhole(text, v);
            AppendU32(static_cast<uint32_t>(v), out);
            break;
        }
        case BinaryTag::Float: {
            float v = 0;
            ParseWhole(text, v);
            AppendU32(std::bit_cast<uint32_t>(v), out);
            break;
        }
        case BinaryTag::Double: {
            double v = 0;
            ParseWhole(text, v);
            AppendU64(std::bit_cast<uint64_t>(v), out);
            break;
        }
        case BinaryTag::Bool:
            out.push_back(text == "true" ? 1 : 0);
            break;
        default:
            AppendString(text, out);
            break;
    }
}

// A forward cursor over bytes it does not own, so they must outlive it. mPos never passes the end
// of mBytes; Remaining relies on that, as its unsigned subtraction would wrap otherwise.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : mBytes(bytes) {}

    std::optional<BinaryNode> Node(int depth) {
        // The root has depth 1 and each container adds one for its children, so the limit bounds
        // the recursion on nested input. A leaf below the limit's last level is refused too.
        if (depth > kBinaryNodeMaxDepth) {
            Fail("Nesting deeper than " + std::to_string(kBinaryNodeMaxDepth));
            return std::nullopt;
        }
        uint8_t tag = 0;
        if (!Byte(tag)) return Truncated();
        switch (tag) {
            case static_cast<uint8_t>(BinaryTag::Array): {
                int32_t n = 0;
                // Every item takes at least its tag byte.
                if (!Count(n, 1)) return std::nullopt;
                BinaryNode node = BinaryNode::MakeArray();
                for (int32_t i = 0; i < n; ++i) {
                    auto item = Node(depth + 1);
                    if (!item) return std::nullopt;
                    node.Add(std::move(*item));
                }
                return node;
            }
            case static_cast<uint8_t>(BinaryTag::Object): {
                int32_t n = 0;
                // Every entry takes at least a key length byte and a tag byte.
                if (!Count(n, 2)) return std::nullopt;
                BinaryNode node = BinaryNode::MakeObject();
                for (int32_t i = 0; i < n; ++i) {
                    std::string key;
                    // String has already recorded its own message, so there is no call to
                    // Truncated here.
                    if (!String(key)) return std::nullopt;
                    auto value = Node(depth + 1);
                    if (!value) return std::nullopt;
                    // A repeated key replaces the earlier value, as Set does.
                    node.Set(std::move(key), std::move(*value));
                }
                return node;
            }
            case static_cast<uint8_t>(BinaryTag::Text): {
                std::string text;
                if (!String(text)) return std::nullopt;
                return BinaryNode::Leaf(std::move(text));
            }
            case static_cast<uint8_t>(BinaryTag::Int): {
                uint32_t v = 0;
                if (!U32(v)) return Truncated();
                // The cast restores the sign: FF FF FF FF reads as "-1".
                return BinaryNode::Leaf(std::to_string(static_cast<int32_t>(v)));
            }
            case static_cast<uint8_t>(BinaryTag::Double): {
                uint64_t v = 0;
                if (!U64(v)) return Truncated();
                return BinaryNode::Leaf(GeneralText(std::bit_cast<double>(v)));
            }
            case static_cast<uint8_t>(BinaryTag::Bool): {
                uint8_t v = 0;
                if (!Byte(v)) return Truncated();
                // Any non-zero byte counts as true, though the writer only produces 0 and 1.
                return BinaryNode::Leaf(v != 0 ? "true" : "false");
            }
            case static_cast<uint8_t>(BinaryTag::Float): {
                uint32_t v = 0;
                if (!U32(v)) return Truncated();
                // Formatted as a float and not widened first: the float nearest 0.1 gives "0.1",
                // while as a double it would give "0.10000000149011612".
                return BinaryNode::Leaf(GeneralText(std::bit_cast<float>(v)));
            }
            default:
                Fail("Unknown tag: " + std::to_string(tag));
                return std::nullopt;
        }
    }

    size_t Position() const { return mPos; }
    const std::string& Error() const { return mError; }

private:
    size_t Remaining() const { return mBytes.size() - mPos; }

    bool Byte(uint8_t& v) {
        if (Remaining() < 1) return false;
        v = mBytes[mPos++];
        return true;
    }

    // Each byte is widened to U before the shift, so the upper bytes of a 64-bit value are kept.
    // If too few bytes are left, nothing is consumed.
    template <typename U>
    bool LittleEndian(U& v) {
        if (Remaining() < sizeof(U)) return false;
        v = 0;
        for (size_t i = 0; i < sizeof(U); ++i) v |= static_cast<U>(mBytes[mPos + i]) << (8 * i);
        mPos += sizeof(U);
        return true;
    }

    bool U32(uint32_t& v) { return LittleEndian(v); }
    bool U64(uint64_t& v) { return LittleEndian(v); }

    // Rejects a count that the remaining bytes cannot hold before the caller's loop starts. With 9
    // bytes left and at least 2 per entry, 4 entries pass and 5 fail. Dividing the remainder
    // avoids a product that could overflow.
    bool Count(int32_t& n, size_t minBytesEach) {
        uint32_t raw = 0;
        if (!U32(raw)) return Fail("Unexpected end of data");
        n = static_cast<int32_t>(raw);
        if (n < 0) return Fail("Negative count: " + std::to_string(n));
        if (static_cast<size_t>(n) > Remaining() / minBytesEach) {
            return Fail("Count " + std::to_string(n) + " exceeds the data");
        }
        return true;
    }

    bool String(std::string& s) {
        // ReadVarUInt moves mPos past the length itself, so the check below compares against the
        // bytes that follow it.
        auto len = ReadVarUInt(mBytes, mPos);
        if (!len) return Fail("Bad string length");
        if (*len > Remaining()) return Fail("String length " + std::to_string(*len) + " exceeds the data");
        s.assign(reinterpret_cast<const char*>(mBytes.data() + mPos), *len);
        mPos += *len;
        return true;
    }

    // Returns nullopt so that Node can record the message and leave in one statement, as Fail's
    // false does for the bool helpers.
    std::nullopt_t Truncated() {
        Fail("Unexpected end of data");
        return std::nullopt;
    }

    bool Fail(const std::string& what) {
        // The innermost failure is the one worth reporting.
        if (mError.empty()) mError = kErrorPrefix + what;
        return false;
    }

    std::span<const uint8_t> mBytes;
    size_t mPos = 0;
    std::string mError;
};

// The casts to unsigned char are required: std::tolower is undefined for negative values, which
// bytes above 0x7F would be where char is signed.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// One shared node that outlives all callers, which lets operator[] return a reference for a
// missing key.
const BinaryNode& EmptyLeaf() {
    static const BinaryNode empty;
    return empty;
}

}  // namespace

BinaryNode BinaryNode::Leaf(std::string text) {
    BinaryNode n;
    n.mText = std::move(text);
    return n;
}

BinaryNode BinaryNode::MakeArray() {
    BinaryNode n;
    n.mKind = Kind::Array;
    return n;
}

BinaryNode BinaryNode::MakeObject() {
    BinaryNode n;
    n.mKind = Kind::Object;
    return n;
}

// Ignores white space around the number and one plus sign, which from_chars would not take: " +42
// " gives 42. Empty text, "1.5" and values outside 32 bits give 0, so a result of 0 does not prove
// that the text was a number.
int BinaryNode::AsInt() const {
    std::string_view t = mText;
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    // A leading '+' is a sign only before a digit ("+-3" is no number).
    if (t.size() > 1 && t[0] == '+' && t[1] >= '0' && t[1] <= '9') t.remove_prefix(1);
    int32_t v = 0;
    return ParseWhole(t, v) ? v : 0;
}

// Any text other than the two words counts as true unless it is empty, so "0" is true.
bool BinaryNode::AsBool() const {
    if (EqualsIgnoreCase(mText, "true")) return true;
    if (EqualsIgnoreCase(mText, "false")) return false;
    return !mText.empty();
}

// A node that is not an array becomes an empty one first and loses its former content. The
// returned reference points into mChildren; use it only until the node changes again.
BinaryNode& BinaryNode::Add(BinaryNode item) {
    if (mKind != Kind::Array) *this = MakeArray();
    mChildren.push_back(std::move(item));
    return mChildren.back();
}

// mKeys and mChildren run in parallel, and mIndex maps each key to its position in both. A known
// key keeps its position and only its value is replaced; a node that is not an object is emptied
// and becomes one.
BinaryNode& BinaryNode::Set(std::string key, BinaryNode value) {
    if (mKind != Kind::Object) *this = MakeObject();
    auto it = mIndex.find(key);
    if (it != mIndex.end()) {
        mChildren[it->second] = std::move(value);
        return mChildren[it->second];
    }
    // The size before the push is the new child's position. The key is copied into the index
    // first, because the next line moves it away.
    mIndex.emplace(key, mChildren.size());
    mKeys.push_back(std::move(key));
    mChildren.push_back(std::move(value));
    return mChildren.back();
}

bool BinaryNode::Remove(std::string_view key) {
    if (mKind != Kind::Object) return false;
    auto it = mIndex.find(std::string(key));
    if (it == mIndex.end()) return false;
    size_t pos = it->second;
    mIndex.erase(it);
    mKeys.erase(mKeys.begin() + static_cast<std::ptrdiff_t>(pos));
    mChildren.erase(mChildren.begin() + static_cast<std::ptrdiff_t>(pos));
    // Everything behind the gap has moved up by one: after removing b from a, b, c, the entry for
    // c goes from 2 to 1.
    for (auto& entry : mIndex) {
        if (entry.second > pos) --entry.second;
    }
    return true;
}

const BinaryNode* BinaryNode::Find(std::string_view key) const {
    if (mKind != Kind::Object) return nullptr;
    auto it = mIndex.find(std::string(key));
    return it == mIndex.end() ? nullptr : &mChildren[it->second];
}

BinaryNode* BinaryNode::Find(std::string_view key) {
    // Casting const away is allowed because this overload is only called on a node that is not
    // const.
    return const_cast<BinaryNode*>(static_cast<const BinaryNode*>(this)->Find(key));
}

// A missing key, or a node that is not an object, yields the empty leaf, so chained lookups such
// as node["a"]["b"] need no check in between.
const BinaryNode& BinaryNode::operator[](std::string_view key) const {
    const BinaryNode* n = Find(key);
    return n ? *n : EmptyLeaf();
}

// Order counts: two objects with the same entries set in a different order are not equal. Leaves
// are compared as text, so "1" and "1.0" differ.
bool BinaryNode::operator==(const BinaryNode& other) const {
    return mKind == other.mKind && mText == other.mText && mKeys == other.mKeys && mChildren == other.mChildren;
}

// Tried in this order, so the 4-byte forms win over the 8-byte one. "0.1" becomes a Float;
// "3000000000" is too large for Int and as a float would print as "3E+09", so it becomes a Double;
// "007" stays Text.
BinaryTag ChooseLeafTag(std::string_view text) {
    if (RoundTrips<int32_t>(text)) return BinaryTag::Int;
    if (RoundTrips<float>(text)) return BinaryTag::Float;
    if (RoundTrips<double>(text)) return BinaryTag::Double;
    if (text == "true" || text == "false") return BinaryTag::Bool;
    return BinaryTag::Text;
}

// Seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes AC 02.
void AppendVarUInt(uint32_t value, std::vector<uint8_t>& out) {
    while (value >= 0x80) {
        out.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<uint8_t>(value));
}

// Five bytes carry 35 bits, so the value is gathered in 64 bits and checked against the 32-bit
// range. A fifth byte that still announces another one fails. pos advances over the bytes read
// even when the result is nullopt.
std::optional<uint32_t> ReadVarUInt(std::span<const uint8_t> bytes, size_t& pos) {
    uint64_t value = 0;
    for (int i = 0; i < 5; ++i) {
        if (pos >= bytes.size()) return std::nullopt;
        uint8_t b = bytes[pos++];
        value |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
        if ((b & 0x80) == 0) {
            if (value > UINT32_MAX) return std::nullopt;
            return static_cast<uint32_t>(value);
        }
    }
    return std::nullopt;
}

void AppendBinaryNode(const BinaryNode& node, std::vector<uint8_t>& out) {
    switch (node.GetKind()) {
        case BinaryNode::Kind::Leaf:
            AppendLeaf(node.Text(), out);
            break;
        case BinaryNode::Kind::Array:
            out.push_back(static_cast<uint8_t>(BinaryTag::Array));
            AppendU32(static_cast<uint32_t>(node.Count()), out);
            for (size_t i = 0; i < node.Count(); ++i) AppendBinaryNode(node.At(i), out);
            break;
        case BinaryNode::Kind::Object:
            out.push_back(static_cast<uint8_t>(BinaryTag::Object));
            // Entries follow in insertion order, each as a bare key without a tag and then its
            // value. An empty key still takes its length byte, which is why the reader can count
            // on two bytes per entry.
            AppendU32(static_cast<uint32_t>(node.Count()), out);
            for (size_t i = 0; i < node.Count(); ++i) {
                AppendString(node.KeyAt(i), out);
                AppendBinaryNode(node.At(i), out);
            }
            break;
    }
}

std::vector<uint8_t> WriteBinaryNode(const BinaryNode& node) {
    std::vector<uint8_t> out;
    AppendBinaryNode(node, out);
    return out;
}

// Bytes after the first complete node are not an error; `consumed` tells the caller where that
// node ended. On failure only `error` is written, on success only `consumed`, and either may be
// null.
std::optional<BinaryNode> ReadBinaryNode(std::span<const uint8_t> bytes, std::string* error, size_t* consumed) {
    Reader reader(bytes);
    auto node = reader.Node(1);
    if (!node) {
        if (error) *error = reader.Error();
        return std::nullopt;
    }
    if (consumed) *consumed = reader.Position();
    return node;
}
