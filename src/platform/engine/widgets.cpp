/*
 * Implements how images, buttons, toggles, text fields and scroll views react to input and to
 * changes of state. Taps on a toggle end in SetIsOn and edits of a field in SetText; both return
 * early when nothing changes, and store the new value before calling listeners. A toggle group
 * keeps no member list but searches the engine's two trees for toggles that point to it. Focus is
 * held by the engine, not by the field.
 */
#include "platform/engine/widgets.h"

#include <algorithm>

#include "platform/engine/engine.h"

namespace {

// Every toggle of a group, searched from the roots (groups are small and change rarely).
std::vector<Toggle*> TogglesOf(const ToggleGroup* group) {
    std::vector<Toggle*> out;
    // Without an engine there are no roots to search, so the group appears empty.
    Engine* e = group->GetEngine();
    if (!e) return out;
    for (Node* root : {e->World(), e->Canvas()})
        for (Toggle* t : root->FindAll<Toggle>())
            if (t->Group() == group) out.push_back(t);
    return out;
}

// Length of the UTF-8 sequence that starts with byte c (1 for a stray continuation byte).
size_t SequenceLength(unsigned char c) {
    if (c >= 0xF0) return 4;
    if (c >= 0xE0) return 3;
    if (c >= 0xC0) return 2;
    return 1;
}

// The first `limit` characters of s (whole sequences only); all of s when limit <= 0.
std::string CutToCharacters(const std::string& s, int limit) {
    if (limit <= 0) return s;
    size_t i = 0;
    for (int n = 0; i < s.size() && n < limit; ++n) i += SequenceLength(static_cast<unsigned char>(s[i]));
    // A sequence cut short at the end of s can push i past the size, hence the min.
    return s.substr(0, std::min(i, s.size()));
}

}  // namespace

void RawImage::SetPicture(std::shared_ptr<const Picture> p) {
    // The counter is shared by all RawImages, so no two calls give the same version, even on
    // different images or with the same picture.
    static uint64_t next = 0;
    mPicture = std::move(p);
    mVersion = ++next;
    MarkChanged();
}

Color Button::DisplayColor() const {
    const Color c = GetColor();
    // Disabled is tested before pressed and so wins. Without state colours the button's own colour
    // is faded: alpha 1 becomes 0.45.
    if (!mInteractable) return mHasStateColors ? mDisabledColor : c.WithAlpha(c.a * 0.45f);
    if (GetEngine() && GetEngine()->IsPressed(this))
        return mHasStateColors ? mPressedColor : Color{c.r * 0.78f, c.g * 0.78f, c.b * 0.78f, c.a};
    return c;
}

void Button::OnTap() {
    if (!Interactable()) return;
    mOnClick(*this);
    Node::OnTap();
}

Toggle* ToggleGroup::ActiveToggle() const {
    for (Toggle* t : TogglesOf(this))
        if (t->IsOn()) return t;
    return nullptr;
}

void ToggleGroup::OnDestroyed() {
    // Detaches the toggles found, so that they stop referring to a group that is going away.
    for (Toggle* t : TogglesOf(this)) t->SetGroup(nullptr);
}

void Toggle::SetIsOn(bool on, bool notify) {
    if (on == mIsOn) return;
    // Stored before the others are switched off, so their listeners already see this toggle on.
    // Those calls pass false and therefore never search the group again. Listeners of the toggles
    // going off run before this one's.
    mIsOn = on;
    MarkChanged();
    if (on && mGroup)
        for (Toggle* other : TogglesOf(mGroup))
            if (other != this) other->SetIsOn(false, notify);
    if (notify) mOnValueChanged(*this, on);
}

void Toggle::SetGroup(ToggleGroup* g) {
    mGroup = g;
    // A toggle that joins while on wins over the one already on, which goes off without notifying.
    if (g && mIsOn)
        for (Toggle* other : TogglesOf(g))
            if (other != this) other->SetIsOn(false, false);
}

void Toggle::OnTap() {
    if (!mInteractable) return;
    // Only a tap is held back here; SetIsOn(false) from code can still leave the group with none
    // on.
    if (mIsOn && mGroup && !mGroup->AllowSwitchOff()) return;
    SetIsOn(!mIsOn);
    Node::OnTap();
}

void InputField::SetText(const std::string& text) {
    std::string cut = CutToCharacters(text, mLimit);
    // Compared after the cut, so typing into a full field notifies nobody: with limit 3, "abc"
    // plus "d" is cut back to "abc".
    if (cut == mText) return;
    mText = std::move(cut);
    MarkChanged();
    mOnValueChanged(*this, mText);
}

void InputField::SetCharacterLimit(int limit) {
    mLimit = limit < 0 ? 0 : limit;
    // Applies the new limit to the present text; listeners hear of it only if something was cut.
    SetText(mText);
}

bool InputField::IsFocused() const { return GetEngine() && GetEngine()->FocusedField() == this; }

void InputField::Focus() {
    if (GetEngine() && ActiveInHierarchy() && mInteractable) GetEngine()->SetFocusedField(this);
}

void InputField::Unfocus() {
    if (IsFocused()) GetEngine()->SetFocusedField(nullptr);
}

void InputField::TypeText(const std::string& utf8) {
    if (!mInteractable) return;
    SetText(mText + utf8);
}

void InputField::Backspace() {
    if (!mInteractable || mText.empty()) return;
    // Steps back over continuation bytes to the start of the last character: for bytes 61 C3 A9, i
    // goes from 2 to 1 and one byte is kept.
    size_t i = mText.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(mText[i]) & 0xC0) == 0x80) --i;
    SetText(mText.substr(0, i));
}

void InputField::Submit() {
    mOnSubmit(*this, mText);
    // Clears the focus only if this field still has it, so a listener may move it to another
    // field.
    Unfocus();
}

void ScrollView::OnCreated() {
    // Content() may have built the node already, before this call.
    if (mContent) return;
    mContent = AddChild<Node>("Content");
    mContent->SetAnchors({0, 1}, {1, 1});
    mContent->SetPivot({0.5f, 1});
    mContent->SetSizeDelta({0, 0});
    mContent->SetAnchoredPosition({0, 0});
}

Node* ScrollView::Content() {
    // Also off the tree, so that a list can be built detached.
    if (!mContent) OnCreated();
    return mContent;
}

float ScrollView::Overflow() {
    if (!mContent) return 0;
    return std::max(0.0f, mContent->RectSize().y - RectSize().y);
}

void ScrollView::ScrollBy(float dy) {
    if (!mContent) return;
    Vec2 p = mContent->AnchoredPosition();
    // Overflow() is never negative, which keeps the clamp's bounds in order.
    p.y = std::clamp(p.y + dy, 0.0f, Overflow());
    mContent->SetAnchoredPosition(p);
}

float ScrollView::VerticalPosition() {
    const float o = Overflow();
    if (o <= 0 || !mContent) return 1;
    // 1 is the start and 0 the end: an offset of 50 with an overflow of 200 gives 0.75, and
    // SetVerticalPosition(0.75) leads back to 50.
    return 1 - std::clamp(mContent->AnchoredPosition().y / o, 0.0f, 1.0f);
}

void ScrollView::SetVerticalPosition(float t) {
    if (!mContent) return;
    Vec2 p = mContent->AnchoredPosition();
    p.y = (1 - std::clamp(t, 0.0f, 1.0f)) * Overflow();
    mContent->SetAnchoredPosition(p);
}
