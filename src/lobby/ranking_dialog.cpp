/*
 * Shows a leaderboard page by page, with tabs that choose the board and a switch between two
 * variants. Opening selects the first tab, and a change of tab or variant goes through LoadData;
 * the reply reaches OnRanking, which stores it in `data` and draws page 1. Render also asks
 * LobbyData who on the page is online, and the answer returns through OnOnlineStatusChanged, which
 * only recolours rows. The dialog registers as a LobbyData listener when it becomes active and
 * leaves when it becomes inactive or is destroyed.
 */
#include "lobby/ranking_dialog.h"

#include "api/api.h"
#include "i18n/language_utils.h"
#include "lobby/list_dialog_layout.h"
#include "lobby/lobby_links.h"
#include "ui/common_utils.h"
#include "ui/content_fade_in_effect.h"
#include "ui/flag_image.h"

const SceneRefs<RankingRow>& RankingRow::Refs() {
    static const SceneRefs<RankingRow> refs{
        {"Rank", &RankingRow::Rank},         {"Medal", &RankingRow::Medal},
        {"Medal/Number", &RankingRow::MedalNumber}, {"Avatar", &RankingRow::Avatar},
        {"Avatar/Status", &RankingRow::Status}, {"Flag", &RankingRow::Flag},
        {"UserName", &RankingRow::UserName}, {"Subtitle", &RankingRow::Subtitle},
        {"Value", &RankingRow::Value},
    };
    return refs;
}

// `index` is the position on the whole board, not on the page, so index 0 shows rank 1 and later
// pages carry on counting.
void RankingRow::Render(int32_t tabIndex, size_t index, const JsonUtils::Json& data, bool isTovik) {
    _data = data;
    const std::string rank = CommonUtils::ToNativeCurrency(static_cast<int32_t>(index + 1));
    Rank->SetText(rank);
    const bool medal = index < rankingDialog->Medals.size();
    // Both are set each time because rows are reused: one that showed a medal on page 1 needs its
    // plain number back on page 2.
    Medal->SetActive(medal);
    Rank->SetActive(!medal);
    if (medal) {
        Medal->SetSprite(rankingDialog->Medals[index]);
        MedalNumber->SetText(rank);
    }
    UserName->SetText(ListDialogLayout::ShortName(JsonUtils::GetString(data, "userName")));
    // Tab 1 shows wins for either variant; the other tabs show the rating of the chosen one.
    const char* valueKey = tabIndex == 1 ? "win" : isTovik ? "eloDark" : "elo";
    Value->SetText(CommonUtils::ToNativeCurrency(JsonUtils::GetInt(data, valueKey)));
    FlagImage::Load(Flag, JsonUtils::GetString(data, "locale"));
    CommonUtils::LoadAvatar(Avatar, JsonUtils::GetLong(data, "avatar"));
    Subtitle->SetText(LanguageUtils::L(CommonUtils::GetSubtitleByWin(JsonUtils::GetInt(data, "win"))));
    // What is known now; a later answer to the online question recolours it.
    UpdateOnlineStatus();
}

void RankingRow::UpdateOnlineStatus() {
    Status->SetColor(LobbyData::IsOnline(UserId()) ? rankingDialog->OnlineColor : rankingDialog->OfflineColor);
}

void RankingRow::OnRowClick() {
    if (LobbyLinks::OpenProfile) LobbyLinks::OpenProfile(UserId(), false);
}

void RankingDialog::OnCreated() { instance = this; }

void RankingDialog::OnDestroyed() {
    // Leaving the listener registered would keep a dangling pointer in LobbyData.
    LobbyData::RemoveListener(this);
    if (instance == this) instance = nullptr;
}

void RankingDialog::OnBecameActive() {
    PagedDialog::OnBecameActive();
    LobbyData::AddListener(this);
    // Clears what the last opening left, since the new reply may come later. The empty text is
    // hidden too, so that it does not call the board empty before the answer is known. The variant
    // is kept from last time, while the tab goes back to 0.
    Rows.HideFrom(0);
    recordCount = 0;
    EmptyText->SetActive(false);
    ShowVariant();
    OnTab(0);
}

void RankingDialog::OnBecameInactive() { LobbyData::RemoveListener(this); }

void RankingDialog::OnTab(int32_t tabIndex) {
    if (tabIndex < 0 || tabIndex >= static_cast<int32_t>(BoardNames.size())) return;
    currentTab = tabIndex;
    ListDialogLayout::SelectTab(Panel, Bg, Tabs, tabIndex);
    boardName = BoardNames[tabIndex];
    LoadData();
}

void RankingDialog::OnXiangqi(bool val) {
    // Only switching on counts; reacting to the off call as well would load the wrong variant.
    // OnJieqi mirrors this.
    if (!val) return;
    isTovik = false;
    ShowVariant();
    LoadData();
}

void RankingDialog::OnJieqi(bool val) {
    if (!val) return;
    isTovik = true;
    ShowVariant();
    LoadData();
}

void RankingDialog::LoadData() {
    API::GetRanking(boardName, isTovik,
                    WhileAlive(this, [](RankingDialog& d, const std::string& reply) { d.OnRanking(reply); }));
}

void RankingDialog::OnRanking(const std::string& reply) {
    JsonUtils::Json parsed = JsonUtils::Parse(reply);
    // Anything but a list becomes an empty array, so Render can index and measure `data` without
    // checking, and a failed reply looks like an empty board.
    data = parsed.is_array() ? std::move(parsed) : JsonUtils::Json::array();
    FirstPage(data.size());
    Render();
}

void RankingDialog::Render() {
    ContentFade->Restart();
    std::vector<int32_t> ids;
    const size_t start = PageStart();
    const size_t shown = PageSize(data.size());
    for (size_t i = 0; i < shown; ++i) {
        RankingRow* row = Rows.At(i);
        if (!row) break;
        row->Render(currentTab, start + i, data[start + i], isTovik);
        row->SetActive(true);
        ids.push_back(row->UserId());
    }
    // `ids` has one entry per row drawn, fewer than `shown` if the pool returned null, so its size
    // sets the count, the rows to hide and the content height.
    recordCount = static_cast<int32_t>(ids.size());
    Rows.HideFrom(ids.size());
    ListDialogLayout::FitContent(List, ids.size(), RowHeight + 10);
    EmptyText->SetActive(data.empty());
    ShowPaging();
    // Asked also for an empty board, with no ids.
    LobbyData::LoadRankingOnlineStatus(boardName, isTovik, ids);
}

void RankingDialog::OnOnlineStatusChanged() {
    // Recolours the rows on the page in place. Calling Render here would restart the fade and ask
    // for the online status again, whose answer leads back here.
    for (int32_t i = 0; i < recordCount && static_cast<size_t>(i) < Rows.Made(); ++i) Rows[i]->UpdateOnlineStatus();
}
