#pragma once
// An advertising network: a bottom banner, full-screen interstitials and rewarded ads. Every
// event is delivered on the main thread, in a frame after the call that caused it, and never
// after its ad object is gone; a handler may replace the ad whose event it handles, but the
// object lives until the network's call returns. An ad object is used once: a new load is a new
// object.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IBannerAd {
public:
    virtual ~IBannerAd() = default;
    std::function<void()> OnLoaded;
    std::function<void(const std::string& why)> OnFailedToLoad;
    // Loads with an empty request; shown at the bottom of the screen once loaded.
    virtual void Load() = 0;
    // Its height on screen in pixels (0 before it has loaded).
    virtual float HeightInPixels() const = 0;
    // Hidden while the window is too squat for it; shown again after.
    virtual void SetVisible(bool visible) = 0;
};

class IInterstitialAd {
public:
    virtual ~IInterstitialAd() = default;
    std::function<void()> OnClosed;
    virtual void Load() = 0;
    virtual bool IsLoaded() const = 0;
    // Shows it over everything when loaded; OnClosed follows when the player closes it.
    virtual void Show() = 0;
};

class IRewardedAd {
public:
    virtual ~IRewardedAd() = default;
    std::function<void()> OnLoaded;
    std::function<void()> OnEarned;
    std::function<void()> OnClosed;
    std::function<void(const std::string& why)> OnFailedToLoad;
    virtual void Load() = 0;
    virtual bool IsLoaded() const = 0;
    // Shows it when loaded: OnEarned once the player has watched enough, OnClosed when it closes
    // (after OnEarned, or without it when closed early).
    virtual void Show() = 0;
};

class IAdNetwork {
public:
    virtual ~IAdNetwork() = default;
    // `done` is called once the network can serve ads.
    virtual void Initialize(std::function<void()> done) = 0;
    // Devices that get test ads only.
    virtual void SetTestDeviceIds(const std::vector<std::string>& ids) = 0;
    virtual std::unique_ptr<IBannerAd> CreateBanner(const std::string& unitId) = 0;
    virtual std::unique_ptr<IInterstitialAd> CreateInterstitial(const std::string& unitId) = 0;
    virtual std::unique_ptr<IRewardedAd> CreateRewarded(const std::string& unitId) = 0;
};
