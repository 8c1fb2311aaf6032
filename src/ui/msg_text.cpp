#include "ui/msg_text.h"

#include <algorithm>
#include <string_view>

#include "platform/engine/log.h"
#include "ui/ui_kit.h"

namespace {

// Unicode white space in UTF-8 besides the ASCII kind: translations put no-break and
// ideographic spaces and line separators at the ends of their texts.
constexpr std::string_view kWideSpaces[] = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

constexpr float kBackgroundAlpha = 0.92f;

bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Bytes of the white-space character that `s` starts (or ends) with; 0 when there is none.
size_t SpaceLength(std::string_view s, bool atEnd) {
    if (s.empty()) return 0;
    if (IsAsciiSpace(atEnd ? s.back() : s.front())) return 1;
    for (std::string_view w : kWideSpaces)
        if (atEnd ? s.ends_with(w) : s.starts_with(w)) return w.size();
    return 0;
}

std::string Trim(std::string_view s) {
    while (size_t n = SpaceLength(s, false)) s.remove_prefix(n);
    while (size_t n = SpaceLength(s, true)) s.remove_suffix(n);
    return std::string(s);
}

}  // namespace

MsgText* MsgText::Create(Node* parent) {
    auto owned = Node::CreateDetached<MsgText>("MsgText");
    MsgText* t = owned.get();
    t->SetActive(false);
    t->SetSizeDelta({640, 90});
    t->SetAnchoredPosition({0, 120});
    // A dark pill under the line, fading with it.
    t->background = Ui::Panel(t, "Background", Ui::Fill(), Ui::PanelStyle::Card);
    t->background->SetCornerRadius(45);
    t->background->SetOutline(Theme::OutlineThin, Theme::PanelOutline);
    t->background->SetRaycastTarget(false);
    t->text = Ui::Label(t, "Text", "", Ui::Fill(Theme::SpaceS));
    t->text->SetColor(Theme::Title);
    t->text->SetBold(true);
    t->text->SetFontSize(34);
    t->SetAlpha(0);
    return parent->Attach(std::move(owned));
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
    a = std::max(a, 0.0f);
    if (text) text->SetColor(text->GetColor().WithAlpha(a));
    if (background) {
        background->SetColor(Theme::Panel.WithAlpha(a * kBackgroundAlpha));
        background->SetOutline(Theme::OutlineThin, Theme::PanelOutline.WithAlpha(a * kBackgroundAlpha));
    }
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
