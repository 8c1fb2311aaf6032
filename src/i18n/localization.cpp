#include "i18n/localization.h"

#include "i18n/language_csv.h"
#include "i18n/language_manager.h"
#include "i18n/language_utils.h"

Localization::~Localization() { Unregister(); }

void Localization::OnBecameActive() {
    if (mInitialized) return;
    mInitialized = true;
    if (LanguageManager::instance) {
        LanguageManager::instance->AddLocalization(this);
        mRegistered = true;
    }
    mText = dynamic_cast<Label*>(GetNode());
    if (mText && Key.empty()) Key = std::string(TrimWhiteSpace(mText->Text()));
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
