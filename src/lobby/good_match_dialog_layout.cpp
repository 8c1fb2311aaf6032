// The matches dialog: a window with its title and close button, three folder tabs over a card,
// the variant filter (best tab) or a line of help, the list of rows and the paging controls.
#include "i18n/language_utils.h"
#include "lobby/good_match_dialog.h"
#include "lobby/on_playing_row.h"
#include "ui/content_fade_in_effect.h"
#include "ui/ui_kit.h"

namespace {

// Also the basis for the tab widths in Create, so the three tabs follow a change here.
constexpr float kWindowWidth = 710;
constexpr float kWindowHeight = 1240;
constexpr float kTitleBand = 96;
constexpr float kTabHeight = 76;
constexpr float kPagerHeight = 104;
constexpr float kFilterHeight = 84;

// Places a box from the parent's left edge, centred vertically, with x as the gap to that edge.
Ui::Box FromLeft(float x, float y, float w, float h) { return {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {x, y}, {w, h}}; }
// The mirror of FromLeft: x is negated, so a positive value still moves the box inward from the
// right edge.
Ui::Box FromRight(float x, float y, float w, float h) { return {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-x, y}, {w, h}}; }

// One player of a row: picture, flag and name on one line.
void PlayerLine(Node* row, const std::string& name, float y) {
    auto* line = row->AddChild<Node>(name);
    // Stretches with the row. It starts at 148, clear of the game type picture that ends at 58 +
    // 72 = 130, and the -280 leaves 132 on the right for the views column, 124 wide plus its gap
    // of 8.
    Ui::Place(line, {{0, 0.5f}, {1, 0.5f}, {0, 0.5f}, {148, y}, {-280, 56}});
    auto* avatar = line->AddChild<RawImage>("Avatar");
    Ui::Place(avatar, FromLeft(0, 0, 52, 52));
    // Half of 52, which makes the picture round.
    avatar->SetCornerRadius(26);
    avatar->SetOutline(Theme::OutlineThin, Theme::PanelOutline);
    avatar->SetRaycastTarget(false);
    auto* flag = line->AddChild<RawImage>("Locale");
    Ui::Place(flag, FromLeft(64, 0, 36, 24));
    flag->SetCornerRadius(3);
    flag->SetRaycastTarget(false);
    // Hidden until the row is drawn and its flag picture has arrived.
    flag->SetActive(false);
    // Takes what is left of the line after the flag, which ends at 64 + 36 = 100, plus a gap of
    // 10.
    auto* label = Ui::Label(line, "UserName", "", {{0, 0.5f}, {1, 0.5f}, {0, 0.5f}, {110, 0}, {-110, 48}});
    label->SetAlign(TextAlign::Left);
    label->SetWordWrap(false);
}

OnPlayingRow* BuildRow(Node* content, float height) {
    // The dialog's Refs look the template up under this very name.
    auto* row = content->AddChild<OnPlayingRow>("OnPlayingRow0");
    Ui::Place(row, {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, height}});
    row->SetColor(Theme::PanelInset);
    row->SetStateColors(Theme::BackgroundRaised, Theme::PanelInset);
    row->SetCornerRadius(Theme::RadiusInput);
    row->SetOutline(Theme::OutlineThin, Theme::Divider);
    auto* index = Ui::Label(row, "Index", "", FromLeft(8, 0, 44, 48), Ui::TextStyle::Muted);
    index->SetWordWrap(false);
    auto* type = row->AddChild<Image>("GameType");
    Ui::Place(type, FromLeft(58, 0, 72, 72));
    type->SetRaycastTarget(false);
    // The lines are 56 tall and centred 30 above and below the middle, which leaves 4 between them
    // and 8 to the row's edges at a height of 132.
    PlayerLine(row, "Player1", 30);
    PlayerLine(row, "Player2", -30);
    auto* views = row->AddChild<Node>("Views");
    // Wide enough for the caption on one line in most languages ("đang xem", "観戦中").
    Ui::Place(views, FromRight(8, 0, 124, 96));
    auto* count = Ui::Label(views, "ViewCount", "", Ui::Top(6, 50), Ui::TextStyle::Heading);
    count->SetColor(Theme::Text);
    Ui::Label(views, "Caption", "", Ui::Bottom(6, 32), Ui::TextStyle::Small);
    // Comes after all the children exist, since it finds them by path.
    OnPlayingRow::Refs().Bind(*row, row);
    row->SetOnClick(row, &OnPlayingRow::OnRowClick);
    // The template stays hidden until Render gives it a record.
    row->SetActive(false);
    return row;
}

}  // namespace

GoodMatchDialog* GoodMatchDialog::Create(Node* parent) {
    auto owned = Node::CreateDetached<GoodMatchDialog>("GoodMatchDialog");
    GoodMatchDialog* d = owned.get();
    d->StretchToParent();
    d->SetActive(false);
    d->EffectPanel = Ui::Panel(d, "EffectPanel", Ui::Fill(), Ui::PanelStyle::Scrim);
    d->EffectPanel->SetColor(Color::Black());
    d->EffectToAlpha = 0.8f;

    auto* window = d->AddChild<Node>("Window");
    Ui::Place(window, Ui::At(0, 0, kWindowWidth, kWindowHeight));
    auto* frame = Ui::Panel(window, "Frame", Ui::Fill());
    frame->SetColor(Theme::BackgroundRaised);
    Ui::Label(window, "Title", "Matches", Ui::Top(16, 64, 180), Ui::TextStyle::Title)->SetFontSize(46);
    Ui::Button(window, "Close", "Close", {{1, 1}, {1, 1}, {1, 1}, {-16, -18}, {150, 60}}, Ui::ButtonStyle::Quiet);

    // The tabs not chosen wait under Panel, behind the card; the chosen one joins the card in Bg.
    const Ui::Box body{{0, 0}, {1, 1}, {0.5f, 0}, {0, 14}, {-28, -kTitleBand - 14}};
    // Panel and Bg take the same box, so OnTab can move a tab from one to the other without
    // placing it again.
    auto* panel = window->AddChild<Node>("Panel");
    Ui::Place(panel, body);
    auto* bg = window->AddChild<Node>("Bg");
    Ui::Place(bg, body);
    // The card starts 72 below the top of Bg while the tabs are 88 tall, so they overlap by 16,
    // the height of the joint.
    Ui::Panel(bg, "Card", {{0, 0}, {1, 1}, {0.5f, 0}, {0, 0}, {0, -(kTabHeight - 4)}});
    const char* tabKeys[] = {TextKey("Playing now"), TextKey("Recent"), TextKey("Best")};
    // The order must match LiveTab, RecentTab and BestTab, as the loop index becomes the tab
    // number.
    for (int i = 0; i < 3; ++i) {
        // The body is 710 - 28 = 682 wide; less 32 for margins, each tab gets a step of about
        // 216.7 and is 8 narrower than that.
        const float w = (kWindowWidth - 28 - 32) / 3;
        auto* tab = Ui::Button(panel, "Tab" + std::to_string(i), tabKeys[i],
                               {{0, 1}, {0, 1}, {0, 1}, {16 + i * w, 0}, {w - 8, kTabHeight + 12}},
                               Ui::ButtonStyle::Secondary);
        if (Label* text = Ui::ButtonLabel(tab)) {
            // The caption keeps to the upper part of the tab, so it is not centred over the strip
            // that overlaps the card.
            Ui::Place(text, Ui::Top(0, kTabHeight, 8));
            text->SetFontSize(Theme::FontBody);
        }
        // Over the tab's lower edge and the card's top trim while chosen: tab and card in one piece.
        auto* joint = tab->AddChild<Image>("Joint");
        Ui::Place(joint, Ui::Bottom(0, 16, Theme::OutlineThin));
        joint->SetColor(Theme::Panel);
        joint->SetRaycastTarget(false);
        joint->SetActive(false);
        d->Tabs[static_cast<size_t>(i)] = tab;
    }

    auto* filter = bg->AddChild<Node>("Filter");
    Ui::Place(filter, Ui::Top(kTabHeight + 8, kFilterHeight, 28));
    // Hint and toggles occupy the same strip: OnTab empties the hint on the best tab and hides the
    // toggles on the others.
    auto* hint = Ui::Label(filter, "Hint", "", Ui::Fill(), Ui::TextStyle::Small);
    hint->SetAlign(TextAlign::Left);
    auto* group = filter->AddChild<ToggleGroup>("Variant");
    auto* xiangqi = Ui::Toggle(filter, "Xiangqi", "Chinese Chess", FromLeft(0, 0, 300, 52));
    auto* jieqi = Ui::Toggle(filter, "Jieqi", "Dark Chess", FromLeft(320, 0, 300, 52));
    xiangqi->SetGroup(group);
    jieqi->SetGroup(group);
    // Matches the initial currentGameType of 0. It is set before the handlers are attached below,
    // so building the dialog sends no query.
    xiangqi->SetIsOn(true, false);

    // 76 + 8 + 84 = 168, the space above the list taken by tabs and filter.
    const float listTop = kTabHeight + 8 + kFilterHeight;
    // Fills the body between filter and pager. Its height is reduced by 168 + 104 = 272, and its
    // centre moves by (104 - 168) / 2 = -32, which leaves 168 free above and 104 below.
    auto* well = Ui::Panel(bg, "Well", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, (kPagerHeight - listTop) / 2},
                                        {-40, -(listTop + kPagerHeight)}},
                           Ui::PanelStyle::Inset);
    (void)well;
    auto* list = bg->AddChild<ScrollView>("List");
    // The same centre as the well but 20 smaller each way, so the rows keep 10 from its edges.
    Ui::Place(list, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, (kPagerHeight - listTop) / 2},
                     {-60, -(listTop + kPagerHeight + 20)}});
    list->SetColor(Color::Clear());
    Node* content = list->Content();
    // Set here because it is a component without a path in Refs; Render restarts it without a null
    // check, so it has to exist before the first reply.
    d->ContentFadeInEffect = content->AddComponent<::ContentFadeInEffect>();
    BuildRow(content, d->RowHeight);
    auto* empty = Ui::Label(bg, "EmptyText", "", Ui::At(0, 0, 560, 120), Ui::TextStyle::Muted);
    empty->SetActive(false);

    auto* pager = bg->AddChild<Node>("Pager");
    // 16 from the bottom and 76 tall, so it ends at 92, 12 short of the well.
    Ui::Place(pager, Ui::Bottom(16, kPagerHeight - 28, 28));
    Ui::Button(pager, "PreviousButton", "Previous", FromLeft(0, 0, 200, 72), Ui::ButtonStyle::Secondary);
    Ui::Label(pager, "PageStatus", "", Ui::At(0, 0, 180, 60), Ui::TextStyle::Body)->SetBold(true);
    Ui::Button(pager, "NextButton", "Next", FromRight(0, 0, 200, 72), Ui::ButtonStyle::Secondary);

    // Fills the dialog's pointers by path, so it must follow the last named node and precede the
    // wiring below.
    Refs().Bind(*d, d);
    // Gives the template its way back to the dialog, which a row passes on when it opens a replay.
    // Copies get theirs through OnInstantiated.
    d->OnPlayingRow->GoodMatchDialog = d;
    for (int i = 0; i < 3; ++i)
        d->Tabs[static_cast<size_t>(i)]->SetOnClick([handle = NodeHandle<GoodMatchDialog>(d), i] {
            if (GoodMatchDialog* dialog = handle.Get()) dialog->OnTab(i);
        });
    d->Xiangqi->SetOnValueChanged(d, &GoodMatchDialog::OnXiangqi);
    d->Jieqi->SetOnValueChanged(d, &GoodMatchDialog::OnJieqi);
    d->NextButton->SetOnClick(d, &GoodMatchDialog::OnNextButton);
    d->PreviousButton->SetOnClick(d, &GoodMatchDialog::OnPreviousButton);
    d->CloseButton->SetOnClick(d, &GoodMatchDialog::Hide);
    return parent->Attach(std::move(owned));
}
