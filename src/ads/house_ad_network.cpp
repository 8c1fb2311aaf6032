/*
 * Supplies banner, interstitial and rewarded ads that are drawn as nodes under a canvas. Load and
 * Initialize never answer inside the call: they post a function to the pump node, which runs it on
 * a later frame. Each ad owns a token, and posted functions and card callbacks hold it weakly, so
 * they do nothing once the ad is gone. The ads keep a reference to the network, which must
 * therefore outlive them.
 */
#include "ads/house_ad_network.h"

#include "ads/house_ad_views.h"
#include "platform/engine/engine.h"

void HouseAdPump::OnFrame(float) {
    // Events posted while these run wait for the next frame.
    auto pending = std::move(mPending);
    // A moved-from vector has no guaranteed content, so it is emptied before the functions run and
    // post new ones into it.
    mPending.clear();
    for (auto& fn : pending) fn();
}

namespace {

// What outlives an ad object for a moment (a posted event, a card on screen) asks this first.
using AliveToken = std::shared_ptr<int>;

// Wraps fn so that it runs only while the token's owner exists. The weak pointer keeps nothing
// alive, and the int's value is never read; only its lifetime counts.
template <class F>
std::function<void()> IfAlive(const AliveToken& token, F fn) {
    return [weak = std::weak_ptr<int>(token), fn = std::move(fn)] {
        if (weak.lock()) fn();
    };
}

// The strip is created by the first Load and belongs to this ad, which destroys it in its
// destructor. The handle is checked before each use because the scene may have taken the strip
// down earlier.
class HouseBanner : public IBannerAd {
public:
    explicit HouseBanner(HouseAdNetwork& network) : mNetwork(network) {}
    ~HouseBanner() override {
        if (Node* view = mView.Get()) view->Destroy();
    }
    void Load() override {
        mNetwork.Post(IfAlive(mAlive, [this] {
            Node* canvas = mNetwork.Canvas();
            // Without a canvas the load ends silently and OnLoaded is not called.
            if (!canvas) return;
            // A second Load keeps the existing strip and only reports again.
            if (!mView) {
                mView = HouseBannerView::Create(canvas, HouseAdNetwork::BannerUnits, mNetwork.NextPromotion());
                // SetVisible may have been called before there was a strip; mVisible carries that
                // wish over.
                mView->SetActive(mVisible);
            }
            // Called through a copy, so a handler that replaces OnLoaded does not destroy the
            // function it is running in.
            if (auto loaded = OnLoaded) loaded();
        }));
    }
    float HeightInPixels() const override {
        const HouseBannerView* view = mView.Get();
        const Engine* engine = view ? view->GetEngine() : nullptr;
        // Canvas units become pixels here: 104 units at a scale of 1.5 are 156 pixels. Until the
        // strip exists the height is 0.
        return engine ? HouseAdNetwork::BannerUnits * engine->CanvasScale() : 0;
    }
    void SetVisible(bool visible) override {
        mVisible = visible;
        if (Node* view = mView.Get()) view->SetActive(visible);
    }

private:
    HouseAdNetwork& mNetwork;
    AliveToken mAlive = std::make_shared<int>(0);
    NodeHandle<HouseBannerView> mView;
    bool mVisible = true;
};

// One card: loads at once, shows with its countdown, closes by itself or by the player.
class HouseCardAd {
public:
    HouseCardAd(HouseAdNetwork& network, HouseAdCard::Kind kind) : mNetwork(network), mKind(kind) {}
    // A rewarded card goes with its ad (a new request replaces it); an interstitial on screen
    // stays until it closes, also when the next one is asked for meanwhile.
    ~HouseCardAd() {
        if (mKind != HouseAdCard::Kind::Rewarded) return;
        if (Node* card = mCard.Get()) card->Destroy();
    }
    void Load(std::function<void()> loaded) {
        mNetwork.Post(IfAlive(mAlive, [this, loaded] {
            mLoaded = true;
            if (loaded) loaded();
        }));
    }
    // An ad is good for one showing: mShown is never reset, so the next card needs a new ad
    // object.
    bool IsLoaded() const { return mLoaded && !mShown; }
    void Show(std::function<void()> earned, std::function<void()> closed) {
        Node* canvas = mNetwork.Canvas();
        // A call that comes too early, a second time or without a canvas changes nothing, so an ad
        // refused for lack of a canvas can still be shown later.
        if (!IsLoaded() || !canvas) return;
        mShown = true;
        const float seconds = mKind == HouseAdCard::Kind::Rewarded ? mNetwork.RewardSeconds : mNetwork.InterstitialSeconds;
        HouseAdCard* card = HouseAdCard::Create(canvas, mKind, mNetwork.NextPromotion(), seconds);
        // An interstitial's card can outlive its ad; the token then turns both callbacks into
        // no-ops while the card still closes normally.
        card->OnEarned = IfAlive(mAlive, [earned] { if (earned) earned(); });
        card->OnClosed = IfAlive(mAlive, [this, closed] {
            // Cleared before closed() runs, since that handler may release this ad and no member
            // may be touched afterwards.
            mCard = nullptr;
            if (closed) closed();
        });
        mCard = card;
    }

private:
    HouseAdNetwork& mNetwork;
    HouseAdCard::Kind mKind;
    AliveToken mAlive = std::make_shared<int>(0);
    NodeHandle<HouseAdCard> mCard;
    bool mLoaded = false, mShown = false;
};

class HouseInterstitial : public IInterstitialAd {
public:
    explicit HouseInterstitial(HouseAdNetwork& network) : mCard(network, HouseAdCard::Kind::Interstitial) {}
    // Nothing is reported when an interstitial has loaded; the caller finds out through IsLoaded.
    void Load() override { mCard.Load(nullptr); }
    bool IsLoaded() const override { return mCard.IsLoaded(); }
    void Show() override {
        mCard.Show(nullptr, [this] {
            if (auto closed = OnClosed) closed();
        });
    }

private:
    HouseCardAd mCard;
};

class HouseRewarded : public IRewardedAd {
public:
    explicit HouseRewarded(HouseAdNetwork& network) : mCard(network, HouseAdCard::Kind::Rewarded) {}
    void Load() override {
        mCard.Load([this] {
            if (auto loaded = OnLoaded) loaded();
        });
    }
    bool IsLoaded() const override { return mCard.IsLoaded(); }
    void Show() override {
        mCard.Show(
            [this] {
                if (auto earned = OnEarned) earned();
            },
            [this] {
                if (auto closed = OnClosed) closed();
            });
    }

private:
    HouseCardAd mCard;
};

}  // namespace

HouseAdNetwork::HouseAdNetwork(Node* canvas) : mCanvas(canvas) {
    if (canvas) mPump = canvas->AddChild<HouseAdPump>("HouseAdPump");
}

// The pump stays in the tree: the network goes while the scene is torn down. What is still
// posted then finds its ads gone.
HouseAdNetwork::~HouseAdNetwork() = default;

void HouseAdNetwork::Post(std::function<void()> fn) {
    // With no pump, because there was no canvas or the tree is gone, the function is dropped and
    // never runs.
    if (HouseAdPump* pump = mPump.Get()) pump->Post(std::move(fn));
}

// Banners and cards share this counter, so with three promotions successive ads get 0, 1, 2, 0
// whatever their kind.
int HouseAdNetwork::NextPromotion() { return mNextPromotion++ % HousePromotionCount(); }

void HouseAdNetwork::Initialize(std::function<void()> done) {
    Post([done = std::move(done)] {
        if (done) done();
    });
}

// The unit id is ignored, here and for the other two kinds, as the ads are drawn locally.
std::unique_ptr<IBannerAd> HouseAdNetwork::CreateBanner(const std::string&) {
    return std::make_unique<HouseBanner>(*this);
}

std::unique_ptr<IInterstitialAd> HouseAdNetwork::CreateInterstitial(const std::string&) {
    return std::make_unique<HouseInterstitial>(*this);
}

std::unique_ptr<IRewardedAd> HouseAdNetwork::CreateRewarded(const std::string&) {
    return std::make_unique<HouseRewarded>(*this);
}
