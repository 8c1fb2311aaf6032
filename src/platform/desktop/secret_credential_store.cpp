/*
 * Keeps an account's password in the desktop's Secret Service through libsecret. Load and Store
 * first ask Available(), which probes the session bus and remembers the answer, and they give up
 * at once when it says no. Schema and account attribute together identify the entry, so lookup,
 * store and clear must pass the same pair. The calls are synchronous and block the calling thread.
 */
#include "platform/desktop/secret_credential_store.h"

#include <libsecret/secret.h>

#include <cstdlib>

#include "platform/engine/log.h"

namespace {

const SecretSchema* Schema() {
    static const SecretSchema schema = [] {
        // Zeroed first, so the attribute after "account" has a null name, which ends the list.
        SecretSchema sc{};
        sc.name = "org.pavoro.Password";
        sc.flags = SECRET_SCHEMA_NONE;
        sc.attributes[0].name = "account";
        sc.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return sc;
    }();
    return &schema;
}

// True when the session bus has the Secret Service running or can start it.
bool BusOffersSecretService() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Checked before connecting, because GLib may otherwise try to launch a bus of its own.
    if (!address || !address[0]) return false;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        if (error) g_error_free(error);
        return false;
    }
    bool found = false;
    // Waits up to 2 seconds a call. Errors are not collected: a failed call returns null, which
    // counts as "not found". The call takes over the floating `args`, so they are not freed here.
    auto ask = [&](const char* method, GVariant* args) -> GVariant* {
        return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus", method, args, nullptr,
                                           G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    };
    if (GVariant* r = ask("NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"))) {
        gboolean owned = FALSE;
        g_variant_get(r, "(b)", &owned);
        found = owned;
        g_variant_unref(r);
    }
    if (!found) {
        // The service is not running, but the bus may be able to start it on demand; this lists
        // the names it can start.
        if (GVariant* r = ask("ListActivatableNames", nullptr)) {
            GVariantIter* iter = nullptr;
            const gchar* name = nullptr;
            g_variant_get(r, "(as)", &iter);
            // "&s" lends a pointer into `r`, so `name` is not freed and `r` must outlive the loop.
            while (g_variant_iter_next(iter, "&s", &name))
                if (g_strcmp0(name, "org.freedesktop.secrets") == 0) found = true;
            g_variant_iter_free(iter);
            g_variant_unref(r);
        }
    }
    g_object_unref(bus);
    return found;
}

}  // namespace

bool SecretCredentialStore::Available() const {
    // A negative value means not asked yet. The answer is then kept, so this object does not
    // notice a service that appears or goes away later.
    if (mAvailable < 0) mAvailable = BusOffersSecretService() ? 1 : 0;
    return mAvailable == 1;
}

std::optional<std::string> SecretCredentialStore::Load() {
    if (!Available()) return std::nullopt;
    GError* error = nullptr;
    gchar* value = secret_password_lookup_sync(Schema(), nullptr, &error, "account", mAccount.c_str(), nullptr);
    if (error) {
        EngineLog::Warning(std::string("credentials: lookup failed: ") + error->message);
        g_error_free(error);
        return std::nullopt;
    }
    // Null without an error means there is no such entry, which is not worth a warning.
    if (!value) return std::nullopt;
    std::string out(value);
    // libsecret's own function wipes the buffer before freeing it; the copy in `out` is an
    // ordinary string.
    secret_password_free(value);
    return out;
}

bool SecretCredentialStore::Store(const std::string& secret) {
    if (!Available()) return false;
    GError* error = nullptr;
    gboolean ok;
    if (secret.empty()) {
        secret_password_clear_sync(Schema(), nullptr, &error, "account", mAccount.c_str(), nullptr);
        // The clear call returns false when there was nothing to remove, so success is judged by
        // the error alone; removing an absent entry is fine.
        ok = error == nullptr;
    } else {
        // Storing again under the same schema and account replaces the earlier password.
        ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, "Pavoro account password",
                                        secret.c_str(), nullptr, &error, "account", mAccount.c_str(), nullptr);
    }
    if (error) {
        EngineLog::Warning(std::string("credentials: store failed: ") + error->message);
        g_error_free(error);
        return false;
    }
    return ok;
}
