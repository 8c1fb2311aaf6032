#include "ui/msg_dialog.h"

#include "i18n/language_utils.h"
#include "platform/engine/log.h"

namespace {

Button* MakeButton(Node* parent, const std::string& name, float x, uint32_t rgb) {
    auto* b = parent->AddChild<Button>(name);
    b->SetColor(Color::FromRgb(rgb));
    b->SetSizeDelta({220, 84});
    b->SetAnchoredPosition({x, -170});
    auto* text = b->AddChild<Label>("Text");
    text->StretchToParent();
    text->SetColor(Color::White());
    text->SetBold(true);
    return b;
}

void SetButtonText(Button* b, const std::string& text) {
    if (!b) return;
    if (auto* l = b->Find<Label>("Text")) l->SetText(text);
}

}  // namespace

MsgDialog* MsgDialog::Create(Node* parent) {
    auto* d = parent->AddChild<MsgDialog>("MsgDialog");
    d->SetActive(false);
    d->StretchToParent();
    auto* bg = d->AddChild<Image>("EffectPanel");
    bg->StretchToParent();
    bg->SetColor(Color::Black().WithAlpha(0));
    d->EffectPanel = bg;
    auto* panel = d->AddChild<Image>("Panel");
    panel->SetSizeDelta({620, 460});
    panel->SetColor(Color::FromRgb(0xF4E6C8));
    d->title = panel->AddChild<Label>("Title");
    d->title->SetSizeDelta({560, 60});
    d->title->SetAnchoredPosition({0, 180});
    d->title->SetBold(true);
    d->title->SetFontSize(34);
    d->content = panel->AddChild<Label>("Content");
    d->content->SetSizeDelta({560, 220});
    d->content->SetAnchoredPosition({0, 20});
    d->yes = MakeButton(panel, "Yes", -140, 0x3C8D3C);
    d->no = MakeButton(panel, "No", 140, 0xA83A2E);
    d->ok = MakeButton(panel, "OK", 0, 0x3C8D3C);
    d->yes->SetOnClick([d] { d->OnYes(); });
    d->no->SetOnClick([d] { d->OnNo(); });
    // OK closes the dialog the way Yes does.
    d->ok->SetOnClick([d] { d->OnYes(); });
    return d;
}

void MsgDialog::ShowMessage(const std::string& msg, const std::string& title, bool isConfirm,
                            std::function<void(bool)> callback) {
    if (!instance) {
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
    _callback = nullptr;
    SetActive(false);
    if (callback) callback(answer);
}

void MsgDialog::OnCreated() { instance = this; }

void MsgDialog::OnDestroyed() {
    if (instance == this) instance = nullptr;
}
