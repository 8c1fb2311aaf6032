/*
 * Eases the node's scale towards 1, covering 8 * dt of the remaining distance per frame, at most
 * all of it.
 */
#include "ui/scale_in.h"

#include <algorithm>

void ScaleIn::OnBecameActive() {
    _vec = {0, 0, 1};
    GetNode()->SetLocalScale({0, 0});
}

void ScaleIn::OnFrame(float dt) {
    _vec[0] += (1 - _vec[0]) * std::clamp(8 * dt, 0.0f, 1.0f);
    _vec[1] = _vec[0];
    GetNode()->SetLocalScale({_vec[0], _vec[1]});
}
