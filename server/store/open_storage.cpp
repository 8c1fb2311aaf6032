/*
 * Chooses the storage backend from the prefix of an address, opens it and hands it over ready for
 * use. The address is checked first, so whatever is not PostgreSQL after that check must carry the
 * sqlite prefix.
 */
#include "server/store/open_storage.h"

#include <filesystem>

#include "server/store/postgres_storage.h"
#include "server/store/sqlite_storage.h"

namespace {
constexpr std::string_view kSqlite = "sqlite:";

// compare clamps to the length of `s`, so an address shorter than the prefix is simply unequal.
bool StartsWith(const std::string& s, std::string_view head) { return s.compare(0, head.size(), head) == 0; }
bool IsPostgres(const std::string& address) {
    return StartsWith(address, "postgresql://") || StartsWith(address, "postgres://");
}
}  // namespace

bool IsStoreAddress(const std::string& address) {
    return (StartsWith(address, kSqlite) && address.size() > kSqlite.size()) || IsPostgres(address);
}

std::unique_ptr<Storage> OpenStorage(const std::string& address, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<Storage> {
        if (error) *error = why;
        return nullptr;
    };
    if (!IsStoreAddress(address)) return fail("not a store: " + address + " (sqlite:PATH or postgresql://...)");
    if (IsPostgres(address)) {
        auto s = std::make_unique<PostgresStorage>();
        if (!s->Open(address)) return fail("cannot use the PostgreSQL store: " + s->LastError());
        return s;
    }
    const std::string path = address.substr(kSqlite.size());
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ec;
    // For "sqlite:data/a.db" this creates "data". An error in `ec` is not reported here; Open then
    // fails if the directory is missing.
    if (!parent.empty() && path != ":memory:") std::filesystem::create_directories(parent, ec);
    auto s = std::make_unique<SqliteStorage>();
    if (!s->Open(path)) return fail("cannot open " + path + ": " + s->LastError());
    return s;
}
