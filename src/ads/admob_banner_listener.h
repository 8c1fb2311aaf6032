#pragma once
// What the banner would cover moves up out of its way once it has loaded. A listener records
// where its element stood before its first start, so that later activations shift from there and
// never add the banner twice.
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

// A world object (the board): it goes up by half the banner's height on screen, through the
// board's camera. Its place in the world is kept, so that the shift follows the camera when the
// window changes shape.
class AdmobBannerBoardListener : public Component, public IBannerListener {
public:
    // The interface above and below the object (layout units, the part that moves out of the
    // banner's way included) and the object's own height in world units: when both are set, the
    // object also shrinks while the banner shows, as far as it must to stay between the two.
    float Reserved = 0;
    float Span = 0;

    void OnBannerShow() override;
    Vec2 OriginWorld() const { return mOriginWorld; }

protected:
    void OnBecameActive() override;
    void OnStart() override;
    void OnFrame(float dt) override;
    void OnBecameInactive() override;
    void OnDestroyed() override;

private:
    float ShrinkFactor(const Camera& cam, float bannerPixels) const;
    float _originY = 0;     // screen y before any shift
    Vec2 _worldPos{};       // screen position before any shift
    bool _loaded = false;
    Vec2 mOriginWorld{};
    Vec2 mOriginScale{1, 1};
    // The camera the last shift was made through.
    float mAppliedSize = 0;
    Vec2 mAppliedCamera{};
    Vec2 mAppliedScreen{};
};
