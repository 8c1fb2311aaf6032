// The match history's layout: the title with the player's name, one list of match rows (one
// template) and the paging controls.
#include "lobby/list_dialog_layout.h"
#include "lobby/match_history_dialog.h"
#include "ui/content_fade_in_effect.h"
#include "ui/ui_kit.h"

namespace {

// A box hung from the middle of the parent's right edge. `x` is the gap between that edge and the
// box's right side, hence the minus sign, and a positive `y` moves up. For example, (16, 0, 152,
// 64) covers 16 to 168 units in from the edge.
Ui::Box FromRight(float x, float y, float w, float h) { return {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-x, y}, {w, h}}; }

// Builds the template row that the pool copies. Texts, flag and badge colour stay blank here
// because MatchHistoryRow::Render sets them for each match.
MatchHistoryRow* BuildRow(Node* content, MatchHistoryDialog* owner) {
    using ListDialogLayout::FromLeft;
    auto* row = content->AddChild<MatchHistoryRow>("MatchHistoryRow0");
    // The dialog lies outside the row, so it is set by hand instead of being looked up through
    // Refs.
    row->matchHistoryDialog = owner;
    // Stays inactive until the dialog's Render has filled it, so no blank row shows before a
    // reply.
    row->SetActive(false);
    row->SetColor(Color::Clear());
    row->SetRaycastTarget(false);
    // Rows touch; the well inside each keeps them apart.
    auto* well = Ui::Panel(row, "Well", Ui::Fill(3), Ui::PanelStyle::Inset);
    well->SetColor(Theme::Panel);
    well->SetRaycastTarget(false);

    auto* badge = row->AddChild<Image>("GameType");
    Ui::Place(badge, FromLeft(16, 0, 64, 64));
    badge->SetSprite("shape/circle");
    badge->SetRaycastTarget(false);
    auto* mark = Ui::Label(badge, "Mark", "", Ui::Fill(), Ui::TextStyle::Body);
    mark->SetBold(true);
    mark->SetColor(Theme::TextOnAccent);

    auto* flag = row->AddChild<RawImage>("Locale");
    Ui::Place(flag, FromLeft(98, 18, 40, 28));
    flag->SetRaycastTarget(false);
    auto* name = Ui::Label(row, "Username", "", FromLeft(150, 18, 196, 44), Ui::TextStyle::Body);
    name->SetAlign(TextAlign::Left);
    name->SetBold(true);
    // The name keeps to one line, since the date sits right below it; Render passes it already
    // shortened.
    name->SetWordWrap(false);
    auto* date = Ui::Label(row, "Date", "", FromLeft(98, -22, 160, 36), Ui::TextStyle::Small);
    date->SetAlign(TextAlign::Left);

    // Columns from the right edge: Review covers 16 to 168, Result 184 to 280, and the count 184
    // to 274 below it, with its caption starting at 280. Widening one means moving its neighbours.
    auto* result = Ui::Label(row, "Result", "", FromRight(184, 18, 96, 44), Ui::TextStyle::Body);
    result->SetAlign(TextAlign::Right);
    result->SetBold(true);
    // Room for a grouped count ("1,234").
    auto* view = Ui::Label(row, "View", "", FromRight(184, -22, 90, 36), Ui::TextStyle::Small);
    view->SetAlign(TextAlign::Right);
    view->SetColor(Theme::Text);
    Ui::Label(row, "ViewCaption", "Viewer", FromRight(280, -22, 110, 36), Ui::TextStyle::Small)
        ->SetAlign(TextAlign::Right);
    auto* review = Ui::Button(row, "ViewButton", "Review", FromRight(16, 0, 152, 64), Ui::ButtonStyle::Secondary);
    Ui::ButtonLabel(review)->SetFontSize(Theme::FontSmall + 2);
    review->SetOnClick(row, &MatchHistoryRow::OnViewButton);
    // Has to follow the creation of the children, because Bind finds them by the names given
    // above.
    MatchHistoryRow::Refs().Bind(*row, row);
    return row;
}

}  // namespace

// Paths are relative to the row and must match the node names in BuildRow. The same table binds
// the template and remaps each copy in OnInstantiated, so a new widget pointer has to be listed
// here for copies to point at their own widget.
const SceneRefs<MatchHistoryRow>& MatchHistoryRow::Refs() {
    static const SceneRefs<MatchHistoryRow> refs{
        {"GameType", &MatchHistoryRow::GameType}, {"GameType/Mark", &MatchHistoryRow::GameTypeMark},
        {"Locale", &MatchHistoryRow::Locale},     {"Username", &MatchHistoryRow::Username},
        {"Date", &MatchHistoryRow::Date},         {"Result", &MatchHistoryRow::Result},
        {"View", &MatchHistoryRow::View},         {"ViewButton", &MatchHistoryRow::ViewButton},
    };
    return refs;
}

// Paths start at the dialog and follow the frame built by ListDialogLayout. The pager's entries
// fill fields inherited from PagedDialog; ContentFade is a component, not a node, and is set in
// Create.
const SceneRefs<MatchHistoryDialog>& MatchHistoryDialog::Refs() {
    static const SceneRefs<MatchHistoryDialog> refs{
        {"Window/Title", &MatchHistoryDialog::Title},
        {"Window/Bg/Card/List", &MatchHistoryDialog::List},
        {"Window/Bg/Card/List/Content", &MatchHistoryDialog::Content},
        {"Window/Bg/Card/List/Content/MatchHistoryRow0", &MatchHistoryDialog::MatchHistoryRowTemplate},
        {"Window/Bg/Card/EmptyText", &MatchHistoryDialog::EmptyText},
        {"Window/Close", &MatchHistoryDialog::CloseButton},
        {"Window/Pager/NextButton", &MatchHistoryDialog::NextButton},
        {"Window/Pager/PreviousButton", &MatchHistoryDialog::PreviousButton},
        {"Window/Pager/PageStatus", &MatchHistoryDialog::PageStatus},
    };
    return refs;
}

// Assembles the dialog detached and attaches it only when it is fully wired. The order matters:
// the frame gives the content node, the row goes into it, Bind needs both to exist, and the pool
// needs the template pointer that Bind sets.
MatchHistoryDialog* MatchHistoryDialog::Create(Node* parent) {
    auto owned = Node::CreateDetached<MatchHistoryDialog>("MatchHistoryDialog");
    MatchHistoryDialog* d = owned.get();
    ListDialogLayout::Options o;
    // The title is built empty because Show writes it with the player's name.
    ListDialogLayout::Frame f = ListDialogLayout::Build(d, "", "No finished match yet.", o);
    f.title->SetFontSize(Theme::FontBody + 2);
    BuildRow(f.content, d);
    Refs().Bind(*d, d);
    d->_rows.Init(d->MatchHistoryRowTemplate, "MatchHistoryRow", d->RowHeight, d->RowHeight);
    d->ContentFade = f.content->GetComponent<ContentFadeInEffect>();

    // Controls.
    ListDialogLayout::WireFrame(d);
    // Ownership passes to the parent here, so `owned` must not be used afterwards.
    return parent->Attach(std::move(owned));
}
