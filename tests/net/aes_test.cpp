/*
 * Pins down the cipher that turns a text key into AES-128-CBC, with the same sixteen bytes serving
 * as key and IV. Fixed ciphertexts tie the output to an outside implementation, so a change that
 * still round-trips but alters the bytes is caught. The byte overloads work on raw ciphertext and
 * the string overloads on Base64. Decryption returns an empty optional on bad input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/aes.h"

using Kesto::AES;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes Hex(const std::string& hex) {
    Bytes out;
    // Takes two digits at a time, so "dc6f" gives 0xDC, 0x6F. A leftover odd digit is dropped.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

TEST(AES, KeyTextIsCutOrZeroPaddedToSixteenBytes) {
    AES::Cipher shortKey = AES::GetCipher("abc");
    Bytes expected = {'a', 'b', 'c', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(shortKey.Key.begin(), shortKey.Key.end()), expected);
    // The IV is the padded key itself, so equal key and text give equal ciphertext.
    EXPECT_EQ(Bytes(shortKey.IV.begin(), shortKey.IV.end()), expected);

    AES::Cipher longKey = AES::GetCipher("0123456789abcdefXYZ");
    EXPECT_EQ(Bytes(longKey.Key.begin(), longKey.Key.end()), Text("0123456789abcdef"));
    // Only the first 16 bytes count.
    EXPECT_EQ(AES::Encrypt(Text("payload"), "0123456789abcdefXYZ"), AES::Encrypt(Text("payload"), "0123456789abcdef"));
}

// Ciphertexts computed independently with `openssl enc -aes-128-cbc -K <key> -iv <key>`.
TEST(AES, MatchesReferenceCiphertexts) {
    struct Case {
        std::string key, plain, cipherHex;
    };
    const Case cases[] = {
        {"abc", "hello", "dc6f04f0cabf27d43351b97f919a70d0"},
        // A whole block of plain text gains a whole block of padding.
        {"Tk8$vQ3pWn+5rJ?x", "0123456789abcdef",
         "b11a339c8a310788efb741043eb569896c642c147838c6871be71050c945d941"},
    };
    for (const Case& c : cases) {
        Bytes cipher = AES::Encrypt(Text(c.plain), c.key);
        EXPECT_EQ(cipher, Hex(c.cipherHex)) << c.key;
        auto back = AES::Decrypt(cipher, c.key);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, Text(c.plain));
    }
    EXPECT_EQ(AES::Encrypt(std::string("hello"), "0123456789abcdef"), "MOfLtxzZ0YgS4+5cPylFYw==");
    EXPECT_EQ(AES::Decrypt(std::string("MOfLtxzZ0YgS4+5cPylFYw=="), "0123456789abcdef"), std::optional<std::string>("hello"));
    // Padding is added even to empty input, which therefore becomes one full block.
    EXPECT_EQ(AES::Encrypt(Bytes{}, "abc").size(), 16u);
}

TEST(AES, DecryptRejectsWhatIsNotCiphertext) {
    EXPECT_FALSE(AES::Decrypt(Bytes{}, "abc"));
    // Fifteen bytes are not a whole number of 16-byte blocks.
    EXPECT_FALSE(AES::Decrypt(Bytes(15, 1), "abc"));
    Bytes cipher = AES::Encrypt(Text("hello"), "abc");
    EXPECT_FALSE(AES::Decrypt(cipher, "abd"));  // wrong key: the padding does not check out
    EXPECT_FALSE(AES::Decrypt(std::string("not base64!"), "abc"));
}
