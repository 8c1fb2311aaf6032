/*
 * Eases its canvas group's alpha from 0 to 1, frame by frame, after each activation.
 */
#include "ui/content_fade_in_effect.h"

#include <algorithm>

CanvasGroup* ContentFadeInEffect::Group() {
    if (!FadeGroup) FadeGroup = CanvasGroup::Of(GetNode());
    return FadeGroup;
}

void ContentFadeInEffect::OnBecameActive() { Group()->SetAlpha(0); }

void ContentFadeInEffect::OnFrame(float dt) {
    CanvasGroup* group = Group();
    // Once fully in, leave the content's colours alone.
    if (group->Alpha() >= 1) return;
    const float a = group->Alpha();
    // Covers 8 * dt of the remaining gap: at dt 0.05, alpha 0 goes to 0.4, then 0.64. The clamp
    // keeps a long frame from overshooting.
    group->SetAlpha(a + (1 - a) * std::clamp(8 * dt, 0.0f, 1.0f));
    // The easing only approaches 1, so the last step is snapped to end the fade.
    if (group->Alpha() > 0.999f) group->SetAlpha(1);
}
