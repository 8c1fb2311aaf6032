#pragma once
// A small tagged tree stored in a compact binary form: the settings record and the
// cache files both use it. In memory every leaf is text; the writer picks the tag
// from the text (see ChooseLeafTag), so a number written as text comes back as the
// same text.
//
// Layout of one node: a tag byte, then
//   1 array   int32 count n, n nodes
//   2 object  int32 count n, n pairs (key string, value node), in insertion order
//   3 text    string
//   4 int     int32
//   5 double  8-byte IEEE-754
//   6 bool    1 byte (0 false, 1 true)
//   7 float   4-byte IEEE-754
// Integers are little-endian. A string is its UTF-8 byte count as an unsigned
// 7-bits-per-byte varint (low group first, high bit = more), then the bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum class BinaryTag : uint8_t {
    Array = 1,
    Object = 2,
    Text = 3,
    Int = 4,
    Double = 5,
    Bool = 6,
    Float = 7,
};

class BinaryNode {
public:
    enum class Kind : uint8_t { Leaf, Array, Object };

    // An empty leaf.
    BinaryNode() = default;
    static BinaryNode Leaf(std::string text);
    static BinaryNode MakeArray();
    static BinaryNode MakeObject();

    Kind GetKind() const { return mKind; }
    bool IsLeaf() const { return mKind == Kind::Leaf; }
    bool IsArray() const { return mKind == Kind::Array; }
    bool IsObject() const { return mKind == Kind::Object; }

    // A leaf's text; "" for an array or object.
    const std::string& Text() const { return mText; }
    // Readings of the text, tolerant as the settings need them:
    //  AsInt: a decimal 32-bit integer (surrounding spaces and a sign allowed), else 0;
    //  AsBool: "true"/"false" in any letter case, otherwise true exactly when the text is not empty.
    int AsInt() const;
    bool AsBool() const;

    // Children: the items of an array, the values of an object (in insertion order).
    size_t Count() const { return mChildren.size(); }
    const BinaryNode& At(size_t i) const { return mChildren[i]; }
    BinaryNode& At(size_t i) { return mChildren[i]; }
    // The key of an object's i-th entry (objects only; i < Count()).
    const std::string& KeyAt(size_t i) const { return mKeys[i]; }

    // Appends to an array (any other node becomes an empty array first). Returns the stored item.
    BinaryNode& Add(BinaryNode item);
    // Sets an object's entry: an existing key keeps its place, a new one goes last
    // (any other node becomes an empty object first). Returns the stored value.
    BinaryNode& Set(std::string key, BinaryNode value);
    BinaryNode& Set(std::string key, std::string text) { return Set(std::move(key), Leaf(std::move(text))); }
    // Removes an object's entry; false when there was none.
    bool Remove(std::string_view key);

    // Object lookup; nullptr when absent or when this is not an object.
    const BinaryNode* Find(std::string_view key) const;
    BinaryNode* Find(std::string_view key);
    // Object lookup that reads a missing key as an empty leaf ("" / 0 / false).
    const BinaryNode& operator[](std::string_view key) const;

    bool operator==(const BinaryNode& other) const;

private:
    Kind mKind = Kind::Leaf;
    std::string mText;
    std::vector<std::string> mKeys;       // objects: parallel to mChildren
    std::vector<BinaryNode> mChildren;
    std::unordered_map<std::string, size_t> mIndex;  // objects: key -> position
};

// The writer's tag for a leaf text: Int when the text is exactly the decimal form of
// an int32, else Float / Double when it is exactly the general-format text of that
// float / double (the shortest digits that read back, at most 9 / 17 of them before an
// exponent takes over: "0.0001", "1E+20", "6.390282240012347E+17"), else Bool for
// "true" / "false", else Text. A float or double node reads back as that same text, so an
// 18-digit number is never a double node.
BinaryTag ChooseLeafTag(std::string_view text);

// Deepest nesting the reader accepts (the top node is depth 1).
inline constexpr int kBinaryNodeMaxDepth = 64;

// Serialises one node.
std::vector<uint8_t> WriteBinaryNode(const BinaryNode& node);
void AppendBinaryNode(const BinaryNode& node, std::vector<uint8_t>& out);

// Parses one node from the start of `bytes`; bytes after it are left unread (the
// number of bytes the node took goes to *consumed when given). On failure returns nullopt and, when `error`
// is given, a message such as "Error deserializing JSON. Unknown tag: 8". Counts
// that claim more than the input holds fail before anything is allocated for them.
std::optional<BinaryNode> ReadBinaryNode(std::span<const uint8_t> bytes, std::string* error = nullptr,
                                         size_t* consumed = nullptr);

// The string length prefix on its own (exposed for tests and other writers).
void AppendVarUInt(uint32_t value, std::vector<uint8_t>& out);
// Reads a length prefix at bytes[pos]; advances pos. nullopt when truncated or over 5 bytes.
std::optional<uint32_t> ReadVarUInt(std::span<const uint8_t> bytes, size_t& pos);
