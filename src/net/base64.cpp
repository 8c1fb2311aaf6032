/*
 * Converts between bytes and Base64 text with OpenSSL's block routines. Decoding checks the text
 * itself first, because EVP_DecodeBlock skips some surrounding whitespace and does not report how
 * much padding there was.
 */
#include "net/base64.h"

#include <openssl/evp.h>

namespace Kesto {

std::string Base64Encode(const uint8_t* data, size_t size) {
    // Four characters for each started group of three bytes: 4 bytes give 8. EVP_EncodeBlock also
    // writes a closing NUL, which lands on the string's own terminator.
    std::string out(4 * ((size + 2) / 3), '\0');
    if (size == 0) return out;
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}

std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    if (text.empty()) return std::vector<uint8_t>{};
    for (char c : text) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                  c == '/' || c == '=';
        if (!ok) return std::nullopt;
    }
    // '=' may only close the text, at most twice.
    size_t pad = 0;
    while (pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
    if (pad > 2) return std::nullopt;
    if (text.substr(0, text.size() - pad).find('=') != std::string_view::npos) return std::nullopt;

    // "TQ==" makes room for 3 bytes and decodes to 3; its two padding characters are then taken
    // off, leaving 1.
    std::vector<uint8_t> out(3 * (text.size() / 4));
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}

}  // namespace Kesto
