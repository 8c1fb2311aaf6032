#pragma once
#include <memory>
#include <string>

#include "server/core/storage.h"

// The store a server runs on, named as on its command line: "sqlite:PATH" (the embedded default)
// or a PostgreSQL URL ("postgresql://..." or "postgres://..."). Opened, with its schema created or
// brought up to date; nullptr and a message in `error` when it cannot be used.
std::unique_ptr<Storage> OpenStorage(const std::string& address, std::string* error);

// Whether `address` names a store OpenStorage knows (it is not opened).
bool IsStoreAddress(const std::string& address);
