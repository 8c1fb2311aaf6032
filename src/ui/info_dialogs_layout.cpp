// The layouts of the rules, terms, about and rate dialogs.
#include <string>

#include "core/setting_data.h"
#include "platform/services.h"
#include "ui/about_dialog.h"
#include "ui/game_version.h"
#include "ui/rate_dialog.h"
#include "ui/rule_dialog.h"
#include "ui/term_dialog.h"
#include "ui/text_page.h"
#include "ui/ui_kit.h"

namespace {

// Horizontal space taken from a page's width; half of it is the page's left margin.
constexpr float kPageInset = 44;

// The dimmed backdrop and the card of a fade-in dialog, with its title.
template <class D>
Image* Card(D* d, const std::string& titleKey, float w, float h) {
    // Inactive while it is built, so that the dialog stays closed until it is shown.
    d->SetActive(false);
    d->StretchToParent();
    d->EffectPanel = Ui::Panel(d, "EffectPanel", Ui::Fill(), Ui::PanelStyle::Clear);
    d->EffectToAlpha = 0.8f;
    // The backdrop starts fully transparent; EffectToAlpha is the opacity it fades to.
    d->EffectPanel->SetColor(Color::Black().WithAlpha(0));
    // The node names matter: the reference paths of the dialogs begin with "Panel", and the rate
    // dialog looks up "Title" to resize it.
    auto* panel = Ui::Panel(d, "Panel", Ui::At(0, 0, w, h));
    Ui::Label(panel, "Title", titleKey, Ui::Top(Theme::SpaceL, 64, Theme::SpaceL), Ui::TextStyle::Title);
    return panel;
}

// A scroll view filling the card between `top` and `bottom`, with one page per language read from
// "<folder>/<code>.txt" and named `prefix` + code.
ScrollView* BuildPages(Node* panel, float top, float bottom, const std::string& folder, const std::string& prefix,
                  ScrollView* scroll = nullptr) {
    // Given an existing view, the function only adds pages to it, and `top` and `bottom` play no
    // part.
    if (!scroll) {
        scroll = panel->AddChild<ScrollView>("Scroll");
        // Stretched over the card, with the height cut by both margins and the centre moved by
        // half their difference. Margins of 212 and 150 take 362 off the height and move the
        // centre 31 down.
        Ui::Place(scroll, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, (bottom - top) / 2}, {-2 * Theme::SpaceL, -(top + bottom)}});
        scroll->SetColor(Theme::PanelInset);
        scroll->SetCornerRadius(Theme::RadiusInput);
    }
    // The size delta serves as the card's width because Card places it with a fixed size rather
    // than stretching it.
    const float width = panel->SizeDelta().x - 2 * Theme::SpaceL - 2 * kPageInset / 2;
    for (const std::string& code : SettingData::Lang) {
        // A file that can't be read gives an empty page instead of none, so there is still one
        // page for each language code.
        const std::string text = Platform::Assets().ReadText(folder + "/" + code + ".txt").value_or("");
        Node* page = Ui::TextPage(scroll->Content(), prefix + code, text, width - Theme::SpaceM);
        page->SetAnchoredPosition({kPageInset / 2, -Theme::SpaceM});
        // The added height covers the offset above the page and an equal margin below it.
        // TermDialog takes this height for the scrolled content, so without it the end of the text
        // would be cut short.
        page->SetSizeDelta({page->SizeDelta().x, page->SizeDelta().y + 2 * Theme::SpaceM});
        // Pages start hidden; the terms dialog activates the one for the current language each
        // time it opens.
        page->SetActive(false);
    }
    return scroll;
}

// A tab of a group: a pill with its label that shows whether it is chosen.
Toggle* Tab(Node* parent, const std::string& name, const std::string& key, const Ui::Box& box, ToggleGroup* group) {
    auto* tab = parent->AddChild<Toggle>(name);
    Ui::Place(tab, box);
    tab->SetColor(Theme::SecondaryButton.normal);
    tab->SetCornerRadius(Theme::RadiusButton);
    // The check mark is made invisible because ShowTabState marks the choice with the tab's colour
    // and outline.
    tab->SetCheckColor(Color::Clear());
    tab->SetGroup(group);
    auto* label = Ui::Label(tab, "Label", key, Ui::Fill(), Ui::TextStyle::Body);
    label->SetBold(true);
    return tab;
}

void ShowTabState(Toggle& tab, bool on) {
    tab.SetColor(on ? Theme::PrimaryButton.normal : Theme::SecondaryButton.normal);
    tab.SetOutline(on ? Theme::OutlineThin : 0, Theme::PrimaryButton.outline);
}

}  // namespace

RuleDialog* RuleDialog::Create(Node* parent) {
    // Built detached and attached only at the end, so that the tree is complete and its references
    // are bound when it joins the parent. The raw pointer stays usable after the owner has been
    // moved into Attach.
    auto owned = Node::CreateDetached<RuleDialog>("RuleDialog");
    RuleDialog* d = owned.get();
    auto* panel = Card(d, "Rules", 700, 1220);
    auto* tabs = panel->AddChild<Node>("Tabs");
    Ui::Place(tabs, Ui::Top(112, 80, Theme::SpaceL));
    auto* group = panel->AddChild<ToggleGroup>("TabGroup");
    d->XiangqiTab = Tab(tabs, "Xiangqi", "Chinese Chess", Ui::At(-160, 0, 300, 72), group);
    d->JieqiTab = Tab(tabs, "Jieqi", "Dark Chess", Ui::At(160, 0, 300, 72), group);
    // The handler can hold the plain dialog pointer because the tab sits in the dialog's own tree.
    d->XiangqiTab->SetOnValueChanged([d](Toggle& t, bool on) {
        ShowTabState(t, on);
        d->OnXiangqi(on);
    });
    d->JieqiTab->SetOnValueChanged([d](Toggle& t, bool on) {
        ShowTabState(t, on);
        d->OnJieqi(on);
    });
    // The margins leave room for the title and tabs, which end at 112 + 80 = 192, and for the
    // Close button. Of the card's 1220 the view gets 858.
    d->ScrollRect = BuildPages(panel, 212, 150, XiangqiFolder, "Xiangqi_");
    // The second set shares the first one's view. Both use the same language codes, so the
    // prefixes keep the page names apart.
    BuildPages(panel, 212, 150, JieqiFolder, "Jieqi_", d->ScrollRect);
    d->CloseButton = Ui::Button(panel, "Close", "Close", Ui::Bottom(Theme::SpaceL, Theme::ButtonHeight, 200));
    d->CloseButton->SetOnClick(d, &RuleDialog::OnClose);
    Refs().Bind(*d, d);
    d->BindPages();
    return parent->Attach(std::move(owned));
}

TermDialog* TermDialog::Create(Node* parent) {
    auto owned = Node::CreateDetached<TermDialog>("TermDialog");
    TermDialog* d = owned.get();
    auto* panel = Card(d, "Terms of use", 700, 1220);
    // The page names must match what TermDialog::BindPages looks up: the bare language codes under
    // Panel/Scroll/Content.
    d->ScrollRect = BuildPages(panel, 120, 150, Folder, "");
    // The card is 1220 high, so -610 is its bottom edge measured from the centre. Adding the
    // margin and half a button height gives the button's centre.
    d->WebButton = Ui::Button(panel, "Web", "Read on the web", Ui::At(-150, -610 + Theme::SpaceL + Theme::ButtonHeight / 2, 280, Theme::ButtonHeight),
                              Ui::ButtonStyle::Secondary);
    d->CloseButton = Ui::Button(panel, "Close", "Close", Ui::At(150, -610 + Theme::SpaceL + Theme::ButtonHeight / 2, 280, Theme::ButtonHeight));
    d->WebButton->SetOnClick(d, &TermDialog::OnWeb);
    d->CloseButton->SetOnClick(d, &TermDialog::OnClose);
    // Binding looks the nodes up by path, so it has to follow the building of the whole tree.
    Refs().Bind(*d, d);
    d->BindPages();
    return parent->Attach(std::move(owned));
}

AboutDialog* AboutDialog::Create(Node* parent, const InfoLinks& links) {
    auto owned = Node::CreateDetached<AboutDialog>("AboutDialog");
    AboutDialog* d = owned.get();
    d->Games = links.Games;
    d->WebsiteUrl = links.WebsiteUrl;
    // An empty address stays an empty link, which OpenLink turns down; a bare "mailto:" would get
    // past that check.
    d->SupportUrl = links.SupportEmail.empty() ? std::string() : "mailto:" + links.SupportEmail;
    // Each game adds a row of 100, the same step as `y` takes below: two games make the card 1120
    // high.
    const float h = 920 + 100 * static_cast<float>(links.Games.size());
    auto* panel = Card(d, "About", 660, h);
    // The emblem: a general's piece in the house colours.
    auto* rim = panel->AddChild<Image>("Emblem");
    rim->SetSprite("shape/circle");
    Ui::Place(rim, {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -124}, {150, 150}});
    rim->SetColor(Theme::PanelOutline);
    auto* face = rim->AddChild<Image>("Face");
    face->SetSprite("shape/circle");
    Ui::Place(face, Ui::At(0, 0, 132, 132));
    face->SetColor(Theme::Accent);
    auto* glyph = Ui::Label(face, "Glyph", "", Ui::Fill(), Ui::TextStyle::Title);
    glyph->SetText("帥");
    glyph->SetFontSize(78);
    glyph->SetColor(Theme::TextOnAccent);
    auto* name = Ui::Label(panel, "Name", "", Ui::Top(284, 64, Theme::SpaceL), Ui::TextStyle::Title);
    name->SetText("Pavoro");
    auto* version = GameVersion::Create(panel, "Version");
    Ui::Place(version, Ui::Top(350, 40, Theme::SpaceL));
    // The dialog keeps the inner label, the one that GameVersion rewrites when it starts.
    d->Version = version->Version;
    auto* about = Ui::Label(panel, "Description", "Xiangqi and Dark Chess online: play, watch and replay with players from everywhere.",
                            Ui::Top(404, 120, Theme::SpaceXl), Ui::TextStyle::Muted);
    about->SetWordWrap(true);
    // Top of the next button row, just below the description, which ends at 404 + 120 = 524. With
    // two games they sit at 548 and 648, Website at 748 and Support at 848.
    float y = 548;
    for (size_t i = 0; i < links.Games.size(); ++i) {
        auto* b = Ui::Button(panel, "Game" + std::to_string(i), links.Games[i].Name, Ui::Top(y, Theme::ButtonHeight - 4, 90),
                             Ui::ButtonStyle::Secondary);
        // Captured by value, since the click comes long after the loop has ended; OnOpenURLButton
        // checks it against Games again.
        const int32_t index = static_cast<int32_t>(i);
        b->SetOnClick([d, index] { d->OnOpenURLButton(index); });
        y += 100;
    }
    d->WebsiteButton = Ui::Button(panel, "Website", "Website", Ui::Top(y, Theme::ButtonHeight - 4, 90), Ui::ButtonStyle::Secondary);
    d->SupportButton = Ui::Button(panel, "Support", "Write to us", Ui::Top(y + 100, Theme::ButtonHeight - 4, 90),
                                  Ui::ButtonStyle::Secondary);
    d->CloseButton = Ui::Button(panel, "Close", "Close", Ui::Bottom(Theme::SpaceL, Theme::ButtonHeight, 170));
    d->WebsiteButton->SetOnClick(d, &AboutDialog::OnWebsite);
    d->SupportButton->SetOnClick(d, &AboutDialog::OnSupport);
    d->CloseButton->SetOnClick(d, &AboutDialog::OnClose);
    Refs().Bind(*d, d);
    return parent->Attach(std::move(owned));
}

RateDialog* RateDialog::Create(Node* parent) {
    auto owned = Node::CreateDetached<RateDialog>("RateDialog");
    RateDialog* d = owned.get();
    // The question is long in most languages: a smaller title with room for two lines.
    constexpr float kTitleRoom = 40;
    // The card grows by the same 40 as the title, and each row below the title moves down by it,
    // so the spacing between them stays the same.
    auto* panel = Card(d, "Enjoying Pavoro?", 640, 660 + kTitleRoom);
    // Card gives each title one line's height, so this one is found by name and placed again, 104
    // high.
    if (auto* title = panel->Find<Label>("Title")) {
        Ui::Place(title, Ui::Top(Theme::SpaceL, 64 + kTitleRoom, Theme::SpaceL));
        title->SetFontSize(Theme::FontHeading + 4);
    }
    auto* stars = Ui::Label(panel, "Stars", "", Ui::Top(112 + kTitleRoom, 80, Theme::SpaceL), Ui::TextStyle::Title);
    stars->SetText("★★★★★");
    stars->SetColor(Theme::AccentGold);
    Ui::Label(panel, "Content", "A few stars in the store help other players find us. Would you rate the game now?",
              Ui::Top(204 + kTitleRoom, 130, Theme::SpaceXl));
    // The three buttons start 104 apart, at 396, 500 and 604. The last is 64 high and ends at 668
    // in a card of 700.
    const float buttons = 356 + kTitleRoom;
    d->YesButton = Ui::Button(panel, "Yes", "Rate now", Ui::Top(buttons, Theme::ButtonHeight, 110));
    d->NoButton = Ui::Button(panel, "No", "Later", Ui::Top(buttons + 104, Theme::ButtonHeight, 110), Ui::ButtonStyle::Secondary);
    d->NeverButton = Ui::Button(panel, "Never", "Never ask again", Ui::Top(buttons + 208, 64, 110), Ui::ButtonStyle::Quiet);
    d->YesButton->SetOnClick(d, &RateDialog::OnYes);
    d->NoButton->SetOnClick(d, &RateDialog::OnNo);
    d->NeverButton->SetOnClick(d, &RateDialog::OnNever);
    Refs().Bind(*d, d);
    return parent->Attach(std::move(owned));
}
