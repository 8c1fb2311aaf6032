/*
 * Holds the promotions and runs the banner strip and the ad card once they are on screen. Becoming
 * active starts a routine in both: the strip moves to the next promotion at a fixed interval, and
 * the card counts down in small ticks. When the time is up an interstitial closes, while a
 * rewarded card reports the reward and waits for the player. Every way of closing a card goes
 * through OnCloseTap, so OnClosed is called at most once.
 */
#include "ads/house_ad_views.h"

#include <array>
#include <cmath>
#include <string>

#include "i18n/composite_format.h"
#include "i18n/language_utils.h"
#include "i18n/localization.h"
#include "ui/theme.h"

namespace {

constexpr std::array<HousePromotion, 3> kPromotions{{
    {"暗", TextKey("Try Dark Chess"), TextKey("Every piece but the generals starts face down. Each one shows its face when it first moves: read the board, take a chance, outplay your rival."),
     TextKey("Dark Chess: all pieces start face down"), true},
    {"友", TextKey("Follow your rivals"), TextKey("Follow the players you meet at the table. See at a glance who is online, open their profiles and challenge them to a rematch."),
     TextKey("Follow players and see who is online"), false},
    {"帥", TextKey("Know the rules"), TextKey("Both variants are written out in the rules: how each piece moves, the palace and the river, and what changes when the pieces start covered."),
     TextKey("The rules of both variants, one tap away"), false},
}};

constexpr double kTick = 0.1;

}  // namespace

const HousePromotion& HousePromotionAt(int index) {
    const int n = HousePromotionCount();
    // In C++ the remainder keeps the sign of the index, so n is added before the second one: -1
    // gives 2 and 4 gives 1 with three entries.
    return kPromotions[static_cast<size_t>(((index % n) + n) % n)];
}

int HousePromotionCount() { return static_cast<int>(kPromotions.size()); }

void HouseBannerView::ShowPromotion(int index) {
    mPromotion = index;
    const HousePromotion& p = HousePromotionAt(index);
    Glyph->SetText(p.glyph);
    Headline->SetText(LanguageUtils::L(p.banner));
    if (auto* translation = Headline->GetComponent<Localization>()) translation->Key = p.banner;
}

void HouseBannerView::OnBecameActive() {
    ShowPromotion(mPromotion);
    StartRoutine(Rotate());
}

Routine HouseBannerView::Rotate() {
    for (;;) {
        // Waits first, so the promotion shown on activation gets its full time too.
        co_await WaitSeconds(RotateSeconds);
        ShowPromotion(mPromotion + 1);
    }
}

void HouseAdCard::OnBecameActive() {
    // Each activation starts the countdown from its full length again.
    mLeft = mSeconds;
    ShowLeft();
    StartRoutine(CountDown());
}

Routine HouseAdCard::CountDown() {
    while (mLeft > 0) {
        co_await WaitSeconds(kTick);
        // Ticks of 0.1 don't add up exactly in floating point; the clamp stops the last one from
        // going below 0.
        mLeft = std::max(0.0f, mLeft - static_cast<float>(kTick));
        ShowLeft();
    }
    Finish();
}

void HouseAdCard::ShowLeft() {
    // With 2 of 8 seconds left the bar is at 0.75; a length of 0 shows it full and avoids dividing
    // by zero.
    Progress->SetFillAmount(mSeconds > 0 ? 1 - mLeft / mSeconds : 1);
    // Rounds up, so 4.9 shows as 5. The small subtraction keeps a rounding remainder such as
    // 4.0002 from showing as 5 as well.
    const std::string seconds = std::to_string(static_cast<int>(std::ceil(mLeft - 1e-3f)));
    const char* pattern = mKind == Kind::Rewarded ? TextKey("Your free heart in {0} s") : TextKey("Closes in {0} s");
    Countdown->SetText(FormatComposite(LanguageUtils::L(pattern), {seconds}));
}

void HouseAdCard::Finish() {
    if (mKind == Kind::Interstitial) {
        OnCloseTap();
        return;
    }
    mEarned = true;
    Countdown->SetText(LanguageUtils::L("Free heart earned!"));
    Countdown->SetColor(Theme::Success);
    Progress->SetColor(Theme::Success);
    Continue->SetActive(true);
    if (auto earned = OnEarned) earned();
}

void HouseAdCard::OnCloseTap() {
    if (mClosed) return;
    mClosed = true;
    // Taken first: outside a frame the card is gone as soon as it is destroyed.
    auto closed = OnClosed;
    Destroy();
    if (closed) closed();
}
