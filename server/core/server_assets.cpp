/*
 * Picks the assets folder from the environment, the installed layout or the build, in that order,
 * and reads the key text out of the JSON settings file in such a folder.
 */
#include "server/core/server_assets.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#ifndef PAVORO_SERVER_ASSET_DIR
#error "PAVORO_SERVER_ASSET_DIR must name the assets folder"
#endif

namespace ServerAssets {

std::string Root() {
    const char* env = std::getenv("PAVORO_ASSETS");
    // A variable that is set but empty counts as not set.
    if (env && env[0]) return env;
#ifdef PAVORO_INSTALLED_ASSETS
    // An installed server keeps its settings beside the client's assets.
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path installed = (exe.parent_path() / PAVORO_INSTALLED_ASSETS).lexically_normal();
    // The error of read_symlink is tested before ec is used again. The folder counts only if the
    // settings file is in it; otherwise the built-in one is returned.
    if (!ec && std::filesystem::is_regular_file(installed / SettingsPath, ec)) return installed.string();
#endif
    return PAVORO_SERVER_ASSET_DIR;
}

std::optional<std::string> LoadKey(const std::string& root, std::string* error) {
    const std::string path = root + "/" + SettingsPath;
    auto fail = [&](const std::string& why) -> std::optional<std::string> {
        if (error) *error = path + ": " + why;
        return std::nullopt;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot read the file");
    std::ostringstream text;
    text << in.rdbuf();
    // Parsed without exceptions: broken text gives a discarded value, reported like any other
    // non-object.
    const nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
    auto key = j.find("EncryptKey");
    if (key == j.end() || !key->is_string() || key->get<std::string>().empty())
        return fail("no \"EncryptKey\" text");
    return key->get<std::string>();
}

}  // namespace ServerAssets
