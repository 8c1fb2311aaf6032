#pragma once
// Markers of the selected piece's targets: MovablePoint takes the tap that picks a target (a dot
// on an empty point, a ring around a piece that may be taken); SelectionFlash is the ring under
// the selected piece. Both grow in when shown.
#include <array>
#include <cstdint>

#include "platform/engine/widgets.h"
#include "ui/scene_refs.h"

class MovablePoint : public Node {
public:
    // The marker's art; it grows from nothing to _size when the marker is shown.
    Node* SpriteObj = nullptr;
    Image* Dot = nullptr;   // an empty target
    Image* Ring = nullptr;  // a capture
    // Target column and display row.
    int32_t x = 0;
    int32_t y = 0;
    std::array<float, 3> _size{2.5f, 2.5f, 1};

    static constexpr float GrowRate = 10;
    bool TakesTaps() const override { return true; }

    static const SceneRefs<MovablePoint>& Refs() {
        static const SceneRefs<MovablePoint> refs{
            {"Sprite", &MovablePoint::SpriteObj}, {"Sprite/Dot", &MovablePoint::Dot}, {"Sprite/Ring", &MovablePoint::Ring}};
        return refs;
    }

protected:
    void OnBecameActive() override;
    void OnFrame(float dt) override;
    void OnTap() override;
    void OnInstantiated(const NodeMap& map) override { Refs().Remap(*this, map); }
};

class SelectionFlash : public Node {
public:
    std::array<float, 3> _size{2, 2, 1};
    static constexpr float GrowRate = 8;

protected:
    void OnBecameActive() override;
    void OnFrame(float dt) override;
};
