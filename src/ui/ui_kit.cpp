/*
 * Each widget helper adds a child node to the parent, places it by a Box, gives it the theme's
 * look and returns it for the caller to adjust further. Text keys pass through Translate, or
 * straight to the placeholder for fields, and a Localization component is attached only when the
 * key is not empty. Inside this namespace Button, Label and Toggle are functions, so the engine's
 * classes of those names need the leading "::". In a Box, a size along a stretched axis is a
 * difference from the parent's size, not a length.
 */
#include "ui/ui_kit.h"

#include <algorithm>

#include "i18n/localization.h"
#include "ui/circle_loading.h"

namespace Ui {

namespace {

// Primary leaves the switch for the final return, which also serves a value outside the enum. The
// references point at namespace constants, so they may be kept.
const Theme::ButtonColors& ColorsOf(ButtonStyle style) {
    switch (style) {
        case ButtonStyle::Secondary: return Theme::SecondaryButton;
        case ButtonStyle::Danger: return Theme::DangerButton;
        case ButtonStyle::Quiet: return Theme::QuietButton;
        case ButtonStyle::Primary: break;
    }
    return Theme::PrimaryButton;
}

void Translate(::Label* label, const std::string& key) {
    if (key.empty()) return;
    label->SetText(key);
    label->AddComponent<Localization>(key);
}

// The width of a box when its anchors do not stretch it; `fallback` otherwise.
float FixedWidth(const Box& box, float fallback) {
    // On a stretched axis size.x is no width: Top(24, 60, 30) holds -60 there.
    return box.anchorMin.x == box.anchorMax.x ? box.size.x : fallback;
}

}  // namespace

Box At(float x, float y, float w, float h) { return {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {x, y}, {w, h}}; }

// The centred pivot shares the difference between both sides: Fill(10) makes the size -20, which
// is 10 off each edge.
Box Fill(float inset) { return {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-2 * inset, -2 * inset}}; }

// The pivot lies on the top edge, so the position is the gap itself, negative because y grows
// upwards. Top(24, 60, 30) gives position -24 and size (-60, 60).
Box Top(float fromTop, float height, float inset) {
    return {{0, 1}, {1, 1}, {0.5f, 1}, {0, -fromTop}, {-2 * inset, height}};
}

Box Bottom(float fromBottom, float height, float inset) {
    return {{0, 0}, {1, 0}, {0.5f, 0}, {0, fromBottom}, {-2 * inset, height}};
}

void Place(Node* node, const Box& box) {
    node->SetAnchors(box.anchorMin, box.anchorMax);
    node->SetPivot(box.pivot);
    node->SetAnchoredPosition(box.position);
    node->SetSizeDelta(box.size);
}

Image* Panel(Node* parent, const std::string& name, const Box& box, PanelStyle style) {
    auto* panel = parent->AddChild<Image>(name);
    Place(panel, box);
    switch (style) {
        case PanelStyle::Card:
            panel->SetColor(Theme::Panel);
            panel->SetCornerRadius(Theme::RadiusPanel);
            panel->SetOutline(Theme::Outline, Theme::PanelOutline);
            break;
        case PanelStyle::Inset:
            panel->SetColor(Theme::PanelInset);
            panel->SetCornerRadius(Theme::RadiusInput);
            panel->SetOutline(Theme::OutlineThin, Theme::Divider);
            break;
        case PanelStyle::Scrim: panel->SetColor(Theme::Scrim); break;
        case PanelStyle::Clear: panel->SetColor(Color::Clear()); break;
    }
    return panel;
}

Image* Spinner(Node* parent, const std::string& name, const Box& box) {
    auto* spinner = parent->AddChild<Image>(name);
    Place(spinner, box);
    spinner->SetSprite("shape/ring");
    spinner->SetColor(Theme::AccentGold);
    // Seven eighths of the ring are drawn. A full ring would look the same at every step of its
    // turn.
    spinner->SetFillAmount(0.875f);
    spinner->AddComponent<CircleLoading>();
    return spinner;
}

void Style(::Button* button, ButtonStyle style) {
    const Theme::ButtonColors& c = ColorsOf(style);
    button->SetColor(c.normal);
    button->SetStateColors(c.pressed, c.disabled);
    button->SetCornerRadius(Theme::RadiusButton);
    // A fully transparent trim, as Quiet has, gets width 0 rather than an invisible outline.
    button->SetOutline(c.outline.a > 0 ? Theme::OutlineThin : 0, c.outline);
    // A button without a "Text" child still gets its fill, states and trim.
    if (::Label* text = ButtonLabel(button)) {
        text->SetColor(c.text);
        text->SetBold(true);
        text->SetFontSize(Theme::FontButton);
    }
}

::Label* ButtonLabel(const ::Button* button) { return button->Find<::Label>("Text"); }

::Button* Button(Node* parent, const std::string& name, const std::string& key, const Box& box, ButtonStyle style) {
    auto* button = parent->AddChild<::Button>(name);
    Place(button, box);
    auto* text = button->AddChild<::Label>("Text");
    text->StretchToParent();
    // With the label stretched, this leaves 12 units free at the left and right and keeps the full
    // height.
    text->SetSizeDelta({-2 * Theme::SpaceS, 0});
    text->SetWordWrap(false);
    Translate(text, key);
    // Must follow the creation of "Text", which Style looks up by name to set the colour, weight
    // and size.
    Style(button, style);
    return button;
}

void Style(::Label* label, TextStyle style) {
    Color color = Theme::Text;
    int size = Theme::FontBody;
    bool bold = false;
    switch (style) {
        case TextStyle::Title: color = Theme::Title; size = Theme::FontTitle; bold = true; break;
        case TextStyle::Heading: color = Theme::Title; size = Theme::FontHeading; bold = true; break;
        case TextStyle::Body: break;
        case TextStyle::Muted: color = Theme::TextMuted; break;
        case TextStyle::Small: color = Theme::TextMuted; size = Theme::FontSmall; break;
        case TextStyle::Error: color = Theme::Error; break;
        case TextStyle::Success: color = Theme::Success; break;
    }
    label->SetColor(color);
    label->SetFontSize(size);
    // Set for every style, so that restyling a title as Body also takes the bold away.
    label->SetBold(bold);
}

::Label* Label(Node* parent, const std::string& name, const std::string& key, const Box& box, TextStyle style) {
    auto* label = parent->AddChild<::Label>(name);
    Place(label, box);
    Style(label, style);
    Translate(label, key);
    return label;
}

::InputField* Input(Node* parent, const std::string& name, const std::string& placeholderKey, const Box& box) {
    auto* field = parent->AddChild<::InputField>(name);
    Place(field, box);
    field->SetColor(Theme::InputFill);
    field->SetCornerRadius(Theme::RadiusInput);
    field->SetOutline(Theme::OutlineThin, Theme::InputOutline);
    field->SetTextColor(Theme::Text);
    field->SetFocusOutline(Theme::Outline, Theme::AccentGold);
    field->SetFontSize(Theme::FontBody);
    if (!placeholderKey.empty()) {
        field->SetPlaceholder(placeholderKey);
        field->AddComponent<Localization>(placeholderKey);
    }
    return field;
}

::Toggle* Toggle(Node* parent, const std::string& name, const std::string& key, const Box& box) {
    // The box at the left of the row; the row's width beside it holds the label and takes taps for it.
    const float side = box.size.y;
    // A stretched row has no width of its own here, so 600 is used for the touch area and the
    // label.
    const float rowWidth = FixedWidth(box, 600);
    Box square = box;
    square.anchorMax.x = square.anchorMin.x;
    square.pivot.x = 0;
    // Finds the row's left edge, where the square's pivot now lies. At(100, 0, 300, 40) gives 100
    // - 0.5 * 300 = -50. For a stretched row the anchor is already the parent's left edge, and an
    // inset of 30 (size.x = -60) gives 30.
    square.position.x = box.anchorMin.x == box.anchorMax.x ? box.position.x - box.pivot.x * box.size.x
                                                           : -box.size.x / 2;
    square.size = {side, side};
    auto* toggle = parent->AddChild<::Toggle>(name);
    Place(toggle, square);
    toggle->SetColor(Theme::ToggleFill);
    toggle->SetCornerRadius(Theme::RadiusInput * 0.75f);
    toggle->SetOutline(Theme::OutlineThin, Theme::InputOutline);
    toggle->SetCheckColor(Theme::ToggleCheck);
    auto* hit = toggle->AddChild<Image>("Hit");
    // Starts at the square's left edge and spans the row, so that a tap on the label's side lands
    // inside the toggle. It is never narrower than the square.
    Place(hit, {{0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {std::max(rowWidth, side), 0}});
    hit->SetColor(Color::Clear());
    // Anchored to the square's right edge. A row 300 wide and 40 tall leaves 300 - 40 - 20 = 240
    // units for the text, and a row too short for any leaves 0 instead of a negative width.
    Label(toggle, "Label", key, {{1, 0}, {1, 1}, {0, 0.5f}, {Theme::SpaceM, 0}, {std::max(rowWidth - side - Theme::SpaceM, 0.0f), 0}})
        ->SetAlign(TextAlign::Left);
    return toggle;
}

}  // namespace Ui
