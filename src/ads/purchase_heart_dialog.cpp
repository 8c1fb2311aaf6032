/*
 * Shows the player's hearts and runs the free offer. OnFreeOffer puts up the loading overlay and
 * asks for a rewarded ad, OnRewarded takes the outcome and asks the server only if the reward was
 * earned, and OnRewardAnswer stores the total that comes back. The dialog never adds a heart
 * itself: the server's number replaces the old one.
 */
#include "ads/purchase_heart_dialog.h"

#include <charconv>

#include "ads/ad_manager.h"
#include "api/api.h"
#include "i18n/composite_format.h"
#include "i18n/language_utils.h"
#include "rules/user_data.h"
#include "ui/audio_manager.h"
#include "ui/common_utils.h"
#include "ui/loading_panel.h"
#include "ui/msg_dialog.h"

void PurchaseHeartDialog::Show() {
    UpdateHearts();
    BaseEffectDialog::Show();
}

void PurchaseHeartDialog::UpdateHearts() {
    const int32_t hearts = UserData::Me ? UserData::Me->Heart : 0;
    HeartCount->SetText(FormatComposite(LanguageUtils::L("You have {0} hearts"), {CommonUtils::ToNativeCurrency(hearts)}));
}

void PurchaseHeartDialog::OnFreeOffer() {
    LoadingPanel::Show();
    auto answer = WhileAlive(this, [](PurchaseHeartDialog& d, int code) { d.OnRewarded(code); });
    // Having no ad manager takes the same path as a failed ad, so the overlay is hidden and the
    // player gets the message.
    if (!AdManager::instance) {
        answer(AdManager::RewardFailed);
        return;
    }
    AdManager::instance->ShowRewarded(std::move(answer));
}

void PurchaseHeartDialog::OnRewarded(int code) {
    if (code == AdManager::RewardEarned) {
        // Asked every time, never from the cache; the overlay goes when the answer comes.
        API::RewardedAd(WhileAlive(this, [](PurchaseHeartDialog& d, const std::string& a) { d.OnRewardAnswer(a); }));
        return;
    }
    LoadingPanel::Hide();
    // Outcomes other than earned or failed just take the overlay away without a message.
    if (code == AdManager::RewardFailed) MsgDialog::ShowMessage(LanguageUtils::L("You can't receive free heart at this time!"), "", false);
}

std::optional<int32_t> PurchaseHeartDialog::ParseHeartTotal(const std::string& answer) {
    size_t b = answer.find_first_not_of(" \t\r\n");
    size_t e = answer.find_last_not_of(" \t\r\n");
    if (b == std::string::npos) return std::nullopt;
    int32_t value = 0;
    const char* first = answer.data() + b;
    const char* last = answer.data() + e + 1;
    auto [p, ec] = std::from_chars(first, last, value);
    // The number must fill the trimmed text and fit 32 bits: " 12\n" gives 12, while "12a" and
    // "99999999999" give nothing.
    if (ec != std::errc() || p != last) return std::nullopt;
    return value;
}

void PurchaseHeartDialog::OnRewardAnswer(const std::string& answer) {
    // A lost or garbled answer leaves the hearts as they were rather than wiping them to 0.
    const std::optional<int32_t> total = ParseHeartTotal(answer);
    if (!total || !UserData::Me) return;
    UserData::Me->Heart = *total;
    UpdateHearts();
    // Called after the new total is stored, so a listener that reads UserData sees it.
    if (OnHeartsChanged) OnHeartsChanged();
    AudioManager::Play(AudioListing::SomethingNew);
}
