/*
 * Ties a label, or an input field's placeholder, to a translation key. The first activation puts
 * the component in the manager's list or the waiting list, finds its target and translates it;
 * later translations come through OnLanguageChanged. OnDestroyed and the destructor both run
 * Unregister, whose flags turn a second run into nothing.
 */
#include "i18n/localization.h"

#include "i18n/language_csv.h"
#include "i18n/language_manager.h"
#include "i18n/language_utils.h"

Localization::~Localization() { Unregister(); }

void Localization::OnBecameActive() {
    // Another activation must not register again, nor take the already translated text for the
    // key.
    if (mInitialized) return;
    mInitialized = true;
    if (LanguageManager::instance) {
        LanguageManager::instance->AddLocalization(this);
        mRegistered = true;
    } else {
        // Built before the manager: it takes this label on when it is created.
        sWaiting.push_back(this);
        mWaiting = true;
    }
    mText = dynamic_cast<Label*>(GetNode());
    if (!mText) mField = dynamic_cast<InputField*>(GetNode());
    // The key has to be read before OnLanguageChanged below overwrites the design-time text.
    if (mText && Key.empty()) Key = std::string(TrimWhiteSpace(mText->Text()));
    if (mField && Key.empty()) Key = std::string(TrimWhiteSpace(mField->Placeholder()));
    OnLanguageChanged();
}

void Localization::OnDestroyed() { Unregister(); }

void Localization::Unregister() {
    if (mWaiting) {
        mWaiting = false;
        std::erase(sWaiting, this);
    }
    if (!mRegistered) return;
    mRegistered = false;
    if (LanguageManager::instance) LanguageManager::instance->RemoveLocalization(this);
}

void Localization::OnLanguageChanged() {
    if (!mText && !mField) return;
    // Without a manager the key is the English text itself.
    std::string text = LanguageManager::instance ? LanguageManager::instance->GetStringByKey(Key) : Key;
    if (ReplaceBreakLine) text = LanguageUtils::RestoreLineBreaks(text);
    if (mText) mText->SetText(text);
    else mField->SetPlaceholder(text);
}
