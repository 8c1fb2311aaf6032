#pragma once
// The one way a frame is written: four header bytes (category, flag, 1 when the payload is
// encrypted, 0), then the payload. The client's senders reuse one buffer each (BeginFrame); the
// server and the tests build a frame in one expression (FrameWriter).
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

#include "net/raw_bytes.h"

namespace Kesto {

// Rewinds the buffer and writes the header of a new frame.
inline void BeginFrame(RawBytes& b, uint8_t category, uint8_t flag, bool encrypt) {
    b.Rewind();
    b.PutByte(category);
    b.PutByte(flag);
    b.PutByte(encrypt ? 1 : 0);
    b.PutByte(0);
}

class FrameWriter {
public:
    FrameWriter(uint8_t category, uint8_t flag, bool encrypt = false, int capacity = 8192)
        : mBytes(RawBytes::Create(capacity)) {
        BeginFrame(mBytes, category, flag, encrypt);
    }
    FrameWriter& Byte(uint8_t v) { mBytes.PutByte(v); return *this; }
    // A reply code or choice (a one-byte enumeration), as its byte.
    template <class E>
        requires std::is_enum_v<E>
    FrameWriter& Byte(E v) { return Byte(static_cast<uint8_t>(v)); }
    FrameWriter& Short(int16_t v) { mBytes.PutShort(v); return *this; }
    FrameWriter& Int(int32_t v) { mBytes.PutInt(v); return *this; }
    FrameWriter& Long(int64_t v) { mBytes.PutLong(v); return *this; }
    FrameWriter& Str(std::string_view v) { mBytes.PutString(v); return *this; }
    // The frame as sent; an encrypted one has its payload encrypted under `key`.
    std::vector<uint8_t> Bytes(std::string_view key = {}) const { return mBytes.GetByteArray(key); }

private:
    RawBytes mBytes;
};

}  // namespace Kesto
