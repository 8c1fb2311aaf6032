#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Kesto {

// Thrown by GetString when a frame states a string length it does not carry (or a negative one).
// The dispatch catches it: the handler stops where it was and the endpoint goes on.
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Cursor-based reader and writer of frames. Little-endian whatever the host; fixed-width reads
// past the end yield 0 and keep the cursor, fixed-width writes that do not fit are dropped.
// A buffer made by Create owns a fixed array that never grows; a buffer given a frame by SetData
// reads it in place (the caller keeps the bytes alive) and takes no writes.
class RawBytes {
public:
    RawBytes() = default;
    RawBytes(const RawBytes&) = delete;
    RawBytes& operator=(const RawBytes&) = delete;
    RawBytes(RawBytes&&) = default;
    RawBytes& operator=(RawBytes&&) = default;

    static RawBytes Create(int capacity);

    void SetData(const uint8_t* data, size_t size);
    void SetData(const std::vector<uint8_t>& data) { SetData(data.data(), data.size()); }

    void Rewind();
    int GetSize() const { return mCursor; }
    int Length() const { return mLength; }
    void Skip(int n);

    uint8_t GetByte();
    int16_t GetShort();
    int32_t GetInt();
    int64_t GetLong();
    float GetFloat();
    double getDouble();
    // Throws DecodeError for a negative length or one that runs past the end.
    std::string GetString();

    void PutByte(uint8_t value);
    void PutShort(int16_t value);
    void PutInt(int32_t value);
    void PutLong(int64_t value);
    void PutFloat(float value);
    void PutDouble(double value);
    // False (and the buffer marked failed until the next Rewind) when the text does not fit
    // or is longer than a short can count.
    bool PutString(std::string_view value);
    // A string put failed since the last Rewind: the message must not be sent.
    bool Failed() const { return mFailed; }

    // The frame written so far; encrypted after the header when byte 2 is 1 (under
    // EndPoint::KEY, or the key given).
    std::vector<uint8_t> GetByteArray() const;
    std::vector<uint8_t> GetByteArray(std::string_view key) const;
    std::vector<uint8_t> GetEncryptedByteArray() const;
    std::vector<uint8_t> GetEncryptedByteArray(std::string_view key) const;

    const uint8_t* Data() const { return mData; }

private:
    bool CanRead(int n) const { return n >= 0 && mLength - mCursor >= n; }
    bool CanWrite(int n) const { return mWritable && n >= 0 && mLength - mCursor >= n; }
    uint64_t ReadLE(int width);
    void WriteLE(uint64_t value, int width);

    std::vector<uint8_t> mOwned;
    const uint8_t* mData = nullptr;
    int mLength = 0;
    int mCursor = 0;
    bool mWritable = false;
    bool mFailed = false;
};

}  // namespace Kesto
