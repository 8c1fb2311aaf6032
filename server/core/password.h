#pragma once
#include <cstdint>
#include <string>

// Password hashing on libsodium's crypto_pwhash (Argon2id, salted, self-describing text).
// The plain password is never stored or logged.
class Password {
public:
    // Empty when hashing failed (out of memory).
    static std::string Hash(const std::string& plain, uint64_t opsLimit, size_t memLimit);
    static bool Verify(const std::string& hash, const std::string& plain);
};
