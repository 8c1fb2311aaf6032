/*
 * Fetches one player's finished matches and draws them a page at a time in pooled rows. Show sends
 * the query, and the reply goes to OnHistory, which opens the dialog, keeps the parsed list in
 * `data` and starts at page 1. Render fills the rows from `data`, so turning a page needs no new
 * query. A row's button fetches that match's record and hands it to LobbyLinks together with this
 * dialog, so the review can come back here.
 */
#include "lobby/match_history_dialog.h"

#include <algorithm>

#include "api/api.h"
#include "i18n/language_utils.h"
#include "lobby/list_dialog_layout.h"
#include "lobby/lobby_links.h"
#include "ui/common_utils.h"
#include "ui/content_fade_in_effect.h"
#include "ui/flag_image.h"

void MatchHistoryRow::Render(const JsonUtils::Json& data) {
    matchId = JsonUtils::GetInt(data, "id");
    const auto& looks = matchHistoryDialog->GameType;
    // Clamped so that the value can index the two looks: a gameType of 5 takes look 1, and -1
    // takes look 0.
    const size_t type = static_cast<size_t>(std::clamp<int32_t>(JsonUtils::GetInt(data, "gameType"), 0,
                                                                static_cast<int32_t>(looks.size()) - 1));
    GameType->SetColor(looks[type].color);
    GameTypeMark->SetText(looks[type].mark);
    FlagImage::Load(Locale, JsonUtils::GetString(data, "oppLocale"));
    // The winner is a user id and 0 means a draw. With opponent 7, a winner of 7 reads Lose, 9
    // reads Win and 0 reads Draw.
    const int32_t winner = JsonUtils::GetInt(data, "userWinId");
    if (winner == JsonUtils::GetInt(data, "oppId")) {
        Result->SetText(LanguageUtils::L("Lose"));
        Result->SetColor(matchHistoryDialog->LoseColor);
    } else if (winner != 0) {
        Result->SetText(LanguageUtils::L("Win"));
        Result->SetColor(matchHistoryDialog->WinColor);
    } else {
        Result->SetText(LanguageUtils::L("Draw"));
        Result->SetColor(matchHistoryDialog->DrawColor);
    }
    Username->SetText(ListDialogLayout::ShortName(JsonUtils::GetString(data, "oppUsername")));
    View->SetText(CommonUtils::ToNativeCurrency(JsonUtils::GetInt(data, "view")));
    Date->SetText(CommonUtils::GetFriendlyShortDatetime(JsonUtils::GetString(data, "createdDate")));
}

void MatchHistoryRow::OnViewButton() {
    // The callback is tied to the dialog and captures nothing of the row, because the row may show
    // another match by the time the reply comes.
    API::GetMatchData(matchId, WhileAlive(matchHistoryDialog, [](MatchHistoryDialog& d, const std::string& reply) {
        if (LobbyLinks::OpenReview) LobbyLinks::OpenReview(reply, &d);
    }));
}

void MatchHistoryDialog::OnCreated() { instance = this; }

void MatchHistoryDialog::OnDestroyed() {
    // A newer dialog may already have taken `instance`; clearing it then would lose that one.
    if (instance == this) instance = nullptr;
}

void MatchHistoryDialog::Show(int32_t userId, const std::string& userName) {
    Title->SetText(LanguageUtils::L("Match history of <color=yellow>{0}</color>|" + ListDialogLayout::ShortName(userName)));
    API::GetMatchHistory(userId,
                         WhileAlive(this, [](MatchHistoryDialog& d, const std::string& reply) { d.OnHistory(reply); }));
}

void MatchHistoryDialog::OnHistory(const std::string& reply) {
    PagedDialog::Show();
    // A reply that is not a list never reaches Render, so the previous player's rows have to be
    // hidden here.
    _rows.HideFrom(0);
    recordCount = 0;
    data = JsonUtils::Parse(reply);
    // Null counts as empty with size 0, so a failed reply shows the empty text and a single page.
    if (!data.is_array()) data = nullptr;
    EmptyText->SetActive(data.empty());
    FirstPage(data.size());
    if (data.is_array())
        Render();
    else
        ShowPaging();
}

void MatchHistoryDialog::Render() {
    ContentFade->Restart();
    ShowPaging();
    const size_t count = data.is_array() ? data.size() : 0;
    const size_t start = PageStart();
    const size_t shown = PageSize(count);
    // Counts the rows really filled, which is fewer than `shown` if the pool returns null. With 65
    // matches, page 3 starts at record 60 and fills 5 rows; the rest are hidden and the content is
    // sized for 5.
    size_t drawn = 0;
    for (; drawn < shown; ++drawn) {
        MatchHistoryRow* row = _rows.At(drawn);
        if (!row) break;
        row->Render(data[start + drawn]);
        row->SetActive(true);
    }
    recordCount = static_cast<int32_t>(drawn);
    _rows.HideFrom(drawn);
    ListDialogLayout::FitContent(List, drawn, RowHeight);
}
