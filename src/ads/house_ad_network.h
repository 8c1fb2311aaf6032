#pragma once
// The client's own ad network, for builds without a phone ad SDK: banners, interstitials and
// rewarded cards that tell the player about the game's own features, drawn with the theme.
// A card shows a countdown and a close button; a rewarded card pays out when its countdown ends,
// and closing it sooner forgoes the reward.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ad_network.h"
#include "platform/engine/node.h"

// The node that hands the network's events out, one frame after the call that caused them.
class HouseAdPump : public Node {
public:
    void Post(std::function<void()> fn) { mPending.push_back(std::move(fn)); }

protected:
    void OnFrame(float dt) override;

private:
    std::vector<std::function<void()>> mPending;
};

class HouseAdNetwork : public IAdNetwork {
public:
    // Banner height in canvas units: a phone's standard banner scaled to the 750-wide layout.
    static constexpr float BannerUnits = 104;

    // Draws its ads under `canvas`.
    explicit HouseAdNetwork(Node* canvas);
    ~HouseAdNetwork() override;
    HouseAdNetwork(const HouseAdNetwork&) = delete;
    HouseAdNetwork& operator=(const HouseAdNetwork&) = delete;

    // How long a card counts down: an interstitial closes by itself after its seconds, a rewarded
    // card pays out after its own.
    float InterstitialSeconds = 5;
    float RewardSeconds = 8;

    void Initialize(std::function<void()> done) override;
    void SetTestDeviceIds(const std::vector<std::string>& ids) override { mTestDevices = ids; }
    std::unique_ptr<IBannerAd> CreateBanner(const std::string& unitId) override;
    std::unique_ptr<IInterstitialAd> CreateInterstitial(const std::string& unitId) override;
    std::unique_ptr<IRewardedAd> CreateRewarded(const std::string& unitId) override;

    // For the ads: where they draw, and the next frame's events.
    Node* Canvas() const { return mCanvas.Get(); }
    void Post(std::function<void()> fn);
    // The feature the next card or banner tells about, in turn.
    int NextPromotion();

private:
    NodeHandle<> mCanvas;
    NodeHandle<HouseAdPump> mPump;
    std::vector<std::string> mTestDevices;
    int mNextPromotion = 0;
};
