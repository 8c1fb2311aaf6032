// The followed-players dialog's layout: two tabs (the middle one of the three is kept hidden: it
// has nothing of its own to show), the list of followed players, and the search panel with its
// own list.
#include "i18n/language_utils.h"
#include "lobby/friend_dialog.h"
#include "lobby/list_dialog_layout.h"
#include "ui/content_fade_in_effect.h"
#include "ui/ui_kit.h"

namespace {

// Places the tabs and, with the tab height added, the top of the card, so the two move together.
constexpr float kTabTop = 112;

// Builds the row that serves as the pool's template, inactive so that it does not show as an empty
// player. The child names must match the paths in FriendRow::Refs, and Bind comes last because it
// looks those children up.
FriendRow* BuildFriendRow(Node* content, FriendDialog* owner) {
    auto* row = content->AddChild<FriendRow>("FriendRow0");
    // Not part of Refs, so it is set by hand; the row reads its online colours through it.
    row->friendDialog = owner;
    row->SetActive(false);
    ListDialogLayout::LookOfRow(row);
    ListDialogLayout::BuildPlayerCell(row, 16, 80, "Locale", 0, 250);
    auto* unfollow = Ui::Button(row, "DeleteButton", "Unfollow",
                                {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-Theme::SpaceM, 0}, {180, 64}}, Ui::ButtonStyle::Danger);
    Ui::ButtonLabel(unfollow)->SetFontSize(Theme::FontSmall + 2);
    // The row handles both clicks, since it holds the userId of the player it shows at that
    // moment.
    row->SetOnClick(row, &FriendRow::OnRowClickButton);
    unfollow->SetOnClick(row, &FriendRow::OnDeleteButton);
    FriendRow::Refs().Bind(*row, row);
    return row;
}

// Template of the search results, built in the same order as the followed player's row: children
// first, then Bind. Without an unfollow button its one action is opening the profile.
FindFriendRow* BuildFindRow(Node* content, FriendDialog* owner) {
    auto* row = content->AddChild<FindFriendRow>("FindFriendRow0");
    row->friendDialog = owner;
    row->SetActive(false);
    ListDialogLayout::LookOfRow(row);
    ListDialogLayout::BuildPlayerCell(row, 16, 80, "Locale", 0, 400);
    row->SetOnClick(row, &FindFriendRow::OnRowClick);
    FindFriendRow::Refs().Bind(*row, row);
    return row;
}

// Builds the input and the Find button along the top, with the hint and the results area sharing
// the room below: OnBecameActive shows the hint, Render swaps it for the results. The caller binds
// the panel afterwards, so the child names here have to match FriendFindFriendDialog::Refs.
FriendFindFriendDialog* BuildSearch(Node* card, FriendDialog* owner) {
    auto* search = card->AddChild<FriendFindFriendDialog>("FindField");
    search->friendDialog = owner;
    // Stays hidden until OnTab is called with SearchTab.
    search->SetActive(false);
    search->StretchToParent();
    // Sizes the button and also the room the input leaves for it, so both follow one number. If
    // the inset were 16 and SpaceS 8, the input would be 32 + 170 + 8 = 210 narrower than the
    // panel.
    constexpr float findWidth = 170;
    auto* input = Ui::Input(search, "InputField", "Player name",
                            {{0, 1}, {1, 1}, {0, 1}, {ListDialogLayout::ListInset, -ListDialogLayout::ListInset},
                             {-(2 * ListDialogLayout::ListInset + findWidth + Theme::SpaceS), Theme::InputHeight}});
    // The upper bound named in OnFindButton's message is enforced here; the lower bound of 4 is
    // checked there.
    input->SetCharacterLimit(30);
    Ui::Button(search, "FindButton", "Find",
               {{1, 1}, {1, 1}, {1, 1}, {-ListDialogLayout::ListInset, -ListDialogLayout::ListInset},
                {findWidth, Theme::InputHeight}});
    Ui::Label(search, "Hint", "Type at least 4 letters of a player's name.",
              Ui::At(0, 40, ListDialogLayout::RowWidth - 40, 140), Ui::TextStyle::Muted);

    auto* display = search->AddChild<Node>("DisplayField");
    // Inset, input and a second inset lie above the results, and one more inset stays free below
    // them. With an inset of 16 and an input 64 high, `top` is 96 and the area is 112 shorter than
    // the panel.
    const float top = 2 * ListDialogLayout::ListInset + Theme::InputHeight;
    Ui::Place(display, {{0, 0}, {1, 1}, {0.5f, 0}, {0, ListDialogLayout::ListInset},
                        {-2 * ListDialogLayout::ListInset, -(top + ListDialogLayout::ListInset)}});
    auto* list = display->AddChild<ScrollView>("List");
    list->StretchToParent();
    list->SetColor(Color::Clear());
    Ui::Label(display, "NoResult", "No player has that name.", Ui::At(0, 0, ListDialogLayout::RowWidth - 40, 140),
              Ui::TextStyle::Muted)
        ->SetActive(false);
    // The returned row is not needed here: Refs finds it by its path under the list's content.
    BuildFindRow(list->Content(), owner);
    return search;
}

}  // namespace

// Paths are relative to the row, and the status mark is a child of the picture. The table is built
// on the first call and then shared: Bind uses it for the template, OnInstantiated for the copies.
const SceneRefs<FindFriendRow>& FindFriendRow::Refs() {
    static const SceneRefs<FindFriendRow> refs{{"Avatar", &FindFriendRow::Avatar},
                                               {"Avatar/Status", &FindFriendRow::Status},
                                               {"Locale", &FindFriendRow::Locale},
                                               {"UserName", &FindFriendRow::UserName}};
    return refs;
}

// The four inherited fields are listed again beside the button, as each row type has its own
// table.
const SceneRefs<FriendRow>& FriendRow::Refs() {
    static const SceneRefs<FriendRow> refs{{"Avatar", &FriendRow::Avatar},
                                           {"Avatar/Status", &FriendRow::Status},
                                           {"Locale", &FriendRow::Locale},
                                           {"UserName", &FriendRow::UserName},
                                           {"DeleteButton", &FriendRow::DeleteButton}};
    return refs;
}

// These paths start at the search panel, not at the dialog. friendDialog is absent because
// BuildSearch sets it.
const SceneRefs<FriendFindFriendDialog>& FriendFindFriendDialog::Refs() {
    static const SceneRefs<FriendFindFriendDialog> refs{
        {"InputField", &FriendFindFriendDialog::InputField},
        {"FindButton", &FriendFindFriendDialog::FindButton},
        {"Hint", &FriendFindFriendDialog::Hint},
        {"DisplayField", &FriendFindFriendDialog::DisplayField},
        {"DisplayField/NoResult", &FriendFindFriendDialog::NoResult},
        {"DisplayField/List", &FriendFindFriendDialog::List},
        {"DisplayField/List/Content", &FriendFindFriendDialog::Content},
        {"DisplayField/List/Content/FindFriendRow0", &FriendFindFriendDialog::FindFriendRowTemplate},
    };
    return refs;
}

// Apart from FriendRow0 and FindField, which are named in this file, the nodes come from the frame
// that ListDialogLayout::Build makes, so a rename there must be repeated here. Tabs and
// ContentFade are not in the table; Create fills them.
const SceneRefs<FriendDialog>& FriendDialog::Refs() {
    static const SceneRefs<FriendDialog> refs{
        {"Window/Panel", &FriendDialog::Panel},
        {"Window/Bg", &FriendDialog::Bg},
        {"Window/Bg/Card/List", &FriendDialog::List},
        {"Window/Bg/Card/List/Content", &FriendDialog::Content},
        {"Window/Bg/Card/List/Content/FriendRow0", &FriendDialog::FriendRowTemplate},
        {"Window/Bg/Card/EmptyText", &FriendDialog::EmptyText},
        {"Window/Bg/Card/FindField", &FriendDialog::FindField},
        {"Window/Close", &FriendDialog::CloseButton},
        {"Window/Pager", &FriendDialog::Pager},
        {"Window/Pager/NextButton", &FriendDialog::NextButton},
        {"Window/Pager/PreviousButton", &FriendDialog::PreviousButton},
        {"Window/Pager/PageStatus", &FriendDialog::PageStatus},
    };
    return refs;
}

// Assembles the dialog detached and attaches it last, so that its activation, which starts a sync
// and draws, finds the fields set. The order inside matters too: nodes first, then the Refs
// bindings, then the pools and buttons that use the bound fields. Attach hands ownership to the
// parent.
FriendDialog* FriendDialog::Create(Node* parent) {
    auto owned = Node::CreateDetached<FriendDialog>("FriendDialog");
    FriendDialog* d = owned.get();
    ListDialogLayout::Options o;
    o.cardTop = kTabTop + ListDialogLayout::TabHeight;
    ListDialogLayout::Frame f = ListDialogLayout::Build(
        d, "Friends", "You do not follow anybody yet. Open a player's profile to follow them.", o);

    const char* tabKeys[] = {TextKey("Following"), TextKey("Followers"), TextKey("Search")};
    for (int i = 0; i < 3; ++i) {
        // Two tabs across the strip: the hidden middle one takes no room.
        const int place = i == SearchTab ? 1 : 0;
        // Tabs keeps all three buttons so that its index equals the number OnTab expects: Search
        // is number 2 but stands at place 1, while the hidden tab shares place 0 with the first.
        d->Tabs.push_back(ListDialogLayout::Tab(f.panel, "Tab" + std::to_string(i), tabKeys[i], place, 2, kTabTop));
    }
    d->Tabs[1]->SetActive(false);

    BuildFriendRow(f.content, d);
    // The panel goes beside the list, not inside it, because OnTab hides the list while the panel
    // shows.
    FriendFindFriendDialog* search = BuildSearch(f.list->Parent(), d);
    Refs().Bind(*d, d);
    FriendFindFriendDialog::Refs().Bind(*search, search);
    // The templates passed to both pools are null until the two Bind calls above have run.
    d->_rows.Init(d->FriendRowTemplate, "FriendRow", d->RowHeight, d->RowHeight + 2);
    search->_rows.Init(search->FindFriendRowTemplate, "FindFriendRow", search->RowHeight, search->RowHeight + 2);
    // Render restarts this effect without a null check, so the frame's content has to carry one.
    d->ContentFade = f.content->GetComponent<ContentFadeInEffect>();

    // Controls.
    ListDialogLayout::WireFrame(d);
    ListDialogLayout::WireTabs(d);
    search->FindButton->SetOnClick(search, &FriendFindFriendDialog::OnFindButton);
    // Submitting the text searches just as the Find button does. The handle makes a submit after
    // the panel's end do nothing.
    search->InputField->SetOnSubmit([handle = NodeHandle<FriendFindFriendDialog>(search)](const std::string&) {
        if (FriendFindFriendDialog* s = handle.Get()) s->OnFindButton();
    });
    return parent->Attach(std::move(owned));
}
