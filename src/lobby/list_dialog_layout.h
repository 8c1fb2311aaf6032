#pragma once
// The frame the lobby's list dialogs share: a dimming backdrop, a window with its title and close
// button, an optional strip of folder tabs over a card, a scrolling list in the card with a line
// for an empty list, and the paging controls under it.
#include <string>
#include <vector>

#include "platform/engine/widgets.h"
#include "ui/base_effect_dialog.h"
#include "ui/ui_kit.h"

namespace ListDialogLayout {

constexpr float WindowWidth = 710;
constexpr float WindowHeight = 1220;
constexpr float TitleBand = 104;
constexpr float TabHeight = 72;
constexpr float ListInset = 14;
// The width of a row in the list.
constexpr float RowWidth = WindowWidth - 2 * Theme::SpaceM - 2 * ListInset;

struct Frame {
    Image* window = nullptr;
    ::Label* title = nullptr;
    ::Button* close = nullptr;
    Node* panel = nullptr;  // holds the tabs not chosen, behind the card
    Node* bg = nullptr;     // the card, and the chosen tab over it
    ScrollView* list = nullptr;
    Node* content = nullptr;
    ::Label* emptyText = nullptr;
    ::Button* previous = nullptr;
    ::Button* next = nullptr;
    ::Label* pageStatus = nullptr;
};

struct Options {
    float cardTop = TitleBand;  // from the window's top
    bool paging = true;
};

// Builds the frame under `dialog` (which fills its parent, inactive) and sets its EffectPanel.
// Paths: EffectPanel, Window/{Title, Close, Panel, Bg/{Card, List/Content, EmptyText},
// Pager/{PreviousButton, PageStatus, NextButton}}.
// `titleKey` is "" for a title the dialog sets itself; `emptyKey` is the line over an empty list.
Frame Build(BaseEffectDialog* dialog, const std::string& titleKey, const std::string& emptyKey,
            const Options& options);

// A folder tab of the strip, under `panel`: `index` of `count` across the window.
::Button* Tab(Node* panel, const std::string& name, const std::string& key, int index, int count, float top);

// Every tab goes under `panel` with the look of a tab not chosen, then the chosen one under `bg`
// with the look of the card it joins.
void SelectTab(Node* panel, Node* bg, const std::vector<::Button*>& tabs, int index);

// A pill-shaped switch of a group (the variant choice): its label in a child "Label".
::Toggle* Pill(Node* parent, const std::string& name, const std::string& key, const Ui::Box& box, ToggleGroup* group);
// The look of a pill that is on or off.
void LookOfPill(::Toggle* pill, bool on);

// A list row's look: a well that darkens while pressed.
void LookOfRow(::Button* row);
// A box at `x` from a row's left edge, centred `y` above its middle.
Ui::Box FromLeft(float x, float y, float w, float h);
// A player in a row, from `left`: the picture (with the online mark, child "Status"), then the
// flag (`flagName`) and the name beside it, `nameY` above the row's middle.
struct PlayerCell {
    RawImage* avatar = nullptr;
    Image* status = nullptr;
    RawImage* flag = nullptr;
    ::Label* name = nullptr;
};
PlayerCell BuildPlayerCell(Node* row, float left, float avatarSize, const std::string& flagName, float nameY,
                           float nameWidth);

// The close button hides the dialog, the paging buttons turn its pages.
template <class Dialog>
void WireFrame(Dialog* dialog) {
    dialog->CloseButton->SetOnClick(dialog, &Dialog::Hide);
    dialog->NextButton->SetOnClick(dialog, &Dialog::OnNextButton);
    dialog->PreviousButton->SetOnClick(dialog, &Dialog::OnPreviousButton);
}

// Each tab calls the dialog's OnTab with its index.
template <class Dialog>
void WireTabs(Dialog* dialog) {
    for (int i = 0; i < static_cast<int>(dialog->Tabs.size()); ++i)
        dialog->Tabs[i]->SetOnClick([handle = NodeHandle<Dialog>(dialog), i] {
            if (Dialog* d = handle.Get()) d->OnTab(i);
        });
}

// A player's name as a row has room for: at most 16 characters, a longer one cut with an
// ellipsis.
std::string ShortName(const std::string& name);

// The content's height for `rows` rows of `pitch`, the list back at its top.
void FitContent(ScrollView* list, size_t rows, float pitch);

}  // namespace ListDialogLayout
