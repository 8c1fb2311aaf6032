#pragma once
// The orthographic camera that shows world nodes. Screen points are pixels from the bottom-left
// corner of the window, y upwards.
#include "platform/engine/math.h"

class Camera {
public:
    // Half the visible height in world units.
    float OrthographicSize() const { return mSize; }
    void SetOrthographicSize(float size) { mSize = size > 0 ? size : mSize; }
    // World point shown at the centre of the screen.
    Vec2 Position() const { return mPosition; }
    void SetPosition(Vec2 p) { mPosition = p; }
    // The engine keeps this at the window's size.
    void SetScreenSize(float width, float height) {
        if (width > 0) mScreenW = width;
        if (height > 0) mScreenH = height;
    }
    float ScreenWidth() const { return mScreenW; }
    float ScreenHeight() const { return mScreenH; }
    float Aspect() const { return mScreenW / mScreenH; }
    // Screen pixels per world unit.
    float PixelsPerUnit() const { return mScreenH / (2 * mSize); }

    Vec2 WorldToScreen(Vec2 world) const {
        const float k = PixelsPerUnit();
        return {(world.x - mPosition.x) * k + mScreenW / 2, (world.y - mPosition.y) * k + mScreenH / 2};
    }
    Vec2 ScreenToWorld(Vec2 screen) const {
        const float k = PixelsPerUnit();
        return {(screen.x - mScreenW / 2) / k + mPosition.x, (screen.y - mScreenH / 2) / k + mPosition.y};
    }

private:
    float mSize = 5;
    Vec2 mPosition{};
    float mScreenW = 750;
    float mScreenH = 1334;
};
