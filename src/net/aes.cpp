/*
 * Encrypts and decrypts whole buffers in one pass through OpenSSL's EVP interface. The overloads
 * that take key text turn it into a Cipher with GetCipher, and both directions end in Run, which
 * makes a fresh context for each call, so calls share no state. The text overloads keep Base64
 * outside the encryption: it is applied after encrypting and removed before decrypting.
 */
#include "net/aes.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "net/base64.h"

namespace Kesto {

namespace {

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

std::optional<std::vector<uint8_t>> Run(bool encrypt, const uint8_t* in, size_t size, const AES::Cipher& cipher) {
    // EVP takes the length as an int. The slack of 32 keeps len1 + len2 within int too, since
    // padding can make the output up to 16 bytes longer than the input.
    if (size > static_cast<size_t>(INT_MAX - 32)) return std::nullopt;
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, cipher.Key.data(), cipher.IV.data(),
                          encrypt ? 1 : 0) != 1) {
        return std::nullopt;
    }
    // Padding adds 1 to 16 bytes, so 5 bytes in give 16 out and 16 give 32; the buffer is cut to
    // the real length at the end.
    std::vector<uint8_t> out(size + 16);
    int len1 = 0, len2 = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &len1, in, static_cast<int>(size)) != 1) return std::nullopt;
    // Writes the last block after what Update produced. When decrypting, this is the step that
    // checks the padding and strips it.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + len1, &len2) != 1) return std::nullopt;
    out.resize(static_cast<size_t>(len1 + len2));
    return out;
}

}  // namespace

AES::Cipher AES::GetCipher(std::string_view secretKey) {
    Cipher c;
    size_t n = std::min<size_t>(secretKey.size(), 16);
    std::copy_n(reinterpret_cast<const uint8_t*>(secretKey.data()), n, c.Key.begin());
    c.IV = c.Key;
    return c;
}

std::vector<uint8_t> AES::Encrypt(const std::vector<uint8_t>& plainBytes, const Cipher& cipher) {
    auto out = Run(true, plainBytes.data(), plainBytes.size(), cipher);
    return out ? std::move(*out) : std::vector<uint8_t>{};
}

std::vector<uint8_t> AES::Encrypt(const std::vector<uint8_t>& plainBytes, std::string_view key) {
    return Encrypt(plainBytes, GetCipher(key));
}

std::string AES::Encrypt(std::string_view plainText, std::string_view key) {
    auto out = Run(true, reinterpret_cast<const uint8_t*>(plainText.data()), plainText.size(), GetCipher(key));
    return out ? Base64Encode(*out) : std::string{};
}

std::optional<std::vector<uint8_t>> AES::Decrypt(const std::vector<uint8_t>& encryptedData, const Cipher& cipher) {
    // Even an empty plaintext encrypts to one full block of padding, so empty input cannot be a
    // ciphertext.
    if (encryptedData.empty() || encryptedData.size() % 16 != 0) return std::nullopt;
    return Run(false, encryptedData.data(), encryptedData.size(), cipher);
}

std::optional<std::vector<uint8_t>> AES::Decrypt(const std::vector<uint8_t>& encryptedBytes, std::string_view key) {
    return Decrypt(encryptedBytes, GetCipher(key));
}

std::optional<std::string> AES::Decrypt(std::string_view encryptedText, std::string_view key) {
    auto bytes = Base64Decode(encryptedText);
    if (!bytes) return std::nullopt;
    auto plain = Decrypt(*bytes, GetCipher(key));
    if (!plain) return std::nullopt;
    return std::string(plain->begin(), plain->end());
}

}  // namespace Kesto
