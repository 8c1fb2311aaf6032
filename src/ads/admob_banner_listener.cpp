/*
 * Keeps interface elements, self-arranging screens and world objects clear of the ad banner. Each
 * component registers with the AdManager while active and also applies the current banner state at
 * once, since a banner that loaded earlier sends no new event. Shifts are computed from a stored
 * origin, not from the current position, so repeated calls do not add up.
 */
#include "ads/admob_banner_listener.h"

#include "platform/engine/engine.h"
#include "ui/camera_config.h"
#include "ui/safe_area_utils.h"

namespace {

// Without a manager nothing is registered, and the next attempt comes with the next activation.
void Register(IBannerListener* l) {
    if (AdManager::instance) AdManager::instance->AddBannerListener(l);
}
void Unregister(IBannerListener* l) {
    if (AdManager::instance) AdManager::instance->RemoveBannerListener(l);
}

Camera* BoardCamera(const Node* node) {
    if (CameraConfig::instance && CameraConfig::instance->theCamera) return CameraConfig::instance->theCamera;
    return node && node->GetEngine() ? &node->GetEngine()->MainCamera() : nullptr;
}

}  // namespace

void AdmobBannerListener::OnBecameActive() {
    Register(this);
    // Must be read before OnBannerShow moves the target. Once OnStart has run, the position may
    // already hold a shift and is not read again.
    if (!_loaded) _originY = Target()->AnchoredPosition().y;
    OnBannerShow();
}

void AdmobBannerListener::OnStart() {
    _loaded = true;
    OnBannerShow();
}

void AdmobBannerListener::OnBecameInactive() { Unregister(this); }
void AdmobBannerListener::OnDestroyed() { Unregister(this); }

void AdmobBannerListener::OnBannerShow() {
    AdManager* ads = AdManager::instance;
    if (!ads || !ads->IsBannerLoaded()) return;
    Node* target = Target();
    // Only y is replaced. An origin of 40, a banner of 60 units and a bottom indicator of 34 give
    // 134, however often this runs.
    Vec2 p = target->AnchoredPosition();
    // A window that became too squat for the banner puts the element back.
    p.y = _originY + (ads->IsBannerShown() ? ads->GetBannerHeight() + SafeAreaUtils::GetBottomIndicatorHeight() : 0);
    target->SetAnchoredPosition(p);
}

void AdmobBannerReserveListener::OnBecameActive() {
    Register(this);
    OnBannerShow();
}

void AdmobBannerReserveListener::OnBecameInactive() { Unregister(this); }
void AdmobBannerReserveListener::OnDestroyed() { Unregister(this); }

void AdmobBannerReserveListener::OnBannerShow() {
    AdManager* ads = AdManager::instance;
    if (!Reserve) return;
    // A missing manager also reports 0, so the screen gets its full room back.
    Reserve(ads && ads->IsBannerShown() ? ads->GetBannerHeight() + SafeAreaUtils::GetBottomIndicatorHeight() : 0);
}

void AdmobBannerBoardListener::OnCreated() {
    // The camera is fitted again when the window changes shape (its listener runs first): the
    // shift follows it.
    GetNode()->GetEngine()->OnResize(GetNode(), [this] {
        // A resize before the first start is skipped; OnStart places the object then.
        if (_loaded) OnBannerShow();
    });
}

void AdmobBannerBoardListener::OnBecameActive() {
    Register(this);
    if (!_loaded) mOriginWorld = GetNode()->WorldPosition();
    OnBannerShow();
}

void AdmobBannerBoardListener::OnStart() {
    _loaded = true;
    OnBannerShow();
}

void AdmobBannerBoardListener::OnBecameInactive() { Unregister(this); }
void AdmobBannerBoardListener::OnDestroyed() { Unregister(this); }

void AdmobBannerBoardListener::OnBannerShow() {
    AdManager* ads = AdManager::instance;
    Camera* cam = BoardCamera(GetNode());
    if (!ads || !ads->IsBannerLoaded() || !cam) return;
    // Banner height is in pixels, so the shift is made in screen space and converted back. A
    // native height of 120 moves y by 60; a hidden banner gives 0 and returns the object to its
    // origin.
    _worldPos = cam->WorldToScreen(mOriginWorld);
    _originY = _worldPos.y;
    const Vec2 screen{_worldPos.x, _originY + ads->GetBannerNativeHeight() * 0.5f};
    const Vec2 world = cam->ScreenToWorld(screen);
    GetNode()->SetWorldPosition({mOriginWorld.x, world.y});
}
