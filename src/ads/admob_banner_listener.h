#pragma once
// What the banner would cover moves up out of its way once it has loaded. A listener records
// where its element stood before its first start, so that later activations shift from there and
// never add the banner twice.
#include <functional>

#include "ads/ad_manager.h"
#include "platform/engine/camera.h"
#include "platform/engine/node.h"

// An interface element: its anchored y goes up by the banner's height in layout units.
class AdmobBannerListener : public Component, public IBannerListener {
public:
    // The rectangle to move; the listener's own node when unset.
    Node* Rect = nullptr;

    void OnBannerShow() override;
    float OriginY() const { return _originY; }

protected:
    void OnBecameActive() override;
    void OnStart() override;
    void OnBecameInactive() override;
    void OnDestroyed() override;
    void OnInstantiated(const NodeMap& map) override { Rect = map.Remap(Rect); }

private:
    Node* Target() const { return Rect ? Rect : GetNode(); }
    float _originY = 0;
    bool _loaded = false;
};

// A screen that arranges itself: it is told the room the banner takes along the bottom (layout
// units, 0 while none shows) and keeps its parts above it.
class AdmobBannerReserveListener : public Component, public IBannerListener {
public:
    std::function<void(float units)> Reserve;

    void OnBannerShow() override;

protected:
    void OnBecameActive() override;
    void OnBecameInactive() override;
    void OnDestroyed() override;
};

// A world object: it goes up by half the banner's height on screen, through the board's camera.
// Its place in the world is kept, so that the shift follows the camera when the window changes
// shape. (The board itself needs none: the camera frames it in the game screen's board area,
// which the game screen arranges clear of the banner.)
class AdmobBannerBoardListener : public Component, public IBannerListener {
public:
    void OnBannerShow() override;
    Vec2 OriginWorld() const { return mOriginWorld; }

protected:
    void OnCreated() override;
    void OnBecameActive() override;
    void OnStart() override;
    void OnBecameInactive() override;
    void OnDestroyed() override;

private:
    float _originY = 0;     // screen y before any shift
    Vec2 _worldPos{};       // screen position before any shift
    bool _loaded = false;
    Vec2 mOriginWorld{};
};
