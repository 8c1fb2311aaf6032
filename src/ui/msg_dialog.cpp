/*
 * Builds and drives one shared dialog that shows a message and hands the answer to a callback.
 * ShowMessage reaches it through the static instance pointer, set on creation and cleared on
 * destruction. Show picks the buttons, fills in the texts and stores the callback. Each button
 * ends in Answer, which closes the dialog and then runs the callback.
 */
#include "ui/msg_dialog.h"

#include "i18n/language_utils.h"
#include "platform/engine/log.h"
#include "ui/ui_kit.h"

namespace {

void SetButtonText(Button* b, const std::string& text) {
    if (!b) return;
    if (auto* l = Ui::ButtonLabel(b)) l->SetText(text);
}

}  // namespace

MsgDialog* MsgDialog::Create(Node* parent) {
    auto owned = Node::CreateDetached<MsgDialog>("MsgDialog");
    MsgDialog* d = owned.get();
    d->SetActive(false);
    d->StretchToParent();
    // The backdrop fades in to the dialog's effect alpha.
    d->EffectPanel = Ui::Panel(d, "EffectPanel", Ui::Fill(), Ui::PanelStyle::Clear);
    auto* panel = Ui::Panel(d, "Panel", Ui::At(0, 0, 640, 470));
    d->title = Ui::Label(panel, "Title", "", Ui::Top(Theme::SpaceL, 60, Theme::SpaceL), Ui::TextStyle::Heading);
    d->content = Ui::Label(panel, "Content", "", Ui::At(0, 15, 570, 230));
    // Centre of the button row measured from the card's centre: down half of 470 to the bottom
    // edge, then up by the margin and half a button.
    const float y = Theme::SpaceL + Theme::ButtonHeight / 2 - 470.0f / 2;
    d->yes = Ui::Button(panel, "Yes", "Yes", Ui::At(-140, y, 240, Theme::ButtonHeight), Ui::ButtonStyle::Primary);
    d->no = Ui::Button(panel, "No", "No", Ui::At(140, y, 240, Theme::ButtonHeight), Ui::ButtonStyle::Secondary);
    d->ok = Ui::Button(panel, "OK", "OK", Ui::At(0, y, 280, Theme::ButtonHeight), Ui::ButtonStyle::Primary);
    d->yes->SetOnClick(d, &MsgDialog::OnYes);
    d->no->SetOnClick(d, &MsgDialog::OnNo);
    // OK closes the dialog the way Yes does.
    d->ok->SetOnClick(d, &MsgDialog::OnYes);
    return parent->Attach(std::move(owned));
}

void MsgDialog::ShowMessage(const std::string& msg, const std::string& title, bool isConfirm,
                            std::function<void(bool)> callback) {
    if (!instance) {
        // Without a dialog the message only reaches the log, and the callback is dropped without
        // being called.
        EngineLog::Warning("MsgDialog: no dialog for message: " + msg);
        return;
    }
    instance->Show(msg, title, isConfirm, std::move(callback));
}

void MsgDialog::Show(const std::string& msg, const std::string& titleText, bool isConfirm,
                     std::function<void(bool)> callback) {
    if (yes) yes->SetActive(isConfirm);
    if (no) no->SetActive(isConfirm);
    if (ok) ok->SetActive(!isConfirm);
    // Set at each showing, so that the buttons follow a language changed since the last message.
    SetButtonText(yes, LanguageUtils::L("Yes"));
    SetButtonText(no, LanguageUtils::L("No"));
    SetButtonText(ok, LanguageUtils::L("OK"));
    _callback = std::move(callback);
    if (title) title->SetText(titleText);
    if (content) content->SetText(msg);
    BaseEffectDialog::Show();
}

void MsgDialog::OnYes() { Answer(true); }
void MsgDialog::OnNo() { Answer(false); }

void MsgDialog::Answer(bool answer) {
    // Closed before the answer goes out, so that a callback that asks the next question
    // keeps its dialog open; the callback is taken first so that it runs at most once.
    auto callback = std::move(_callback);
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly; a
    // second press then finds nothing to call.
    _callback = nullptr;
    SetActive(false);
    if (callback) callback(answer);
}

void MsgDialog::OnCreated() { instance = this; }

void MsgDialog::OnDestroyed() {
    // If a later dialog has taken over the pointer, destroying this one must not clear it.
    if (instance == this) instance = nullptr;
}
