#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "net/raw_bytes.h"

// One outbound frame: the four header bytes, then the payload. The server sends in the clear.
class Frame {
public:
    Frame(uint8_t category, uint8_t flag, int capacity = 8192) : mBytes(Kesto::RawBytes::Create(capacity)) {
        mBytes.PutByte(category);
        mBytes.PutByte(flag);
        mBytes.PutByte(0);
        mBytes.PutByte(0);
    }
    Frame& Byte(uint8_t v) { mBytes.PutByte(v); return *this; }
    Frame& Int(int32_t v) { mBytes.PutInt(v); return *this; }
    Frame& Long(int64_t v) { mBytes.PutLong(v); return *this; }
    Frame& Str(std::string_view v) { mBytes.PutString(v); return *this; }
    std::vector<uint8_t> Bytes() const { return mBytes.GetByteArray(std::string_view{}); }

private:
    Kesto::RawBytes mBytes;
};
