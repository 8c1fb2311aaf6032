/*
 * Builds the widgets the lobby's lists share and hands back plain pointers for the dialog to fill.
 * Build comes first, since the tabs live under the panel and bg nodes it makes. Tabs start with
 * the unchosen look, and SelectTab moves them between those two nodes to change which one is drawn
 * over the card. FitContent sizes the scroll area once the number of rows is known.
 */
#include "lobby/list_dialog_layout.h"

#include "ui/content_fade_in_effect.h"
#include "ui/ui_kit.h"

namespace ListDialogLayout {

namespace {

constexpr float kPagerHeight = 80;
constexpr float kPagerBottom = 24;
constexpr float kTabGap = 8;

// Fill, outline, text and joint change together here, so a tab is never left half chosen. A chosen
// tab has the card's inset fill and keeps it while pressed.
void LookOfTab(::Button* tab, bool chosen) {
    if (chosen) {
        tab->SetColor(Theme::PanelInset);
        tab->SetStateColors(Theme::PanelInset, Theme::PanelInset);
        tab->SetOutline(Theme::OutlineThin, Theme::InputOutline);
    } else {
        tab->SetColor(Theme::SecondaryButton.normal);
        tab->SetStateColors(Theme::SecondaryButton.pressed, Theme::SecondaryButton.normal);
        tab->SetOutline(Theme::OutlineThin, Theme::Divider);
    }
    if (::Label* text = Ui::ButtonLabel(tab)) text->SetColor(chosen ? Theme::Title : Theme::TextMuted);
    if (Node* joint = tab->Find("Joint")) joint->SetActive(chosen);
}

}  // namespace

// Child order matters, since later siblings are drawn over earlier ones. Without paging,
// `previous`, `next` and `pageStatus` stay null in the returned frame.
Frame Build(BaseEffectDialog* dialog, const std::string& titleKey, const std::string& emptyKey,
            const Options& options) {
    Frame f;
    dialog->SetActive(false);
    dialog->StretchToParent();
    dialog->EffectPanel = Ui::Panel(dialog, "EffectPanel", Ui::Fill(), Ui::PanelStyle::Clear);
    dialog->EffectPanel->SetColor(Color::Black().WithAlpha(0));

    f.window = Ui::Panel(dialog, "Window", Ui::At(0, 0, WindowWidth, WindowHeight));
    f.title = Ui::Label(f.window, "Title", titleKey, Ui::Top(Theme::SpaceL, 60, 110), Ui::TextStyle::Heading);
    f.title->SetWordWrap(false);
    f.close = Ui::Button(f.window, "Close", "", {{1, 1}, {1, 1}, {1, 1}, {-Theme::SpaceS, -Theme::SpaceM}, {80, 80}},
                         Ui::ButtonStyle::Secondary);
    f.close->SetCornerRadius(40);
    if (::Label* x = Ui::ButtonLabel(f.close)) {
        x->SetText("\xC3\x97");  // multiplication sign
        x->SetFontSize(48);
    }

    // The tabs not chosen are drawn behind the card, the chosen one over it.
    f.panel = f.window->AddChild<Node>("Panel");
    f.panel->StretchToParent();
    f.bg = f.window->AddChild<Node>("Bg");
    f.bg->StretchToParent();
    const float bottom = options.paging ? kPagerBottom + kPagerHeight + Theme::SpaceM : Theme::SpaceL;
    auto* card = Ui::Panel(f.bg, "Card", {{0, 0}, {1, 1}, {0.5f, 1}, {0, -options.cardTop},
                                          {-2 * Theme::SpaceM, -(options.cardTop + bottom)}},
                           Ui::PanelStyle::Inset);
    card->SetOutline(Theme::OutlineThin, Theme::InputOutline);
    // Moving the pivot from the top edge to the centre changes what the position is measured from,
    // so the position is set again. The card's centre lies (bottom - cardTop) / 2 above the
    // window's: with 104 free at the top and 124 at the bottom, it sits 10 higher.
    card->SetPivot({0.5f, 0.5f});
    card->SetAnchoredPosition({0, (bottom - options.cardTop) / 2});

    f.list = card->AddChild<ScrollView>("List");
    Ui::Place(f.list, Ui::Fill(ListInset));
    f.list->SetColor(Color::Clear());
    f.content = f.list->Content();
    f.content->AddComponent<ContentFadeInEffect>();
    f.emptyText = Ui::Label(card, "EmptyText", emptyKey, Ui::At(0, 0, WindowWidth - 120, 200),
                            Ui::TextStyle::Muted);
    f.emptyText->SetActive(false);

    if (options.paging) {
        auto* pager = f.window->AddChild<Node>("Pager");
        Ui::Place(pager, Ui::Bottom(kPagerBottom, kPagerHeight, Theme::SpaceM));
        f.previous = Ui::Button(pager, "PreviousButton", "", {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {150, kPagerHeight}},
                                Ui::ButtonStyle::Secondary);
        f.next = Ui::Button(pager, "NextButton", "", {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {0, 0}, {150, kPagerHeight}},
                            Ui::ButtonStyle::Secondary);
        // Arrowheads (U+25C0, U+25B6).
        Ui::ButtonLabel(f.previous)->SetText("\xE2\x97\x80");
        Ui::ButtonLabel(f.next)->SetText("\xE2\x96\xB6");
        f.pageStatus = Ui::Label(pager, "PageStatus", "", Ui::At(0, 0, 300, kPagerHeight), Ui::TextStyle::Body);
        f.pageStatus->SetText("1/1");
    }
    return f;
}

::Button* Tab(Node* panel, const std::string& name, const std::string& key, int index, int count, float top) {
    // The strip is as wide as the card less SpaceS at each side. `count` must be at least 1, as
    // the next line divides by it.
    const float span = WindowWidth - 2 * Theme::SpaceM - 2 * Theme::SpaceS;
    const float width = (span - kTabGap * static_cast<float>(count - 1)) / static_cast<float>(count);
    // Offset of the tab's centre from the window's middle: of three tabs, index 0 gives -(width +
    // 8), index 1 gives 0 and index 2 gives width + 8.
    const float x = -span / 2 + width / 2 + static_cast<float>(index) * (width + kTabGap);
    // Deeper than its band, so that the chosen tab covers the card's edge where they meet.
    auto* tab = Ui::Button(panel, name, key, {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {x, -top}, {width, TabHeight + 18}},
                           Ui::ButtonStyle::Secondary);
    tab->SetCornerRadius(Theme::RadiusButton);
    if (::Label* text = Ui::ButtonLabel(tab)) {
        text->SetFontSize(Theme::FontBody);
        text->SetAnchoredPosition({0, 8});
    }
    // Covers the chosen tab's lower edge and the card's edge under it, so that the two read as one.
    auto* joint = tab->AddChild<Image>("Joint");
    Ui::Place(joint, Ui::Bottom(0, 24, Theme::OutlineThin));
    joint->SetColor(Theme::PanelInset);
    joint->SetRaycastTarget(false);
    // Comes last because it also switches the joint, which must exist by now.
    LookOfTab(tab, false);
    return tab;
}

void SelectTab(Node* panel, Node* bg, const std::vector<::Button*>& tabs, int index) {
    for (::Button* tab : tabs) {
        tab->SetParent(panel);
        LookOfTab(tab, false);
    }
    // An index outside the list, such as -1, leaves no tab chosen.
    if (index < 0 || index >= static_cast<int>(tabs.size())) return;
    // Joins bg after the card, so that it is drawn over the card.
    tabs[index]->SetParent(bg);
    LookOfTab(tabs[index], true);
}

::Toggle* Pill(Node* parent, const std::string& name, const std::string& key, const Ui::Box& box, ToggleGroup* group) {
    auto* pill = parent->AddChild<::Toggle>(name);
    Ui::Place(pill, box);
    pill->SetCornerRadius(box.size.y / 2);
    // The fill shows the state; no check mark.
    pill->SetCheckColor(Color::Clear());
    pill->SetGroup(group);
    auto* label = Ui::Label(pill, "Label", key, Ui::Fill(), Ui::TextStyle::Body);
    label->SetWordWrap(false);
    LookOfPill(pill, false);
    return pill;
}

// Only paints: the toggle's own state is neither read nor set, so the caller passes an `on` that
// matches it and calls again when it changes.
void LookOfPill(::Toggle* pill, bool on) {
    pill->SetColor(on ? Theme::Accent : Theme::PanelInset);
    pill->SetOutline(Theme::OutlineThin, on ? Theme::PrimaryButton.outline : Theme::Divider);
    if (auto* label = pill->Find<::Label>("Label")) {
        label->SetColor(on ? Theme::TextOnAccent : Theme::TextMuted);
        label->SetBold(on);
    }
}

void LookOfRow(::Button* row) {
    row->SetColor(Theme::Panel);
    row->SetStateColors(Theme::SecondaryButton.pressed, Theme::Panel);
    row->SetCornerRadius(Theme::RadiusInput);
    row->SetOutline(Theme::OutlineThin, Theme::Divider);
}

Ui::Box FromLeft(float x, float y, float w, float h) { return {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {x, y}, {w, h}}; }

// Lays the pieces out from left to right. With `left` 10 and `avatarSize` 80, the flag starts at
// 90 + SpaceM and the name at 130 + SpaceM + SpaceS.
PlayerCell BuildPlayerCell(Node* row, float left, float avatarSize, const std::string& flagName, float nameY,
                           float nameWidth) {
    PlayerCell c;
    c.avatar = row->AddChild<RawImage>("Avatar");
    Ui::Place(c.avatar, FromLeft(left, 0, avatarSize, avatarSize));
    c.avatar->SetRaycastTarget(false);
    c.status = c.avatar->AddChild<Image>("Status");
    // The mark's centre sits a tenth of the picture's size in from its lower right corner: 8 each
    // way for a picture of 80.
    Ui::Place(c.status, {{1, 0}, {1, 0}, {0.5f, 0.5f}, {-avatarSize * 0.1f, avatarSize * 0.1f}, {26, 26}});
    c.status->SetSprite("shape/circle");
    c.status->SetRaycastTarget(false);
    const float text = left + avatarSize + Theme::SpaceM;
    c.flag = row->AddChild<RawImage>(flagName);
    Ui::Place(c.flag, FromLeft(text, nameY, 40, 28));
    c.flag->SetRaycastTarget(false);
    c.name = Ui::Label(row, "UserName", "", FromLeft(text + 40 + Theme::SpaceS, nameY, nameWidth, 44), Ui::TextStyle::Body);
    c.name->SetAlign(TextAlign::Left);
    c.name->SetBold(true);
    c.name->SetWordWrap(false);
    return c;
}

std::string ShortName(const std::string& name) {
    constexpr size_t kMax = 16;
    size_t characters = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so skipping them counts
        // characters instead of bytes.
        if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) continue;
        // The cut falls on the first byte of the 17th character, so no character is split. Twenty
        // plain letters become the first 16 and the ellipsis; exactly 16 stay whole.
        if (++characters > kMax) return name.substr(0, i) + "\xE2\x80\xA6";
    }
    return name;
}

void FitContent(ScrollView* list, size_t rows, float pitch) {
    // `pitch` is the distance from one row to the next: 30 rows of 104 give 3120, and no rows give
    // 0.
    list->Content()->SetSizeDelta({0, static_cast<float>(rows) * pitch});
    list->SetVerticalPosition(1);
}

}  // namespace ListDialogLayout
