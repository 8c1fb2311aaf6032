#pragma once
// One line a widget, in the theme's look: the helpers every screen's layout is written with.
//
//   auto* panel = Ui::Panel(dialog, "Panel", Ui::At(0, 0, 620, 460));
//   Ui::Label(panel, "Title", "Sign in", Ui::Top(24, 60, 30), Ui::TextStyle::Heading);
//   auto* ok = Ui::Button(panel, "OK", "OK", Ui::Bottom(24, Theme::ButtonHeight, 120));
//
// Keys given to Label, Button, Toggle and Input are language table keys, kept translated through
// language switches; a label whose text the screen sets itself is made with an empty key.
#include <string>

#include "platform/engine/widgets.h"
#include "ui/theme.h"

namespace Ui {

// Where a widget sits in its parent (anchors, pivot, anchored position and size in canvas units).
struct Box {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{};
    Vec2 size{100, 100};
};

// w x h with its centre at (x, y) from the parent's centre.
Box At(float x, float y, float w, float h);
// The parent's whole rectangle less `inset` on every side.
Box Fill(float inset = 0);
// A band across the parent, `fromTop` (or `fromBottom`) below its top edge (above its bottom),
// `height` tall, `inset` in from the left and right edges.
Box Top(float fromTop, float height, float inset = 0);
Box Bottom(float fromBottom, float height, float inset = 0);
void Place(Node* node, const Box& box);

enum class PanelStyle { Card, Inset, Scrim, Clear };
enum class ButtonStyle { Primary, Secondary, Danger, Quiet };
enum class TextStyle { Title, Heading, Body, Muted, Small, Error, Success };

// A rounded card with the gold trim (Card), a well inside one (Inset), a full dimming backdrop
// (Scrim) or an invisible one that still takes touches (Clear).
Image* Panel(Node* parent, const std::string& name, const Box& box, PanelStyle style = PanelStyle::Card);
// A rounded button with its label in a child "Text"; pressed and disabled states from the theme.
::Button* Button(Node* parent, const std::string& name, const std::string& key, const Box& box,
                 ButtonStyle style = ButtonStyle::Primary);
::Label* Label(Node* parent, const std::string& name, const std::string& key, const Box& box,
               TextStyle style = TextStyle::Body);
// A one-line field with a placeholder key.
::InputField* Input(Node* parent, const std::string& name, const std::string& placeholderKey, const Box& box);
// A check box at the left of the box with its label (child "Label") to the right of it.
::Toggle* Toggle(Node* parent, const std::string& name, const std::string& key, const Box& box);

// The busy spinner: a gold ring with a gap that steps round (a CircleLoading on the image).
Image* Spinner(Node* parent, const std::string& name, const Box& box);

// Restyles a button, or a label, in place.
void Style(::Button* button, ButtonStyle style);
void Style(::Label* label, TextStyle style);
// The button's label (child "Text").
::Label* ButtonLabel(const ::Button* button);

}  // namespace Ui
