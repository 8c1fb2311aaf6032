#pragma once
// A page of running text (the rules, the terms) laid out as one label a paragraph, top to bottom,
// so that a scroll view can hold it. Paragraphs are separated by blank lines; a paragraph that
// starts with "# " is a heading, one that starts with "- " a point of a list.
#include <string>
#include <string_view>

#include "platform/engine/widgets.h"

namespace Ui {

// Canvas units a paragraph of `text` takes at `fontSize` in a column `width` wide: the lines the
// renderer's greedy wrap makes, counted from the characters' usual widths (wide for CJK, about
// half for the rest), rounded up so that a paragraph never overlaps the next.
float ParagraphHeight(std::string_view text, int fontSize, float width);

// Builds the page as a node named `name` under `parent`, anchored to the parent's top and as
// wide as it, `width` canvas units of text wide; its height holds every paragraph.
Node* TextPage(Node* parent, const std::string& name, std::string_view text, float width);

}  // namespace Ui
