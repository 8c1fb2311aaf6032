#pragma once
// The links of the information screens, settings of the client configuration
// (assets/config/client.json): the game's store page, its website and support address, the
// terms page and the list of other games shown by the about screen.
#include <string>
#include <string_view>
#include <vector>

class IAssets;

// One entry of the about screen's list of games: a name (a language key) and a link per platform.
struct MoreGameData {
    std::string Name;
    std::string AndroidUrl;
    std::string iOSUrl;
    std::string macOSUrl;
    std::string DesktopUrl;  // Linux and Windows desktops

    // The link of the running platform, this desktop build's own when it has one.
    const std::string& UrlForThisPlatform() const;
};

struct InfoLinks {
    std::string StoreUrl;
    std::string WebsiteUrl;
    std::string SupportEmail;
    std::string TermsUrl;
    std::vector<MoreGameData> Games;

    // Missing keys read as empty; a text that is not a JSON object gives no links at all.
    static InfoLinks Parse(std::string_view json);
    static InfoLinks Load(const IAssets& assets);

    // Loaded by the composition root.
    static inline InfoLinks* Current = nullptr;
};

// Opens a link with the platform's URL opener (which refuses all but web and mail links); false
// for an empty link or a refusal.
bool OpenLink(const std::string& url);
