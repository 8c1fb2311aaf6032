#include "ui/msg_text.h"

#include <algorithm>

#include "platform/engine/log.h"

namespace {

std::string Trim(const std::string& s) {
    const char* space = " \t\n\r\f\v";
    const size_t first = s.find_first_not_of(space);
    if (first == std::string::npos) return "";
    const size_t last = s.find_last_not_of(space);
    return s.substr(first, last - first + 1);
}

}  // namespace

MsgText* MsgText::Create(Node* parent) {
    auto* t = parent->AddChild<MsgText>("MsgText");
    t->SetActive(false);
    t->SetSizeDelta({640, 90});
    t->SetAnchoredPosition({0, 120});
    auto* bg = t->AddChild<Image>("Background");
    bg->StretchToParent();
    bg->SetColor(Color::Black().WithAlpha(0));
    bg->SetRaycastTarget(false);
    t->text = t->AddChild<Label>("Text");
    t->text->StretchToParent();
    t->text->SetColor(Color::FromRgb(0xFFE9A8));
    t->text->SetBold(true);
    t->text->SetFontSize(36);
    return t;
}

void MsgText::ShowFlashMessage(const std::string& msg, float waitingSecond) {
    if (!instance) {
        EngineLog::Warning("MsgText: no toast for: " + msg);
        return;
    }
    instance->Show(msg, waitingSecond);
}

void MsgText::Show(const std::string& msg, float waitingSecond) {
    SetActive(true);
    StopRoutine(mFade);
    mFade = 0;
    SetAlpha(1);
    if (text) text->SetText(Trim(msg));
    mFade = StartRoutine(Fade(waitingSecond));
    // Without a running fade (the game screen is hidden) the toast would stay up for good.
    if (!mFade) SetAlpha(0);
}

Routine MsgText::Fade(float waitingSecond) {
    co_await WaitSeconds(waitingSecond);
    float a = 1;
    for (;;) {
        SetAlpha(a);
        if (a <= 0) break;
        co_await WaitSeconds(0.001);
        a -= 0.04f;
    }
}

void MsgText::SetAlpha(float a) {
    if (text) text->SetColor(text->GetColor().WithAlpha(std::max(a, 0.0f)));
}

void MsgText::OnCreated() { instance = this; }

// A fade cut short by the screen closing must not leave the toast standing when it reopens.
void MsgText::OnBecameInactive() {
    mFade = 0;
    SetAlpha(0);
}

void MsgText::OnDestroyed() {
    if (instance == this) instance = nullptr;
}
