/*
 * Implements the ad interfaces with no timing and no provider behind them. Load and Show count
 * into a shared FakeAdLog; what follows is up to the test, which calls a Raise method to run the
 * callback the code under test has assigned. The network hands out ownership of an ad but keeps a
 * raw pointer to it, valid while the owner keeps the ad, and the test reaches the ad through that
 * pointer.
 */
#pragma once
// An ad network driven by hand: the test raises each ad's events, in any order.
#include <memory>
#include <string>
#include <vector>

#include "platform/ad_network.h"

struct FakeAdLog {
    int initializeCalls = 0;
    std::vector<std::string> testDevices;
    int banners = 0, interstitials = 0, rewardeds = 0;
    int bannerLoads = 0, interstitialLoads = 0, rewardedLoads = 0;
    int interstitialShows = 0, rewardedShows = 0;
};

class FakeBanner : public IBannerAd {
public:
    explicit FakeBanner(FakeAdLog& log) : mLog(log) {}
    void Load() override { ++mLog.bannerLoads; }
    float HeightInPixels() const override { return loaded ? height : 0; }
    void SetVisible(bool v) override { visible = v; }
    void RaiseLoaded() {
        loaded = true;
        // Runs a copy, so the handler may reassign OnLoaded or destroy this ad while it runs. The
        // flag is set first, so the handler already sees the real height instead of 0.
        if (auto f = OnLoaded) f();
    }
    float height = 50;
    bool loaded = false;
    bool visible = true;

private:
    FakeAdLog& mLog;
};

class FakeInterstitial : public IInterstitialAd {
public:
    explicit FakeInterstitial(FakeAdLog& log) : mLog(log) {}
    void Load() override { ++mLog.interstitialLoads; }
    bool IsLoaded() const override { return loaded; }
    void Show() override { ++mLog.interstitialShows; shown = true; }
    void RaiseClosed() {
        if (auto f = OnClosed) f();
    }
    // No Raise method sets this: a test that wants a loaded interstitial sets it by hand, and
    // showing or closing leaves it as it is.
    bool loaded = false;
    bool shown = false;

private:
    FakeAdLog& mLog;
};

class FakeRewarded : public IRewardedAd {
public:
    explicit FakeRewarded(FakeAdLog& log) : mLog(log) {}
    void Load() override { ++mLog.rewardedLoads; }
    bool IsLoaded() const override { return loaded; }
    void Show() override { ++mLog.rewardedShows; shown = true; }
    void RaiseLoaded() {
        loaded = true;
        if (auto f = OnLoaded) f();
    }
    void RaiseEarned() {
        if (auto f = OnEarned) f();
    }
    void RaiseClosed() {
        if (auto f = OnClosed) f();
    }
    void RaiseFailed() {
        if (auto f = OnFailedToLoad) f("no fill");
    }
    bool loaded = false;
    bool shown = false;

private:
    FakeAdLog& mLog;
};

// Keeps a pointer to the latest ad of each kind (owned by whoever asked for it).
class FakeAdNetwork : public IAdNetwork {
public:
    // The ads hold a plain reference to the log, so it must outlive them. A test that passes its
    // own log can still read the counts after the network is gone.
    explicit FakeAdNetwork(std::shared_ptr<FakeAdLog> log = std::make_shared<FakeAdLog>()) : Log(std::move(log)) {}
    void Initialize(std::function<void()> done) override {
        ++Log->initializeCalls;
        pendingInit = std::move(done);
    }
    void SetTestDeviceIds(const std::vector<std::string>& ids) override { Log->testDevices = ids; }
    std::unique_ptr<IBannerAd> CreateBanner(const std::string&) override {
        ++Log->banners;
        auto b = std::make_unique<FakeBanner>(*Log);
        // Copied at creation, so bannerHeight has to be set before the banner is asked for.
        b->height = bannerHeight;
        banner = b.get();
        return b;
    }
    std::unique_ptr<IInterstitialAd> CreateInterstitial(const std::string&) override {
        ++Log->interstitials;
        auto i = std::make_unique<FakeInterstitial>(*Log);
        interstitial = i.get();
        return i;
    }
    std::unique_ptr<IRewardedAd> CreateRewarded(const std::string&) override {
        ++Log->rewardeds;
        auto r = std::make_unique<FakeRewarded>(*Log);
        rewarded = r.get();
        return r;
    }
    void FinishInitialize() {
        // Moved to a local first, so the handler may call Initialize again without replacing the
        // function being run.
        if (auto f = std::move(pendingInit)) f();
    }

    std::shared_ptr<FakeAdLog> Log;
    std::function<void()> pendingInit;
    float bannerHeight = 50;
    FakeBanner* banner = nullptr;
    FakeInterstitial* interstitial = nullptr;
    FakeRewarded* rewarded = nullptr;
};
