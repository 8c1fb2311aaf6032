#pragma once
#include <optional>
#include <string>

// The server's read-only settings among the application's assets (the key text of the encrypted
// sign-in messages lives there, beside the client's own settings).
namespace ServerAssets {

// The settings file, relative to the assets folder.
inline constexpr const char* SettingsPath = "config/server.json";

// $PAVORO_ASSETS when set, else the assets folder of the source tree this server was built from.
std::string Root();

// "EncryptKey" of the settings file under `root`; nullopt with the reason in `error` (which
// never holds the key).
std::optional<std::string> LoadKey(const std::string& root, std::string* error);

}  // namespace ServerAssets
