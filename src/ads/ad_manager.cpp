/*
 * Runs the banner, interstitial and rewarded ads of one ad network. The network's start-up answer
 * sets mInitialized and begins the first loads; window resizes, ad events and calls from the game
 * drive what follows. Event handlers hold a raw ad pointer and act only while it still matches the
 * owning member, so late events of a replaced ad do nothing. Replaced interstitial and rewarded
 * ads wait in mRetired until the next frame, and all ads must be gone before mNetwork is.
 */
#include "ads/ad_manager.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "ui/camera_config.h"

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

const AdmobAdUnit* AdmobModel::Current() const {
#if defined(__ANDROID__)
    return &android;
#elif defined(__APPLE__) && TARGET_OS_IPHONE
    return &iOS;
#else
    return nullptr;
#endif
}

AdManager* AdManager::Create(Node* parent, std::unique_ptr<IAdNetwork> network) {
    auto owned = Node::CreateDetached<AdManager>("AdManager");
    // Must be in place before OnCreated runs, which starts no ads without a network.
    owned->mNetwork = std::move(network);
    return parent->Attach(std::move(owned));
}

// Members are destroyed in reverse order of declaration, which would take mNetwork before the
// three ad pointers declared above it. The explicit resets put the ads first.
AdManager::~AdManager() {
    bannerView.reset();
    interstitialAd.reset();
    rewardedAd.reset();
    mRetired.clear();
}

void AdManager::OnCreated() {
    instance = this;
    GetEngine()->OnResize(this, [this] { OnResize(); });
    if (!mNetwork) return;
    // No consent step comes first on this platform: the network starts at once.
    mNetwork->Initialize(WhileAlive(this, [](AdManager& self) { self.OnInitialized(); }));
}

void AdManager::OnDestroyed() {
    if (instance == this) instance = nullptr;
    AdmobBannerListeners.clear();
    // While the tree is still whole: the ads take what they drew with them.
    bannerView.reset();
    interstitialAd.reset();
    rewardedAd.reset();
    mRetired.clear();
}

void AdManager::OnInitialized() {
    if (mInitialized) return;
    mInitialized = true;
    mNetwork->SetTestDeviceIds(TestDeviceIds);
    if (TallScreen()) CreateBanner();
    CreateAndLoadInterstitial();
}

bool AdManager::TallScreen() const {
    const Engine* engine = GetEngine();
    return engine && engine->Form() == FormFactor::Tall;
}

bool AdManager::IsBannerShown() const { return _isBannerLoaded && bannerView && TallScreen(); }

// Uses mNetwork unchecked: both callers run only once mInitialized is set, and only the network's
// start-up answer sets it.
void AdManager::CreateBanner() {
    bannerView = mNetwork->CreateBanner(admob.GetBannerId());
    if (!bannerView) return;
    IBannerAd* banner = bannerView.get();
    banner->OnLoaded = [this, banner] {
        if (bannerView.get() != banner) return;
        _isBannerLoaded = true;
        // Zero makes GetBannerHeight compute again, since the loaded banner may differ in height.
        _bannerHeight = 0;
        NotifyListeners();
    };
    // A banner that fails leaves the layout as it is.
    banner->OnFailedToLoad = nullptr;
    banner->Load();
}

void AdManager::OnFrame(float) { mRetired.clear(); }

void AdManager::OnResize() {
    // The window changed shape: a banner appears once it is tall enough, hides while it is not,
    // and what it would cover follows.
    if (mInitialized && !bannerView && TallScreen()) CreateBanner();
    if (bannerView) bannerView->SetVisible(TallScreen());
    // Also told when the banner has just been hidden, so that listeners can take their shift back.
    if (_isBannerLoaded) NotifyListeners();
}

float AdManager::GetBannerHeight() {
    if (!IsBannerShown()) return 0;
    const Engine& engine = *GetEngine();
    if (_bannerHeight > 0 && mHeightForW == engine.ScreenWidth() && mHeightForH == engine.ScreenHeight())
        return _bannerHeight;
    // The window height cancels out, leaving (pixels + padding) * SCREEN_WIDTH / w. A 100-pixel
    // banner in a window 1500 pixels wide gives (100 + 20) * 750 / 1500 = 60 units.
    const float w = static_cast<float>(engine.ScreenWidth()), h = static_cast<float>(engine.ScreenHeight());
    // The pixel height scaled to the 750-unit-wide layout.
    _bannerHeight = (bannerView->HeightInPixels() + _padding) / h * (h / w * CameraConfig::SCREEN_WIDTH);
    mHeightForW = engine.ScreenWidth();
    mHeightForH = engine.ScreenHeight();
    return _bannerHeight;
}

float AdManager::GetBannerNativeHeight() const {
    if (!IsBannerShown()) return 0;
    return bannerView->HeightInPixels() + _padding;
}

void AdManager::AddBannerListener(IBannerListener* listener) {
    if (!listener || std::find(AdmobBannerListeners.begin(), AdmobBannerListeners.end(), listener) !=
                          AdmobBannerListeners.end())
        return;
    AdmobBannerListeners.push_back(listener);
}

void AdManager::RemoveBannerListener(IBannerListener* listener) {
    std::erase(AdmobBannerListeners, listener);
}

void AdManager::NotifyListeners() {
    // A listener may leave the list while it is told.
    const auto listeners = AdmobBannerListeners;
    // Walks the copy but checks the live list: a listener removed during the pass is skipped, and
    // one added waits for the next.
    for (IBannerListener* l : listeners)
        if (std::find(AdmobBannerListeners.begin(), AdmobBannerListeners.end(), l) != AdmobBannerListeners.end())
            l->OnBannerShow();
}

void AdManager::CreateAndLoadInterstitial() {
    if (!mNetwork) return;
    Retire(interstitialAd);
    interstitialAd = mNetwork->CreateInterstitial(admob.GetInterstitialId());
    if (!interstitialAd) return;
    IInterstitialAd* ad = interstitialAd.get();
    ad->OnClosed = [this, ad] {
        if (interstitialAd.get() == ad) CreateAndLoadInterstitial();
    };
    ad->Load();
}

void AdManager::ShowInterstitial() {
    if (interstitialAd && interstitialAd->IsLoaded()) {
        interstitialAd->Show();
        return;
    }
    // An ad that is not loaded, for instance after a failed load, is replaced by a fresh request.
    if (mInitialized) CreateAndLoadInterstitial();
}

void AdManager::ShowRewarded(std::function<void(int)> callback) {
    _callback = std::move(callback);
    // Retire leaves rewardedAd null, so the check below catches a missing network as well as one
    // that creates nothing.
    Retire(rewardedAd);
    if (mNetwork) rewardedAd = mNetwork->CreateRewarded(admob.GetRewardedId());
    if (!rewardedAd) {
        Deliver(RewardFailed);
        return;
    }
    IRewardedAd* ad = rewardedAd.get();
    auto current = [this, ad] { return rewardedAd.get() == ad; };
    ad->OnLoaded = [this, ad, current] {
        if (current() && _callback && ad->IsLoaded()) ad->Show();
    };
    ad->OnEarned = [this, current] {
        if (current()) Deliver(RewardEarned);
    };
    // After a reward was earned this delivers nothing, because OnEarned has already taken the
    // callback.
    ad->OnClosed = [this, current] {
        if (current()) Deliver(RewardClosed);
    };
    ad->OnFailedToLoad = [this, current](const std::string&) {
        if (current()) Deliver(RewardFailed);
    };
    ad->Load();
}

void AdManager::Deliver(int code) {
    // At most one result a request: the callback is taken before it runs.
    auto callback = std::move(_callback);
    // Cleared before the call: the callback may start another ShowRewarded, whose new _callback
    // must not be wiped.
    _callback = nullptr;
    if (callback) callback(code);
}
