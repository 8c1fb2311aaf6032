#pragma once
#include <cstdint>
#include <string>

#include "net/raw_bytes.h"

// What the decoders share.
namespace DecodeDetail {

// A code byte as its enumeration; unnamed values are kept.
template <class E>
E Byte(Kesto::RawBytes& in) {
    return static_cast<E>(in.GetByte());
}

// A count of entries of entryBytes each, as announced before them. Like a string length that runs
// past the end, a count the rest of the frame cannot hold (or a negative one) is a decoding error,
// so a short frame never makes a decoder fill a list with zeros.
inline int Count(const Kesto::RawBytes& in, int64_t count, int entryBytes) {
    const int64_t left = in.Length() - in.GetSize();
    if (count < 0 || count * entryBytes > left)
        throw Kesto::DecodeError("count " + std::to_string(count) + " runs past the end of the frame");
    return static_cast<int>(count);
}

}  // namespace DecodeDetail
