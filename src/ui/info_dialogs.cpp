// The small information screens: terms, about, the rate prompt and the version line.
#include "core/setting_data.h"
#include "i18n/language_utils.h"
#include "platform/services.h"
#include "ui/about_dialog.h"
#include "ui/game_version.h"
#include "ui/rate_dialog.h"
#include "ui/term_dialog.h"
#include "ui/ui_kit.h"

// --- TermDialog ---

const SceneRefs<TermDialog>& TermDialog::Refs() {
    static const SceneRefs<TermDialog> refs{
        {"Panel/Scroll", &TermDialog::ScrollRect},
        {"Panel/Close", &TermDialog::CloseButton},
        {"Panel/Web", &TermDialog::WebButton},
    };
    return refs;
}

// Keeps one entry per language, in the order of SettingData::Lang, so that a language index is
// also an index into Pages. A page that is not found still takes its place as null, which stops
// the later ones from shifting, and its path goes into the result. OnBecameActive uses the entries
// without a null check, so it relies on an empty result here.
std::vector<std::string> TermDialog::BindPages() {
    std::vector<std::string> missing;
    Pages.clear();
    for (const std::string& code : SettingData::Lang) {
        const std::string path = "Panel/Scroll/Content/" + code;
        Node* page = Find(path);
        if (!page) missing.push_back(path);
        Pages.push_back(page);
    }
    return missing;
}

void TermDialog::OnCreated() { instance = this; }

// A newer dialog may already have taken `instance`; the test keeps this one's end from clearing
// it.
void TermDialog::OnDestroyed() {
    if (instance == this) instance = nullptr;
}

void TermDialog::OnBecameActive() {
    BaseEffectDialog::OnBecameActive();
    // A negative language turns into a huge size_t, so this one comparison catches both ends of
    // the range and falls back to the first page.
    const size_t shown = static_cast<size_t>(SettingData::Language) < Pages.size() ? SettingData::Language : 0;
    for (size_t i = 0; i < Pages.size(); ++i) Pages[i]->SetActive(i == shown);
    // The content takes the height of the page just chosen, before the position is set, so the
    // position applies to the new height.
    ScrollRect->Content()->SetSizeDelta({0, Pages[shown]->SizeDelta().y});
    ScrollRect->SetVerticalPosition(1);
}

void TermDialog::OnWeb() {
    if (InfoLinks::Current) OpenLink(InfoLinks::Current->TermsUrl);
}

// --- AboutDialog ---

const SceneRefs<AboutDialog>& AboutDialog::Refs() {
    static const SceneRefs<AboutDialog> refs{
        {"Panel/Version/Version", &AboutDialog::Version},
        {"Panel/Website", &AboutDialog::WebsiteButton},
        {"Panel/Support", &AboutDialog::SupportButton},
        {"Panel/Close", &AboutDialog::CloseButton},
    };
    return refs;
}

// The negative test comes first because the cast would hide the sign. With three games, 0 to 2
// open a link and anything else does nothing.
void AboutDialog::OnOpenURLButton(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= Games.size()) return;
    OnClickUrl(Games[static_cast<size_t>(index)].UrlForThisPlatform());
}

void AboutDialog::OnClickUrl(const std::string& url) { OpenLink(url); }

// --- RateDialog ---

const SceneRefs<RateDialog>& RateDialog::Refs() {
    static const SceneRefs<RateDialog> refs{
        {"Panel/Yes", &RateDialog::YesButton},
        {"Panel/No", &RateDialog::NoButton},
        {"Panel/Never", &RateDialog::NeverButton},
    };
    return refs;
}

// True only when the prompt was shown. Counts of 0, 1 and 2 are stored as 1, 2 and 3 without
// asking; the fourth return reads 3 and asks. The count is not reset afterwards.
bool RateDialog::OnMenuReturn() {
    IPreferences& prefs = Platform::Prefs();
    if (prefs.GetInt(NeverRatingKey, 0) != 0) return false;
    const int count = prefs.GetInt(RateCareTimeKey, 0);
    if (count > 2) {
        if (!instance) return false;
        instance->Show();
        return true;
    }
    prefs.SetInt(RateCareTimeKey, count + 1);
    prefs.Save();
    return false;
}

// Ends through OnNever, so a player who agreed is not asked again, even when no GoToStore is set.
void RateDialog::OnYes() {
    if (GoToStore) GoToStore();
    OnNever();
}

// Stores nothing: the count stays above 2, so the next return to the menu asks again.
void RateDialog::OnNo() { Hide(); }

void RateDialog::OnNever() {
    Platform::Prefs().SetInt(NeverRatingKey, 1);
    Platform::Prefs().Save();
    Hide();
}

// --- GameVersion ---

const char* GameVersion::BuildVersion() { return PAVORO_VERSION; }

std::string GameVersion::AppVersion = PAVORO_VERSION;

std::string GameVersion::Key() {
    return TextKey("v{0} (client {1})|") + AppVersion + "|" + std::to_string(ClientVersion);
}

GameVersion* GameVersion::Create(Node* parent, const std::string& name) {
    auto* v = parent->AddChild<GameVersion>(name);
    // Keyed, so that a change of language rewrites it like every other label.
    v->Version = Ui::Label(v, "Version", Key(), Ui::Fill(), Ui::TextStyle::Small);
    return v;
}

// Builds the key afresh, so the line shows the versions as they stand at start, not as they were
// in Create.
void GameVersion::OnStart() {
    if (Version) Version->SetText(LanguageUtils::L(Key()));
}
