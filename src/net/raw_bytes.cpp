/*
 * Frames are read and written through a single cursor that both directions share. Create sets up a
 * zero-filled array of its own, SetData points at the caller's bytes instead, and from there the
 * typed calls check the remaining space before handing over to ReadLE or WriteLE. The finishing
 * calls copy what lies before the cursor, not the full length, so moving the cursor changes what
 * they return.
 */
#include "net/raw_bytes.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include "net/aes.h"
#include "net/end_point.h"

namespace Kesto {

RawBytes RawBytes::Create(int capacity) {
    RawBytes b;
    b.mOwned.assign(static_cast<size_t>(std::max(capacity, 0)), 0);
    // Reads go through mData and writes through mOwned, so both must refer to the same array.
    // Moving the object keeps this true, because a moved vector hands over its storage.
    b.mData = b.mOwned.data();
    b.mLength = static_cast<int>(b.mOwned.size());
    b.mWritable = true;
    return b;
}

void RawBytes::SetData(const uint8_t* data, size_t size) {
    mOwned.clear();
    mOwned.shrink_to_fit();
    mData = data;
    mLength = static_cast<int>(std::min<size_t>(size, INT_MAX));
    mCursor = 0;
    mWritable = false;
    mFailed = false;
}

void RawBytes::Rewind() {
    mCursor = 0;
    mFailed = false;
}

void RawBytes::Skip(int n) {
    if (n <= 0) return;
    // Comparing with the bytes left avoids overflow in mCursor + n. At cursor 8 of 10, skipping 5
    // stops at 10.
    mCursor = mLength - mCursor < n ? mLength : mCursor + n;
}

// The caller must have checked CanRead(width), as nothing is checked here. Bytes 34 12 read with
// width 2 give 0x1234.
uint64_t RawBytes::ReadLE(int width) {
    uint64_t v = 0;
    for (int i = 0; i < width; ++i) v |= static_cast<uint64_t>(mData[mCursor + i]) << (8 * i);
    mCursor += width;
    return v;
}

void RawBytes::WriteLE(uint64_t value, int width) {
    for (int i = 0; i < width; ++i) mOwned[static_cast<size_t>(mCursor + i)] = static_cast<uint8_t>(value >> (8 * i));
    mCursor += width;
}

uint8_t RawBytes::GetByte() { return CanRead(1) ? static_cast<uint8_t>(ReadLE(1)) : 0; }
int16_t RawBytes::GetShort() { return CanRead(2) ? static_cast<int16_t>(ReadLE(2)) : 0; }
int32_t RawBytes::GetInt() { return CanRead(4) ? static_cast<int32_t>(ReadLE(4)) : 0; }
int64_t RawBytes::GetLong() { return CanRead(8) ? static_cast<int64_t>(ReadLE(8)) : 0; }
float RawBytes::GetFloat() { return CanRead(4) ? std::bit_cast<float>(static_cast<uint32_t>(ReadLE(4))) : 0.0f; }
double RawBytes::getDouble() { return CanRead(8) ? std::bit_cast<double>(ReadLE(8)) : 0.0; }

std::string RawBytes::GetString() {
    // With fewer than two bytes left this is 0, and the result is an empty string. When a throw
    // follows, the length has already been consumed.
    int n = GetShort();
    if (n < 0) throw DecodeError("negative string length");
    if (!CanRead(n)) throw DecodeError("string runs past the end of the frame");
    std::string s(reinterpret_cast<const char*>(mData + mCursor), static_cast<size_t>(n));
    mCursor += n;
    return s;
}

void RawBytes::PutByte(uint8_t value) { if (CanWrite(1)) WriteLE(value, 1); }
void RawBytes::PutShort(int16_t value) { if (CanWrite(2)) WriteLE(static_cast<uint16_t>(value), 2); }
void RawBytes::PutInt(int32_t value) { if (CanWrite(4)) WriteLE(static_cast<uint32_t>(value), 4); }
void RawBytes::PutLong(int64_t value) { if (CanWrite(8)) WriteLE(static_cast<uint64_t>(value), 8); }
void RawBytes::PutFloat(float value) { if (CanWrite(4)) WriteLE(std::bit_cast<uint32_t>(value), 4); }
void RawBytes::PutDouble(double value) { if (CanWrite(8)) WriteLE(std::bit_cast<uint64_t>(value), 8); }

bool RawBytes::PutString(std::string_view value) {
    // Both tests come before the first write, so a refused string leaves neither a length nor a
    // moved cursor behind. The size test runs first, which keeps the cast to int in range. A
    // 3-byte text needs 5 bytes free.
    if (value.size() > static_cast<size_t>(SHRT_MAX) || !CanWrite(2 + static_cast<int>(value.size()))) {
        mFailed = true;
        return false;
    }
    int n = static_cast<int>(value.size());
    PutShort(static_cast<int16_t>(n));
    if (n > 0) std::memcpy(mOwned.data() + mCursor, value.data(), static_cast<size_t>(n));
    mCursor += n;
    return true;
}

std::vector<uint8_t> RawBytes::GetByteArray() const { return GetByteArray(EndPoint::KEY); }

std::vector<uint8_t> RawBytes::GetByteArray(std::string_view key) const {
    // Byte 2 of the frame selects encryption, and the length test keeps a shorter buffer from
    // being read there.
    if (mLength > 2 && mData[2] == 1) return GetEncryptedByteArray(key);
    return std::vector<uint8_t>(mData, mData + mCursor);
}

std::vector<uint8_t> RawBytes::GetEncryptedByteArray() const { return GetEncryptedByteArray(EndPoint::KEY); }

std::vector<uint8_t> RawBytes::GetEncryptedByteArray(std::string_view key) const {
    // The first 4 bytes are the header and stay in the clear. Of 20 bytes written, 16 are
    // encrypted; with nothing after the header the result is empty.
    if (mCursor <= 4) return {};
    std::vector<uint8_t> plain(mData + 4, mData + mCursor);
    std::vector<uint8_t> cipher = AES::Encrypt(plain, key);
    // A failed encryption yields an empty result rather than a bare header.
    if (cipher.empty()) return {};
    std::vector<uint8_t> out(mData, mData + 4);
    out.insert(out.end(), cipher.begin(), cipher.end());
    return out;
}

}  // namespace Kesto
