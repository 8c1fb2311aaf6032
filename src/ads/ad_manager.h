#pragma once
// The advertisements: a banner at the bottom of tall screens (FormFactor::Tall), an interstitial whenever the player
// comes back to the menu, and rewarded ads that earn free hearts. The screen elements the banner
// would cover register as banner listeners and move up when it shows.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ad_network.h"
#include "platform/engine/node.h"

struct AdmobAdUnit {
    std::string appId;
    std::string bannerId;
    std::string interstitalId;
    std::string rewardedId;
};

// The ad unit ids of the two phone platforms; a desktop build uses neither set.
struct AdmobModel {
    AdmobAdUnit android;
    AdmobAdUnit iOS;

    std::string GetAppId() const { return Current() ? Current()->appId : std::string(); }
    std::string GetBannerId() const { return Current() ? Current()->bannerId : std::string(); }
    std::string GetInterstitialId() const { return Current() ? Current()->interstitalId : std::string(); }
    std::string GetRewardedId() const { return Current() ? Current()->rewardedId : std::string(); }

private:
    // The set of the platform built for; none on the desktop.
    const AdmobAdUnit* Current() const;
};

class IBannerListener {
public:
    virtual ~IBannerListener() = default;
    virtual void OnBannerShow() = 0;
};

class AdManager : public Node {
public:
    static inline AdManager* instance = nullptr;

    // Rewarded results.
    static constexpr int RewardEarned = 0;
    static constexpr int RewardClosed = 1;
    static constexpr int RewardFailed = 2;

    AdmobModel admob;
    // Devices that only get test ads (32 hexadecimal digits each).
    std::vector<std::string> TestDeviceIds;
    std::unique_ptr<IBannerAd> bannerView;
    std::unique_ptr<IInterstitialAd> interstitialAd;
    std::unique_ptr<IRewardedAd> rewardedAd;
    // In registration order.
    std::vector<IBannerListener*> AdmobBannerListeners;

    AdManager() = default;
    // Owns its ads: never copied.
    AdManager(const AdManager&) = delete;

    // The manager under `parent`, serving ads from `network` (nullptr: no ads at all, every
    // rewarded request fails).
    static AdManager* Create(Node* parent, std::unique_ptr<IAdNetwork> network);
    // The ads go before their network.
    ~AdManager() override;

    // Shows the loaded interstitial, or starts loading one (nothing shows now).
    void ShowInterstitial();
    // Loads and shows a rewarded ad; `callback` gets RewardEarned, RewardClosed or RewardFailed,
    // once. A new request replaces a pending one, whose caller then never hears back.
    void ShowRewarded(std::function<void(int)> callback);
    // The banner's height with its padding in units of the 750-wide reference layout; 0 without
    // a banner. Computed once for each window size.
    float GetBannerHeight();
    // The banner's height in pixels plus the padding; 0 without a banner.
    float GetBannerNativeHeight() const;
    // The banner has loaded at least once.
    bool IsBannerLoaded() const { return _isBannerLoaded; }
    // It has loaded and the window is tall enough for it now (a desktop window changes shape).
    bool IsBannerShown() const;
    bool CanShowRewardedAd() const { return rewardedAd && rewardedAd->IsLoaded(); }

    void AddBannerListener(IBannerListener* listener);
    void RemoveBannerListener(IBannerListener* listener);

protected:
    void OnCreated() override;
    void OnFrame(float dt) override;
    void OnDestroyed() override;

private:
    void OnInitialized();
    void OnResize();
    bool TallScreen() const;
    void CreateBanner();
    void CreateAndLoadInterstitial();
    void Deliver(int code);
    void NotifyListeners();
    // An ad replaced from inside one of its own events lives on until the next frame.
    template <class T>
    void Retire(std::unique_ptr<T>& ad) {
        if (ad) mRetired.push_back(std::shared_ptr<T>(std::move(ad)));
    }

    std::unique_ptr<IAdNetwork> mNetwork;
    bool mInitialized = false;
    bool _isBannerLoaded = false;
    float _bannerHeight = 0;
    float _padding = 20;
    std::function<void(int)> _callback;
    int mHeightForW = 0, mHeightForH = 0;  // the window _bannerHeight was computed for
    std::vector<std::shared_ptr<void>> mRetired;
};
