#include "ui/processing_dialog.h"

#include "ui/circle_loading.h"

ProcessingDialog* ProcessingDialog::Create(Node* parent) {
    auto* d = parent->AddChild<ProcessingDialog>("ProcessingDialog");
    d->SetActive(false);
    d->StretchToParent();
    auto* bg = d->AddChild<Image>("Background");
    bg->StretchToParent();
    bg->SetColor(Color::Black().WithAlpha(0.6f));
    auto* panel = d->AddChild<Image>("Panel");
    panel->SetSizeDelta({560, 260});
    panel->SetColor(Color::FromRgb(0xF4E6C8));
    auto* spinner = panel->AddChild<Image>("Spinner");
    spinner->SetSprite("shape/ring");
    spinner->SetSizeDelta({72, 72});
    spinner->SetAnchoredPosition({0, 50});
    spinner->SetColor(Color::FromRgb(0x7A4B22));
    spinner->SetFillAmount(0.875f);
    spinner->AddComponent<CircleLoading>();
    d->Msg = panel->AddChild<Label>("Msg");
    d->Msg->SetSizeDelta({520, 100});
    d->Msg->SetAnchoredPosition({0, -60});
    return d;
}

void ProcessingDialog::Show(const std::string& text) {
    if (Msg) Msg->SetText(text);
    SetActive(true);
    SetAsLastSibling();
}

void ProcessingDialog::Hide() { SetActive(false); }
