#pragma once
// About the game: its name and version, a line on what it is, its links and the other games.
#include <string>
#include <vector>

#include "ui/base_effect_dialog.h"
#include "ui/info_links.h"
#include "ui/scene_refs.h"

class AboutDialog : public BaseEffectDialog {
public:
    static inline AboutDialog* instance = nullptr;

    std::vector<MoreGameData> Games;
    Label* Version = nullptr;
    Button* WebsiteButton = nullptr;
    Button* SupportButton = nullptr;
    Button* CloseButton = nullptr;
    std::string WebsiteUrl, SupportUrl;

    static const SceneRefs<AboutDialog>& Refs();

    AboutDialog() = default;
    AboutDialog(const AboutDialog&) = delete;
    // Builds the dialog (inactive) with a button per game of `links`.
    static AboutDialog* Create(Node* parent, const InfoLinks& links);

    // Opens Games[index]'s link for the running platform.
    void OnOpenURLButton(int32_t index);
    void OnClickUrl(const std::string& url);
    void OnWebsite() { OnClickUrl(WebsiteUrl); }
    void OnSupport() { OnClickUrl(SupportUrl); }
    void OnClose() { Hide(); }

protected:
    void OnCreated() override { instance = this; }
    void OnDestroyed() override {
        if (instance == this) instance = nullptr;
    }
};
