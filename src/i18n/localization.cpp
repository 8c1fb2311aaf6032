#include "i18n/localization.h"

#include "i18n/language_manager.h"
#include "i18n/language_utils.h"

namespace {

std::string TrimWhiteSpace(const std::string& s) {
    const char* ws = " \t\n\v\f\r";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

}  // namespace

Localization::~Localization() { Unregister(); }

void Localization::OnBecameActive() {
    if (mInitialized) return;
    mInitialized = true;
    if (LanguageManager::instance) {
        LanguageManager::instance->AddLocalization(this);
        mRegistered = true;
    }
    mText = dynamic_cast<Label*>(GetNode());
    if (mText && Key.empty()) Key = TrimWhiteSpace(mText->Text());
    OnLanguageChanged();
}

void Localization::OnDestroyed() { Unregister(); }

void Localization::Unregister() {
    if (!mRegistered) return;
    mRegistered = false;
    if (LanguageManager::instance) LanguageManager::instance->RemoveLocalization(this);
}

void Localization::OnLanguageChanged() {
    if (!mText) return;
    // Without a manager the key is the English text itself.
    std::string text = LanguageManager::instance ? LanguageManager::instance->GetStringByKey(Key) : Key;
    if (ReplaceBreakLine) text = LanguageUtils::RestoreLineBreaks(text);
    mText->SetText(text);
}
