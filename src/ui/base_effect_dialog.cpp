/*
 * Fades a panel in by resetting its alpha on activation and easing it towards EffectToAlpha on
 * fixed steps, while hiding simply deactivates the node.
 */
#include "ui/base_effect_dialog.h"

#include <algorithm>

#include "ui/loading_panel.h"

void BaseEffectDialog::Show() {
    SetActive(true);
    SetAsLastSibling();
    // A dialog opened while a request is under way opens behind the loading overlay.
    if (Node* loading = LoadingPanel::Panel.Get(); loading && loading->ActiveInHierarchy() && loading->Parent() == Parent())
        loading->SetAsLastSibling();
}

void BaseEffectDialog::Hide() { SetActive(false); }

void BaseEffectDialog::OnBecameActive() {
    if (!EffectPanel) return;
    panelColor = EffectPanel->GetColor().WithAlpha(0);
    EffectPanel->SetColor(panelColor);
}

void BaseEffectDialog::OnFixedStep(float dt) {
    if (!EffectPanel) return;
    // Reading the colour back keeps a tint set elsewhere since the last step; only alpha is eased
    // here.
    panelColor = EffectPanel->GetColor();
    panelColor.a += (EffectToAlpha - panelColor.a) * std::clamp(8 * dt, 0.0f, 1.0f);
    EffectPanel->SetColor(panelColor);
}

void BaseEffectDialog::OnInstantiated(const NodeMap& map) { EffectPanel = map.Remap(EffectPanel); }
