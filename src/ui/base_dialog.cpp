/*
 * Eases a dialog between a closed and an open pose. Show and Hide mainly set _willHide, and
 * OnFixedStep then moves bgColor and dialogPos towards the matching pose. ApplyPose copies both to
 * whichever widgets are set.
 */
#include "ui/base_dialog.h"

#include <algorithm>

void BaseDialog::Show() {
    if (ActiveSelf() && _willHide) PlaceClosed();
    _willHide = false;
    SetActive(true);
    SetAsLastSibling();
}

void BaseDialog::Hide() { _willHide = true; }

void BaseDialog::OnBecameActive() {
    _willHide = false;
    PlaceClosed();
}

void BaseDialog::PlaceClosed() {
    bgColor = (BlackPanel ? BlackPanel->GetColor() : Color::Black()).WithAlpha(0);
    dialogPos = Dialog ? Dialog->AnchoredPosition() : Vec2{};
    dialogPos.y = DialogFromY;
    ApplyPose();
}

void BaseDialog::ApplyPose() {
    if (BlackPanel) BlackPanel->SetColor(bgColor);
    if (Dialog) Dialog->SetAnchoredPosition(dialogPos);
}

void BaseDialog::OnFixedStep(float dt) {
    // A 0.02 s step at speed 8 covers 0.16 of the remaining way; the clamp stops long steps
    // overshooting.
    const float t = std::clamp(Speed * dt, 0.0f, 1.0f);
    if (!_willHide) {
        bgColor.a += (BgToAlpha - bgColor.a) * t;
        dialogPos.y += (DialogToY - dialogPos.y) * t;
        ApplyPose();
        return;
    }
    bgColor.a += (0 - bgColor.a) * t;
    dialogPos.y += (DialogFromY - dialogPos.y) * t;
    ApplyPose();
    // Easing only approaches zero, so a threshold ends it.
    if (bgColor.a <= 0.001f) SetActive(false);
}

void BaseDialog::OnInstantiated(const NodeMap& map) {
    BlackPanel = map.Remap(BlackPanel);
    Dialog = map.Remap(Dialog);
}
