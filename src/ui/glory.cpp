/*
 * Turns its node 2 degrees a frame while the group's alpha rises and later falls, then deactivates
 * the node.
 */
#include "ui/glory.h"

CanvasGroup* Glory::Group() {
    if (!FadeGroup) FadeGroup = CanvasGroup::Of(GetNode());
    return FadeGroup;
}

void Glory::OnBecameActive() {
    Group()->SetAlpha(0);
    _time = 0;
    r = 1;
}

void Glory::OnFrame(float dt) {
    _rota[2] = GetNode()->LocalRotation() - 2;
    if (_rota[2] <= -360) _rota[2] += 360;
    GetNode()->SetLocalRotation(_rota[2]);
    CanvasGroup* group = Group();
    group->SetAlpha(group->Alpha() + dt * 3 * static_cast<float>(r));
    _time += dt;
    if (_time >= ShowSeconds && r == 1) {
        r = -1;
        // The fade-out starts from exactly 1 and, at 3 per second, lasts about a third of a
        // second.
        group->SetAlpha(1);
    } else if (group->Alpha() <= 0) {
        GetNode()->SetActive(false);
    }
}
