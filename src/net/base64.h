#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kesto {

// Standard Base64 with padding (RFC 4648), as the preferences record and packet helpers use it.
std::string Base64Encode(const uint8_t* data, size_t size);
inline std::string Base64Encode(const std::vector<uint8_t>& bytes) { return Base64Encode(bytes.data(), bytes.size()); }
inline std::string Base64Encode(std::string_view text) {
    return Base64Encode(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Strict decode: no whitespace, padding required; nullopt on anything malformed.
std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text);

}  // namespace Kesto
