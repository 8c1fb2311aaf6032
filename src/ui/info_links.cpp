/*
 * Reads the links of the information screens from JSON text and passes links to the platform to
 * open.
 */
#include "ui/info_links.h"

#include <nlohmann/json.hpp>

#include "platform/services.h"

namespace {

// A key that is absent or holds something other than a string reads as empty, so one odd entry
// doesn't lose the others.
std::string Text(const nlohmann::json& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

const std::string& MoreGameData::UrlForThisPlatform() const {
#if defined(__ANDROID__)
    return AndroidUrl;
#elif defined(__APPLE__)
    return macOSUrl;
#else
    // A game without a desktop link offers its Android one, which may be empty too.
    return DesktopUrl.empty() ? AndroidUrl : DesktopUrl;
#endif
}

InfoLinks InfoLinks::Parse(std::string_view json) {
    InfoLinks links;
    // With exceptions turned off, malformed text yields a discarded value; that is not an object,
    // so the empty links are returned.
    auto root = nlohmann::json::parse(json, nullptr, false);
    if (!root.is_object()) return links;
    links.StoreUrl = Text(root, "StoreUrl");
    links.WebsiteUrl = Text(root, "WebsiteUrl");
    links.SupportEmail = Text(root, "SupportEmail");
    links.TermsUrl = Text(root, "TermsUrl");
    auto games = root.find("MoreGames");
    if (games != root.end() && games->is_array())
        for (const auto& g : *games)
            if (g.is_object())
                links.Games.push_back({Text(g, "Name"), Text(g, "AndroidUrl"), Text(g, "iOSUrl"), Text(g, "macOSUrl"),
                                       Text(g, "DesktopUrl")});
    return links;
}

InfoLinks InfoLinks::Load(const IAssets& assets) {
    auto text = assets.ReadText("config/client.json");
    return text ? Parse(*text) : InfoLinks{};
}

// The empty check comes first, so the opener is not called without a link.
bool OpenLink(const std::string& url) { return !url.empty() && Platform::UrlOpener().Open(url); }
