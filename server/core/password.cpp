/*
 * Hashes and checks passwords through libsodium, after one shared initialisation whose failure
 * makes hashing return an empty string and checking return false.
 */
#include "server/core/password.h"

#include <sodium.h>

#include <algorithm>

namespace {
bool Ready() {
    static const bool ok = sodium_init() >= 0;
    return ok;
}
}  // namespace

std::string Password::Hash(const std::string& plain, uint64_t opsLimit, size_t memLimit) {
    if (!Ready()) return {};
    // Limits below libsodium's minimum are raised, as crypto_pwhash_str would fail on them.
    opsLimit = std::max<uint64_t>(opsLimit, crypto_pwhash_OPSLIMIT_MIN);
    memLimit = std::max<size_t>(memLimit, crypto_pwhash_MEMLIMIT_MIN);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, plain.data(), plain.size(), opsLimit, memLimit) != 0) return {};
    return out;
}

bool Password::Verify(const std::string& hash, const std::string& plain) {
    // STRBYTES includes the terminating zero, hence >=.
    if (!Ready() || hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(hash.c_str(), plain.data(), plain.size()) == 0;
}
