#pragma once
// Fits the board's orthographic camera to the window's shape and sets the frame pacing. The
// interface follows the window by itself (the canvas keeps the 750 x 1334 layout); the camera is
// fitted here, at start and again whenever the window is resized.
#include "platform/engine/camera.h"
#include "platform/engine/node.h"

class Engine;

class CameraConfig : public Node {
public:
    // The portrait reference layout every screen is made for; banner heights are in these units.
    static constexpr float SCREEN_WIDTH = 750;
    static constexpr float SCREEN_HEIGHT = 1334;

    // Set whenever a CameraConfig becomes active.
    static inline CameraConfig* instance = nullptr;

    // The camera that shows the board; the board's banner listener converts through it.
    Camera* theCamera = nullptr;

    CameraConfig() = default;
    CameraConfig(const CameraConfig&) = default;

    // The camera's current orthographic size (half the visible height in world units).
    float GetCameraSize() const;

    // How a screen of width x height pixels is shown: the orthographic size, and for a landscape
    // screen the camera's place (a portrait one keeps the place the scene gave it).
    struct Fit {
        float size = 0;
        bool landscape = false;
        Vec2 position{};
    };
    static Fit FitFor(int width, int height);

    // The scene builder's one call: a CameraConfig under the world that fits the engine's camera.
    static CameraConfig* Create(Engine& engine);

protected:
    void OnBecameActive() override;
    void OnStart() override;
    void OnFrame(float dt) override;
    void OnDestroyed() override;

private:
    void Apply();
    int mFittedW = 0, mFittedH = 0;
    bool mHavePortraitPosition = false;
    Vec2 mPortraitPosition{};
};
