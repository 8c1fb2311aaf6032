/*
 * Runs the followed-players dialog and its search panel. When the dialog becomes active it syncs
 * FriendData; OnTab then takes a copy of the list, and Render fills pooled rows for the current
 * page and asks for their online marks, which OnOnlineStatusChanged paints. The search panel fills
 * a pool of its own from the server's reply, or from the one remembered for the same name. Answers
 * may come after the dialog is gone, so callbacks go through guarded handles instead of bare
 * pointers.
 */
#include "lobby/friend_dialog.h"

#include "api/api.h"
#include "i18n/language_utils.h"
#include "lobby/list_dialog_layout.h"
#include "lobby/lobby_links.h"
#include "rules/number_text.h"
#include "rules/user_data.h"
#include "ui/common_utils.h"
#include "ui/content_fade_in_effect.h"
#include "ui/flag_image.h"
#include "ui/msg_dialog.h"

namespace {

void OpenProfile(int32_t userId) {
    // The hook may be unset, and a click then does nothing.
    if (LobbyLinks::OpenProfile) LobbyLinks::OpenProfile(userId, false);
}

// UTF-8 characters of a text.
size_t Characters(const std::string& text) {
    size_t n = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted, so "é", stored as C3
    // A9, counts as one.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

// --- FriendRow ---

void FriendRow::Render(const FriendModel& model) {
    // Set first, because the button check and UpdateOnlineStatus below read it.
    userId = model.UserId;
    UserName->SetText(ListDialogLayout::ShortName(model.UserName));
    // The player's own row offers no unfollow button.
    DeleteButton->SetActive(!UserData::Me || UserData::Me->Id != userId);
    FlagImage::Load(Locale, model.Locale);
    CommonUtils::LoadAvatar(Avatar, model.Avatar);
    UpdateOnlineStatus();
}

void FriendRow::UpdateOnlineStatus() {
    // The colours belong to the dialog, so friendDialog has to be set before a row is rendered.
    Status->SetColor(LobbyData::IsOnline(userId) ? friendDialog->OnlineColor : friendDialog->OfflineColor);
}

void FriendRow::OnRowClickButton() { OpenProfile(userId); }

void FriendRow::OnDeleteButton() {
    const int32_t id = userId;
    // The list changes whether or not the dialog is still there when the answer comes; the row
    // may show another player by then, so the answer goes to the dialog.
    API::RemoveFriends(id, [id, dialog = NodeHandle<FriendDialog>(friendDialog)](const std::string& reply) {
        if (reply != "0") {
            MsgDialog::ShowMessage(LanguageUtils::L("Can not unfollow at this time!"), "", false);
            return;
        }
        // The list must change before UpdateData, which redraws from it.
        FriendData::Unfollowed(id);
        if (FriendDialog* d = dialog.Get()) d->UpdateData();
    });
}

// --- FindFriendRow ---

void FindFriendRow::Render(const JsonUtils::Json& data) {
    userId = JsonUtils::GetInt(data, "id");
    UserName->SetText(ListDialogLayout::ShortName(JsonUtils::GetString(data, "userName")));
    FlagImage::Load(Locale, JsonUtils::GetString(data, "locale"));
    Status->SetColor(JsonUtils::GetInt(data, "isOnline") == 1 ? friendDialog->OnlineColor : friendDialog->OfflineColor);
    CommonUtils::LoadAvatar(Avatar, JsonUtils::GetLong(data, "avatar"));
}

void FindFriendRow::OnRowClick() { OpenProfile(userId); }

// --- FriendFindFriendDialog ---

void FriendFindFriendDialog::OnBecameActive() {
    // Each opening starts from the hint with no results showing; memCache is kept.
    DisplayField->SetActive(false);
    Hint->SetActive(true);
    _rows.HideFrom(0);
}

void FriendFindFriendDialog::OnFindButton() {
    const std::string name(NumberText::Trim(InputField->Text()));
    // The length is taken after trimming and in characters: "Zoë1" passes with 4 although it has 5
    // bytes.
    if (Characters(name) < 4) {
        MsgDialog::ShowMessage(LanguageUtils::L("Username must has 4 to 30 characters"), "", false);
        InputField->Focus();
        return;
    }
    // The key is the exact trimmed text, so the same name in other capitals asks the server again.
    if (auto it = memCache.find(name); it != memCache.end()) {
        Render(it->second);
        return;
    }
    API::FindFriend(name, WhileAlive(this, [name](FriendFindFriendDialog& d, const std::string& reply) {
        // Filed under the name that was sent; the input field may hold another by now.
        d.memCache[name] = reply;
        d.Render(reply);
    }));
}

void FriendFindFriendDialog::Render(const std::string& s) {
    const JsonUtils::Json parsed = JsonUtils::Parse(s);
    const JsonUtils::Json& found = JsonUtils::GetArray(parsed);
    size_t shown = 0;
    for (const auto& element : found) {
        FindFriendRow* row = _rows.At(shown);
        if (!row) break;
        row->Render(element);
        row->SetActive(true);
        ++shown;
    }
    // Hides what a longer earlier result left behind: after 7 players, a result of 2 leaves rows 2
    // to 6 to hide.
    _rows.HideFrom(shown);
    // The step must equal the one Create gives the row pool: 112 for a RowHeight of 110.
    ListDialogLayout::FitContent(List, shown, RowHeight + 2);
    NoResult->SetActive(shown == 0);
    Hint->SetActive(false);
    DisplayField->SetActive(true);
}

// --- FriendDialog ---

void FriendDialog::OnCreated() { instance = this; }

void FriendDialog::OnDestroyed() {
    LobbyData::RemoveListener(this);
    // A newer dialog may have taken `instance` over, and its pointer must survive this one's end.
    if (instance == this) instance = nullptr;
}

void FriendDialog::OnBecameActive() {
    PagedDialog::OnBecameActive();
    // Added before UpdateData, whose callback may run at once and ask for online marks.
    LobbyData::AddListener(this);
    UpdateData();
}

void FriendDialog::OnBecameInactive() { LobbyData::RemoveListener(this); }

void FriendDialog::UpdateData() {
    _rows.HideFrom(0);
    // Zeroed with the rows hidden, so a status change that arrives during the sync repaints none
    // of them.
    recordCount = 0;
    // With nobody signed in the wanted version is 0, and a local version of 0 or more then draws
    // the local list without a request.
    const int32_t version = UserData::Me ? UserData::Me->FriendVersion : 0;
    FriendData::CheckAndSyncFriend(version, WhileAlive(this, [](FriendDialog& d) { d.OnTab(FollowingTab); }));
}

void FriendDialog::OnTab(int32_t tabIndex) {
    if (tabIndex < 0 || tabIndex >= static_cast<int32_t>(Tabs.size())) return;
    currentTab = tabIndex;
    ListDialogLayout::SelectTab(Panel, Bg, Tabs, tabIndex);
    // Without data Render returns at once, which keeps it from drawing followed players on the
    // search tab.
    data.reset();
    if (tabIndex == SearchTab) {
        List->SetActive(false);
        EmptyText->SetActive(false);
        Pager->SetActive(false);
        FindField->SetActive(true);
        return;
    }
    if (tabIndex != FollowingTab) return;
    List->SetActive(true);
    Pager->SetActive(true);
    FindField->SetActive(false);
    // This is a copy: paging moves through it, and later changes in FriendData show only after
    // another OnTab.
    data = FriendData::GetFollowing();
    FirstPage(data->size());
    Render();
}

void FriendDialog::Render() {
    if (!data) return;
    ContentFade->Restart();
    EmptyText->SetActive(data->empty());
    std::vector<int32_t> ids;
    const size_t start = PageStart();
    const size_t shown = PageSize(data->size());
    for (size_t i = 0; i < shown; ++i) {
        FriendRow* row = _rows.At(i);
        if (!row) break;
        // On a page that starts at record 20, row 3 shows record 23.
        row->Render((*data)[start + i]);
        row->SetActive(true);
        ids.push_back(row->userId);
    }
    recordCount = static_cast<int32_t>(ids.size());
    _rows.HideFrom(ids.size());
    if (recordCount > 0) LobbyData::LoadFriendOnlineStatus(std::to_string(currentTab), currentPage, ids);
    ShowPaging();
    ListDialogLayout::FitContent(List, ids.size(), RowHeight + 2);
}

void FriendDialog::OnOnlineStatusChanged() {
    // recordCount leaves out hidden rows that still carry players of an earlier page, and Made()
    // keeps the index within the rows that exist.
    for (int32_t i = 0; i < recordCount && static_cast<size_t>(i) < _rows.Made(); ++i) _rows[i]->UpdateOnlineStatus();
}
