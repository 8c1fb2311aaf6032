#pragma once
// Fits the board's orthographic camera to the window and sets the frame pacing. What the camera
// shows is a rectangle of the world fitted into a rectangle of the interface: the board's area of
// the game screen, which says so (Frame) whenever it is arranged. The fit follows the engine's
// resize event; the camera keeps no threshold of the window's shape of its own.
#include "platform/engine/camera.h"
#include "platform/engine/node.h"

class Engine;

class CameraConfig : public Node {
public:
    // The portrait reference layout every screen is made for; banner heights are in these units.
    static constexpr float SCREEN_WIDTH = 750;
    static constexpr float SCREEN_HEIGHT = 1334;
    // What fills the window while nothing is framed: 13.4 world units over the reference
    // layout's height, centred on the world's origin.
    static constexpr Rect ReferenceWorld{-3.75f, -6.7f, 7.5f, 13.4f};

    // Set whenever a CameraConfig becomes active.
    static inline CameraConfig* instance = nullptr;

    // The camera that shows the board; the board's banner listener converts through it.
    Camera* theCamera = nullptr;

    CameraConfig() = default;
    CameraConfig(const CameraConfig&) = default;

    // The camera's current orthographic size (half the visible height in world units).
    float GetCameraSize() const;

    // The camera that shows `world` as large as it goes inside `screenArea` (screen pixels, y
    // up) of a width x height window, centred in it.
    struct Fit {
        float size = 0;
        Vec2 position{};
    };
    static Fit FitFor(const Rect& world, const Rect& screenArea, int width, int height);

    // From now on the camera shows `world` inside the interface node `area`'s rectangle (nullptr:
    // the reference world in the whole window); applied now and on every resize.
    void Frame(const Node* area, const Rect& world);

    // The scene builder's one call: a CameraConfig under the world that fits the engine's camera.
    static CameraConfig* Create(Engine& engine);

protected:
    void OnCreated() override;
    void OnBecameActive() override;
    void OnStart() override;
    void OnDestroyed() override;

private:
    void Apply();
    NodeHandle<> mArea;
    bool mFramed = false;
    Rect mWorld = ReferenceWorld;
};
