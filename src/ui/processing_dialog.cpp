/*
 * Builds a scrim with a spinner and a message line, kept inactive until Show sets the text and
 * raises it.
 */
#include "ui/processing_dialog.h"

#include "ui/ui_kit.h"

ProcessingDialog* ProcessingDialog::Create(Node* parent) {
    auto owned = Node::CreateDetached<ProcessingDialog>("ProcessingDialog");
    ProcessingDialog* d = owned.get();
    d->SetActive(false);
    d->StretchToParent();
    Ui::Panel(d, "Background", Ui::Fill(), Ui::PanelStyle::Scrim);
    auto* panel = Ui::Panel(d, "Panel", Ui::At(0, 0, 560, 260));
    Ui::Spinner(panel, "Spinner", Ui::At(0, 50, 72, 72));
    d->Msg = Ui::Label(panel, "Msg", "", Ui::At(0, -60, 520, 100));
    return parent->Attach(std::move(owned));
}

void ProcessingDialog::Show(const std::string& text) {
    if (Msg) Msg->SetText(text);
    SetActive(true);
    // Later siblings are drawn on top, so the panel covers those opened before it.
    SetAsLastSibling();
}

void ProcessingDialog::Hide() { SetActive(false); }
