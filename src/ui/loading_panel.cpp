#include "ui/loading_panel.h"

#include "platform/engine/widgets.h"
#include "ui/circle_loading.h"
#include "ui/ui_kit.h"

Node* LoadingPanel::Create(Node* parent) {
    auto owned = Node::CreateDetached<Image>("LoadingPanel");
    Image* overlay = owned.get();
    overlay->SetActive(false);
    overlay->StretchToParent();
    // Transparent, but it still takes the touches meant for what lies under it.
    overlay->SetColor(Color::Black().WithAlpha(0.001f));
    auto* panel = overlay->AddChild<Image>("Panel");
    panel->StretchToParent();
    panel->SetColor(Color::Black().WithAlpha(0));
    // A small dark disc behind the spinner keeps it legible over any screen.
    auto* disc = Ui::Panel(overlay, "Disc", Ui::At(0, 0, 132, 132), Ui::PanelStyle::Card);
    disc->SetCornerRadius(66);
    disc->SetColor(Theme::Panel.WithAlpha(0.92f));
    disc->SetRaycastTarget(false);
    Ui::Spinner(overlay, "Spinner", Ui::At(0, 0, 80, 80))->GetComponent<CircleLoading>()->Panel = panel;
    Panel = parent->Attach(std::move(owned));
    return overlay;
}

void LoadingPanel::Show() {
    Node* panel = Panel.Get();
    if (!panel) return;
    panel->SetActive(true);
    panel->SetAsLastSibling();
}

void LoadingPanel::Hide() {
    if (Node* panel = Panel.Get()) panel->SetActive(false);
}

bool LoadingPanel::IsShowing() {
    Node* panel = Panel.Get();
    return panel && panel->ActiveInHierarchy();
}
