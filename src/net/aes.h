#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kesto {

// AES-128-CBC with PKCS#7. The key text's UTF-8 bytes, cut or zero-padded to 16, serve as both
// key and IV (the server shares the key text, so it must derive the same bytes).
class AES {
public:
    struct Cipher {
        std::array<uint8_t, 16> Key{};
        std::array<uint8_t, 16> IV{};
    };

    static Cipher GetCipher(std::string_view secretKey);

    // Empty only if OpenSSL itself fails; otherwise a multiple of 16, at least 16.
    static std::vector<uint8_t> Encrypt(const std::vector<uint8_t>& plainBytes, const Cipher& cipher);
    static std::vector<uint8_t> Encrypt(const std::vector<uint8_t>& plainBytes, std::string_view key);
    // Standard Base64 of the ciphertext of the text's UTF-8 bytes.
    static std::string Encrypt(std::string_view plainText, std::string_view key);

    // nullopt when the data is not a whole number of blocks or its padding is wrong.
    static std::optional<std::vector<uint8_t>> Decrypt(const std::vector<uint8_t>& encryptedData, const Cipher& cipher);
    static std::optional<std::vector<uint8_t>> Decrypt(const std::vector<uint8_t>& encryptedBytes, std::string_view key);
    static std::optional<std::string> Decrypt(std::string_view encryptedText, std::string_view key);
};

}  // namespace Kesto
