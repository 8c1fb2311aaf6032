#pragma once
// Interface widgets. Each is a Node, so it has a rectangle, activity, hooks and routines; all
// of them also work under Engine::World (then rectangles are in world units and a label's font
// size is in hundredths of a world unit, so that text on the board zooms with the camera).
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/node.h"
#include "platform/engine/picture.h"

enum class TextAlign { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// Text kept exactly as given; the renderer reads the rich-text tags <b>, <color=name|#RRGGBB>
// and <sprite="EmojiOne" index=N> (see rich_text.h). Font size in canvas units (under World:
// hundredths of a world unit).
class Label : public Node {
public:
    const std::string& Text() const { return mText; }
    void SetText(const std::string& text) { Assign(mText, text); }
    int FontSize() const { return mFontSize; }
    void SetFontSize(int size) { Assign(mFontSize, size > 0 ? size : 1); }
    Color GetColor() const { return mColor; }
    void SetColor(Color c) { Assign(mColor, c); }
    bool Bold() const { return mBold; }
    void SetBold(bool b) { Assign(mBold, b); }
    TextAlign Align() const { return mAlign; }
    void SetAlign(TextAlign a) { Assign(mAlign, a); }
    // Wraps at the rectangle's width (otherwise one line per line break).
    bool WordWrap() const { return mWordWrap; }
    void SetWordWrap(bool w) { Assign(mWordWrap, w); }
    // Without word wrap, a line that would run past the rectangle is cut where it still fits
    // and ends in "…" (a long name beside other things).
    bool Ellipsis() const { return mEllipsis; }
    void SetEllipsis(bool e) { Assign(mEllipsis, e); }

private:
    std::string mText;
    int mFontSize = 28;
    Color mColor = Color::Black();
    bool mBold = false;
    TextAlign mAlign = TextAlign::Center;
    bool mWordWrap = true;
    bool mEllipsis = false;
};

enum class FillMethod { Horizontal, Vertical, Radial360 };

// A named sprite tinted by a colour (an empty or unknown name draws a plain rectangle).
// Fill amount 0..1 shows part of it (the turn ring), by the fill method.
class Image : public Node {
public:
    const std::string& Sprite() const { return mSprite; }
    void SetSprite(const std::string& name) { Assign(mSprite, name); }
    Color GetColor() const { return mColor; }
    void SetColor(Color c) { Assign(mColor, c); }
    float FillAmount() const { return mFill; }
    void SetFillAmount(float f) { Assign(mFill, f < 0 ? 0.0f : (f > 1 ? 1.0f : f)); }
    FillMethod GetFillMethod() const { return mFillMethod; }
    void SetFillMethod(FillMethod m) { Assign(mFillMethod, m); }
    // An interface image blocks touches to the board under it unless this is off (a fully
    // transparent image still blocks: dialogs use one as their modal backdrop).
    bool RaycastTarget() const { return mRaycastTarget; }
    void SetRaycastTarget(bool on) { mRaycastTarget = on; }
    bool BlocksTouches() const override { return mRaycastTarget && IsInterface(); }
    // Rounded corners and an outline drawn inside the edge of a plain image (no sprite), both in
    // canvas units (world units under World), drawn at the screen's resolution; 0 is a square
    // corner, no outline.
    float CornerRadius() const { return mCornerRadius; }
    void SetCornerRadius(float radius) { Assign(mCornerRadius, radius > 0 ? radius : 0.0f); }
    float OutlineWidth() const { return mOutlineWidth; }
    Color OutlineColor() const { return mOutlineColor; }
    void SetOutline(float width, Color color) {
        Assign(mOutlineWidth, width > 0 ? width : 0.0f);
        Assign(mOutlineColor, color);
    }

private:
    std::string mSprite;
    Color mColor = Color::White();
    float mFill = 1;
    FillMethod mFillMethod = FillMethod::Radial360;
    bool mRaycastTarget = true;
    float mCornerRadius = 0;
    float mOutlineWidth = 0;
    Color mOutlineColor = Color::Clear();
};

// A decoded picture (a downloaded avatar, a flag), tinted by a colour.
class RawImage : public Image {
public:
    const std::shared_ptr<const Picture>& GetPicture() const { return mPicture; }
    void SetPicture(std::shared_ptr<const Picture> p);
    // A number unique to each SetPicture (across all raw images), so a renderer knows when to
    // upload again.
    uint64_t PictureVersion() const { return mVersion; }

private:
    std::shared_ptr<const Picture> mPicture;
    uint64_t mVersion = 0;
};

// An image that calls OnClick when tapped while interactable. Bind a member of a target node
// (SetOnClick(row, &Row::OnPick)) or a function of the button (see ControlBinding), so that
// copies of a template call their own targets.
class Button : public Image {
public:
    bool Interactable() const { return mInteractable; }
    void SetInteractable(bool on) { Assign(mInteractable, on); }
    void SetOnClick(ControlBinding<Button> binding) { mOnClick = std::move(binding); }
    template <class T, class M>
    void SetOnClick(T* target, void (M::*member)()) { mOnClick = ControlBinding<Button>(target, member); }
    bool TakesTaps() const override { return mInteractable; }
    bool BlocksTouches() const override { return IsInterface(); }
    // The colours shown while a touch holds the button down and while it is not interactable
    // (by default the image's colour darkened, and faded).
    void SetStateColors(Color pressed, Color disabled) {
        Assign(mPressedColor, pressed);
        Assign(mDisabledColor, disabled);
        mHasStateColors = true;
    }
    // The colour the button shows now.
    Color DisplayColor() const;

protected:
    void OnTap() override;
    void RemapBindings(const NodeMap& map) override {
        Image::RemapBindings(map);
        mOnClick.Remap(map);
    }

private:
    bool mInteractable = true;
    bool mHasStateColors = false;
    Color mPressedColor, mDisabledColor;
    ControlBinding<Button> mOnClick;
};

class Toggle;

// At most one toggle of a group is on. With AllowSwitchOff false, tapping the one that is on
// leaves it on.
class ToggleGroup : public Node {
public:
    bool AllowSwitchOff() const { return mAllowSwitchOff; }
    void SetAllowSwitchOff(bool on) { mAllowSwitchOff = on; }
    // The first toggle of the group that is on, searched from the engine's roots.
    Toggle* ActiveToggle() const;

protected:
    void OnDestroyed() override;

private:
    bool mAllowSwitchOff = false;
};

// A switch: a tap flips it (within its group's rule) and calls OnValueChanged(isOn).
class Toggle : public Image {
public:
    bool IsOn() const { return mIsOn; }
    // notify false changes the state silently (restoring saved settings).
    void SetIsOn(bool on, bool notify = true);
    bool Interactable() const { return mInteractable; }
    void SetInteractable(bool on) { Assign(mInteractable, on); }
    void SetOnValueChanged(ControlBinding<Toggle, bool> binding) { mOnValueChanged = std::move(binding); }
    template <class T, class M>
    void SetOnValueChanged(T* target, void (M::*member)(bool)) {
        mOnValueChanged = ControlBinding<Toggle, bool>(target, member);
    }
    // The mark drawn on the toggle while it is on.
    Color CheckColor() const { return mCheckColor; }
    void SetCheckColor(Color c) { Assign(mCheckColor, c); }
    ToggleGroup* Group() const { return mGroup; }
    void SetGroup(ToggleGroup* g);
    bool TakesTaps() const override { return mInteractable; }
    bool BlocksTouches() const override { return IsInterface(); }

protected:
    void OnTap() override;
    void OnInstantiated(const NodeMap& map) override { mGroup = map.Remap(mGroup); }
    void OnDestroyed() override { mGroup = nullptr; }
    void RemapBindings(const NodeMap& map) override {
        Image::RemapBindings(map);
        mOnValueChanged.Remap(map);
    }

private:
    bool mIsOn = false;
    bool mInteractable = true;
    Color mCheckColor = Color::FromRgb(0x2E7D32);
    ToggleGroup* mGroup = nullptr;
    ControlBinding<Toggle, bool> mOnValueChanged;
};

// Editable one-line text. A tap focuses it; typed text goes to the focused field. The character
// limit counts UTF-8 characters (0: none). Submit is the Enter key.
class InputField : public Image {
public:
    const std::string& Text() const { return mText; }
    // Cut to the character limit; calls OnValueChanged when the text changes.
    void SetText(const std::string& text);
    int CharacterLimit() const { return mLimit; }
    void SetCharacterLimit(int limit);
    const std::string& Placeholder() const { return mPlaceholder; }
    void SetPlaceholder(const std::string& text) { Assign(mPlaceholder, text); }
    // Shown as dots (passwords).
    bool Password() const { return mPassword; }
    void SetPassword(bool on) { Assign(mPassword, on); }
    int FontSize() const { return mFontSize; }
    void SetFontSize(int size) { Assign(mFontSize, size > 0 ? size : 1); }
    Color TextColor() const { return mTextColor; }
    void SetTextColor(Color c) { Assign(mTextColor, c); }
    bool Interactable() const { return mInteractable; }
    void SetInteractable(bool on) { Assign(mInteractable, on); }
    // The outline drawn while the field has the focus (clear: the normal outline stays).
    Color FocusOutlineColor() const { return mFocusOutlineColor; }
    float FocusOutlineWidth() const { return mFocusOutlineWidth; }
    void SetFocusOutline(float width, Color color) {
        Assign(mFocusOutlineWidth, width > 0 ? width : 0.0f);
        Assign(mFocusOutlineColor, color);
    }

    bool IsFocused() const;
    void Focus();
    void Unfocus();
    // Keyboard input while focused.
    void TypeText(const std::string& utf8);
    void Backspace();
    void Submit();

    using TextBinding = ControlBinding<InputField, const std::string&>;
    void SetOnValueChanged(TextBinding binding) { mOnValueChanged = std::move(binding); }
    void SetOnSubmit(TextBinding binding) { mOnSubmit = std::move(binding); }
    // On losing focus, by Submit or otherwise.
    void SetOnEndEdit(TextBinding binding) { mOnEndEdit = std::move(binding); }
    template <class T, class M>
    void SetOnValueChanged(T* target, void (M::*member)(const std::string&)) { mOnValueChanged = TextBinding(target, member); }
    template <class T, class M>
    void SetOnSubmit(T* target, void (M::*member)(const std::string&)) { mOnSubmit = TextBinding(target, member); }
    template <class T, class M>
    void SetOnEndEdit(T* target, void (M::*member)(const std::string&)) { mOnEndEdit = TextBinding(target, member); }

    bool TakesTaps() const override { return mInteractable; }
    bool BlocksTouches() const override { return IsInterface(); }

protected:
    void OnTap() override { Focus(); }
    void OnBecameInactive() override { Unfocus(); }
    void RemapBindings(const NodeMap& map) override {
        Image::RemapBindings(map);
        for (TextBinding* b : {&mOnValueChanged, &mOnSubmit, &mOnEndEdit}) b->Remap(map);
    }

private:
    friend class Engine;
    void NotifyEndEdit() { mOnEndEdit(*this, mText); }
    std::string mText;
    std::string mPlaceholder;
    int mLimit = 0;
    bool mPassword = false;
    int mFontSize = 28;
    Color mTextColor = Color::Black();
    bool mInteractable = true;
    float mFocusOutlineWidth = 0;
    Color mFocusOutlineColor = Color::Clear();
    TextBinding mOnValueChanged, mOnSubmit, mOnEndEdit;
};

// A viewport that clips its Content child; scrolling moves the content vertically within
// its bounds. Put the rows under Content() and size it to hold them.
class ScrollView : public Image {
public:
    // The content rectangle: anchored to the top of the view, stretched across its width.
    Node* Content();
    // Moves the content up by dy canvas units (down for negative), clamped to its bounds.
    void ScrollBy(float dy);
    // 1 at the top, 0 at the bottom (1 when the content fits).
    float VerticalPosition();
    void SetVerticalPosition(float t);
    bool BlocksTouches() const override { return IsInterface(); }

protected:
    void OnCreated() override;
    void OnInstantiated(const NodeMap& map) override { mContent = map.Remap(mContent); }

private:
    float Overflow();
    Node* mContent = nullptr;
};
