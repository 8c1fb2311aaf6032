#include "ui/circle_loading.h"

#include <algorithm>

#include "platform/engine/engine.h"

void CircleLoading::OnBecameActive() {
    _angle = {0, 0, 0};
    GetNode()->SetLocalRotation(0);
    _time = 0;
    if (Panel) {
        _color = Panel->GetColor().WithAlpha(0);
        Panel->SetColor(_color);
    }
}

void CircleLoading::OnFrame(float dt) {
    // Steps by frame time: the frames between the steps must come.
    if (Engine* engine = GetNode()->GetEngine()) engine->KeepAwake();
    _time += dt;
    if (_time >= 0.08f) {
        _time = 0;
        // Kept within one turn so the angle never drifts.
        _angle[2] -= 45;
        if (_angle[2] <= -360) _angle[2] += 360;
        GetNode()->SetLocalRotation(_angle[2]);
    }
    if (Panel) {
        _color = Panel->GetColor();
        _color.a += (PanelAlpha - _color.a) * std::clamp(8 * dt, 0.0f, 1.0f);
        Panel->SetColor(_color);
    }
}
