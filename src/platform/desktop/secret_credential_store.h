#pragma once
// The saved account password in the desktop's Secret Service (GNOME Keyring, KWallet), through
// libsecret. Without a session bus that offers the service, nothing is kept anywhere.
#include <optional>
#include <string>

#include "platform/credential_store.h"

class SecretCredentialStore : public ICredentialStore {
public:
    // `account` tells entries apart (one per installation is enough).
    explicit SecretCredentialStore(std::string account = "default") : mAccount(std::move(account)) {}
    bool Available() const override;
    std::optional<std::string> Load() override;
    bool Store(const std::string& secret) override;

private:
    std::string mAccount;
    mutable int mAvailable = -1;  // unknown until first asked
};
