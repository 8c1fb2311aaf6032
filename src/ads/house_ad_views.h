#pragma once
// What the house network draws: the banner strip at the bottom of the screen and the full-screen
// cards of interstitials and rewarded ads. Each tells about one of the game's own features.
#include <functional>
#include <string>

#include "platform/engine/node.h"
#include "platform/engine/routine.h"
#include "platform/engine/widgets.h"
#include "ui/scene_refs.h"

// One feature the house ads tell about.
struct HousePromotion {
    const char* glyph;      // the character on the piece drawn beside it
    const char* title;      // language table keys
    const char* body;
    const char* banner;
    bool covered;           // drawn with face-down pieces
};
const HousePromotion& HousePromotionAt(int index);
int HousePromotionCount();

class HouseBannerView : public Image {
public:
    Label* Glyph = nullptr;
    Label* Headline = nullptr;
    Label* Subline = nullptr;

    static const SceneRefs<HouseBannerView>& Refs() {
        static const SceneRefs<HouseBannerView> refs{{"Icon/Glyph", &HouseBannerView::Glyph},
                                                      {"Headline", &HouseBannerView::Headline},
                                                      {"Subline", &HouseBannerView::Subline}};
        return refs;
    }
    // The strip along the bottom of `canvas`, `height` canvas units tall, starting at `promotion`.
    static HouseBannerView* Create(Node* canvas, float height, int promotion);

    static constexpr float RotateSeconds = 12;
    int Promotion() const { return mPromotion; }
    void ShowPromotion(int index);

protected:
    void OnBecameActive() override;
    void OnInstantiated(const NodeMap& map) override { Refs().Remap(*this, map); }

private:
    Routine Rotate();
    int mPromotion = 0;
};

class HouseAdCard : public Node {
public:
    enum class Kind { Interstitial, Rewarded };

    Label* AdTag = nullptr;
    Label* Title = nullptr;
    Label* Body = nullptr;
    Label* Countdown = nullptr;
    Image* Progress = nullptr;
    Button* Close = nullptr;
    Button* Continue = nullptr;

    static const SceneRefs<HouseAdCard>& Refs() {
        static const SceneRefs<HouseAdCard> refs{
            {"Card/AdTag/Text", &HouseAdCard::AdTag},   {"Card/Title", &HouseAdCard::Title},
            {"Card/Body", &HouseAdCard::Body},          {"Card/Countdown", &HouseAdCard::Countdown},
            {"Card/Track/Progress", &HouseAdCard::Progress}, {"Card/Close", &HouseAdCard::Close},
            {"Card/Continue", &HouseAdCard::Continue}};
        return refs;
    }
    // A card over everything under `canvas`, counting down `seconds`.
    static HouseAdCard* Create(Node* canvas, Kind kind, int promotion, float seconds);

    // A rewarded card's countdown has ended (OnEarned) and an interstitial's too (it closes);
    // OnClosed when it goes, by the close button, Continue or by itself.
    std::function<void()> OnEarned;
    std::function<void()> OnClosed;

    Kind GetKind() const { return mKind; }
    bool Earned() const { return mEarned; }
    float SecondsLeft() const { return mLeft; }

    void OnCloseTap();

protected:
    void OnBecameActive() override;
    void OnInstantiated(const NodeMap& map) override { Refs().Remap(*this, map); }

private:
    Routine CountDown();
    void ShowLeft();
    void Finish();

    Kind mKind = Kind::Interstitial;
    float mSeconds = 5;
    float mLeft = 5;
    bool mEarned = false;
    bool mClosed = false;
};
