/*
 * Fetches lists of matches and draws them a page at a time into pooled rows. OnTab restyles the
 * tabs and sends the query of the chosen one; the reply goes to OnLiveReply or OnFinishedReply,
 * which store the whole list in data, go back to page one and call Render. Turning a page draws
 * from the stored list without a new query. Each row keeps its own record, so a tap can either
 * join the live room or fetch the finished match for replay.
 */
#include "lobby/good_match_dialog.h"

#include <algorithm>

#include "api/api.h"
#include "i18n/language_utils.h"
#include "lobby/invite_dialog.h"
#include "lobby/match_review.h"
#include "lobby/on_playing_row.h"
#include "protocol/lobby_sender.h"
#include "ui/common_utils.h"
#include "ui/content_fade_in_effect.h"
#include "ui/loading_panel.h"
#include "ui/theme.h"

namespace {

// Added to RowHeight both when the pool is set up and when Render sizes the content; the two must
// agree, or the scroll height won't fit the rows.
constexpr float kRowGap = 10;

// Tab looks: the chosen one in the card's colour, joined to it; the others darker, behind it.
void LookOfTab(Button* tab, bool chosen) {
    tab->SetColor(chosen ? Theme::Panel : Theme::BackgroundRaised);
    tab->SetOutline(Theme::OutlineThin, chosen ? Theme::PanelOutline : Theme::Divider);
    if (Label* text = tab->Find<Label>("Text")) text->SetColor(chosen ? Theme::Title : Theme::TextMuted);
    if (Node* joint = tab->Find("Joint")) joint->SetActive(chosen);
}

// Returns the untranslated key, which OnTab passes through LanguageUtils::L. The best tab has no
// hint, and shows the two variant toggles instead.
const char* HintOf(int32_t tab) {
    switch (tab) {
        case GoodMatchDialog::LiveTab: return TextKey("Matches being played now: tap one to watch.");
        case GoodMatchDialog::RecentTab: return TextKey("Matches that just ended: tap one to replay it.");
        default: return "";
    }
}

}  // namespace

// --- the dialog ---

const SceneRefs<GoodMatchDialog>& GoodMatchDialog::Refs() {
    // Built on the first call and shared from then on. Tabs and ContentFadeInEffect are not among
    // these paths and must be set separately before the dialog opens, since OnTab and Render use
    // them unchecked.
    static const SceneRefs<GoodMatchDialog> refs{
        {"Window/Panel", &GoodMatchDialog::Panel},
        {"Window/Bg", &GoodMatchDialog::Bg},
        {"Window/Bg/List", &GoodMatchDialog::List},
        {"Window/Bg/List/Content", &GoodMatchDialog::Content},
        {"Window/Bg/List/Content/OnPlayingRow0", &GoodMatchDialog::OnPlayingRow},
        {"Window/Bg/EmptyText", &GoodMatchDialog::EmptyText},
        {"Window/Bg/Filter/Xiangqi", &GoodMatchDialog::Xiangqi},
        {"Window/Bg/Filter/Jieqi", &GoodMatchDialog::Jieqi},
        {"Window/Bg/Pager/NextButton", &GoodMatchDialog::NextButton},
        {"Window/Bg/Pager/PreviousButton", &GoodMatchDialog::PreviousButton},
        {"Window/Bg/Pager/PageStatus", &GoodMatchDialog::PageStatus},
        {"Window/Close", &GoodMatchDialog::CloseButton},
    };
    return refs;
}

void GoodMatchDialog::OnCreated() { instance = this; }

void GoodMatchDialog::OnDestroyed() {
    if (instance == this) instance = nullptr;
}

void GoodMatchDialog::OnBecameActive() {
    BaseEffectDialog::OnBecameActive();
    // Only the first opening sets up the pool; later ones find the rows already made and reuse
    // them.
    if (_rows.Made() == 0) _rows.Init(OnPlayingRow, "OnPlayingRow", RowHeight, RowHeight + kRowGap);
    // Back from a review started here: the same tab and page, no query.
    if (currentTab != LiveTab) return;
    // The template doubles as the first row, so it stays hidden until Render has filled it from a
    // reply.
    OnPlayingRow->SetActive(false);
    // Lets OnLiveReply switch to the recent tab again if this opening finds no live match.
    sessionLevel = 0;
    OnTab(LiveTab);
}

void GoodMatchDialog::OnTab(int32_t tabIndex) {
    // The clamp keeps the index within the three entries of Tabs, which is indexed unchecked
    // below.
    currentTab = std::clamp(tabIndex, LiveTab, BestTab);
    for (Button* tab : Tabs) {
        // The tab chosen before sits under Bg, so all of them go back to Panel first. Each is put
        // at index 0 in turn, which reverses them: tabs 0, 1, 2 end up in the order 2, 1, 0.
        tab->SetParent(Panel);
        tab->SetSiblingIndex(0);
        LookOfTab(tab, false);
    }
    Button* chosen = Tabs[static_cast<size_t>(currentTab)];
    chosen->SetParent(Bg);
    LookOfTab(chosen, true);
    if (Label* hint = Bg->Find<Label>("Filter/Hint")) hint->SetText(LanguageUtils::L(HintOf(currentTab)));

    if (currentTab == BestTab)
        API::GetBestMatch(currentGameType, WhileAlive(this, [](GoodMatchDialog& d, const std::string& reply) {
            d.OnFinishedReply(reply);
        }));
    else if (currentTab == RecentTab)
        API::GetRecentMatch(WhileAlive(this, [](GoodMatchDialog& d, const std::string& reply) {
            d.OnFinishedReply(reply);
        }));
    else
        API::GetOnPlayingMatch(-1, WhileAlive(this, [](GoodMatchDialog& d, const std::string& reply) {
            d.OnLiveReply(reply);
        }));
    // Only the best matches are queried by currentGameType, so the variant choice would have no
    // effect on the other tabs.
    Xiangqi->SetActive(currentTab == BestTab);
    Jieqi->SetActive(currentTab == BestTab);
}

void GoodMatchDialog::OnXiangqi(bool val) {
    // A toggle being switched off is ignored, so a change of variant sends one query, from the
    // toggle switched on.
    if (!val) return;
    Xiangqi->SetIsOn(true, false);
    currentGameType = 0;
    // Runs the current tab's query again with the new game type; its reply starts from page one.
    OnTab(currentTab);
}

void GoodMatchDialog::OnJieqi(bool val) {
    if (!val) return;
    Jieqi->SetIsOn(true, false);
    currentGameType = 1;
    OnTab(currentTab);
}

namespace {
// A reply that can't be parsed or isn't an array becomes an empty list, so a failed query is drawn
// like one that found nothing.
JsonUtils::Json ArrayOf(const std::string& reply) {
    JsonUtils::Json parsed = JsonUtils::Parse(reply);
    return JsonUtils::IsValid(parsed) && parsed.is_array() ? parsed : JsonUtils::Json::array();
}
}  // namespace

void GoodMatchDialog::OnLiveReply(const std::string& reply) {
    data = ArrayOf(reply);
    // Nothing being played: the recent matches instead, once per opening.
    if (data.empty() && sessionLevel <= 0) {
        ++sessionLevel;
        OnTab(RecentTab);
        return;
    }
    // Once a live reply has been drawn, a later empty one stays on this tab with the empty text
    // rather than jumping to the recent matches.
    sessionLevel = 1;
    FirstPage();
    Render(false);
}

void GoodMatchDialog::OnFinishedReply(const std::string& reply) {
    data = ArrayOf(reply);
    FirstPage();
    // Recent and best matches are both over, so both pass true, which makes their rows open a
    // replay when tapped.
    Render(true);
}

void GoodMatchDialog::FirstPage() {
    currentPage = 1;
    const auto count = static_cast<int32_t>(data.size());
    // Rounds up: 45 matches at 20 a page give (45 + 19) / 20 = 3 pages. An empty list still counts
    // as one page, so the status never shows zero.
    totalPage = std::max(1, (count + recordPerPage - 1) / recordPerPage);
}

void GoodMatchDialog::Render(bool isBestMatch) {
    if (!data.is_array()) return;
    const auto count = static_cast<int32_t>(data.size());
    EmptyText->SetActive(count == 0);
    EmptyText->SetText(LanguageUtils::L(currentTab == LiveTab ? "Nobody is playing right now." : "No matches yet."));
    int32_t drawn = 0;
    for (int32_t i = 0; i < recordPerPage; ++i) {
        // Pages count from 1 and records from 0. With 45 matches, page 3 starts at record 40 and
        // the loop stops at 45, after five rows.
        const int32_t record = (currentPage - 1) * recordPerPage + i;
        if (record >= count) break;
        ::OnPlayingRow* row = _rows.At(static_cast<size_t>(i));
        if (!row) break;
        // The number shown runs on across pages: the first row of page 2 is 21.
        row->Render(record + 1, data[static_cast<size_t>(record)], isBestMatch);
        row->SetActive(true);
        ++drawn;
    }
    recordCount = drawn;
    // Rows left over from a fuller page are hidden and kept for reuse.
    _rows.HideFrom(static_cast<size_t>(drawn));

    PageStatus->SetText(CommonUtils::ToNativeCurrency(currentPage) + "/" + CommonUtils::ToNativeCurrency(totalPage));
    PreviousButton->SetInteractable(currentPage > 1);
    NextButton->SetInteractable(currentPage < totalPage);

    const Vec2 size = Content->SizeDelta();
    // Five rows at the default height take (132 + 10) * 5 = 710.
    Content->SetSizeDelta({size.x, (RowHeight + kRowGap) * static_cast<float>(recordCount)});
    List->SetVerticalPosition(1);
    // The rows fade in afresh, new copies with them.
    ContentFadeInEffect->Restart();
}

void GoodMatchDialog::OnNextButton() {
    if (currentPage >= totalPage) return;
    ++currentPage;
    // The kind of list isn't stored, so it is worked out from the tab: all but the live one hold
    // finished matches.
    Render(currentTab != LiveTab);
}

void GoodMatchDialog::OnPreviousButton() {
    if (currentPage <= 1) return;
    --currentPage;
    Render(currentTab != LiveTab);
}

// --- a row ---

const SceneRefs<OnPlayingRow>& OnPlayingRow::Refs() {
    static const SceneRefs<OnPlayingRow> refs{
        {"Index", &OnPlayingRow::Index},
        {"Player1/UserName", &OnPlayingRow::UserName1},
        {"Player2/UserName", &OnPlayingRow::UserName2},
        {"Views/ViewCount", &OnPlayingRow::ViewCount},
        {"Player1/Avatar", &OnPlayingRow::Avatar1},
        {"Player2/Avatar", &OnPlayingRow::Avatar2},
        {"Player1/Locale", &OnPlayingRow::Locale1},
        {"Player2/Locale", &OnPlayingRow::Locale2},
        {"GameType", &OnPlayingRow::GameType},
    };
    return refs;
}

void OnPlayingRow::OnInstantiated(const NodeMap& map) {
    Button::OnInstantiated(map);
    // A copied row must point at its own labels and pictures, or Render would write into the
    // template's.
    Refs().Remap(*this, map);
    GoodMatchDialog = map.Remap(GoodMatchDialog);
}

namespace {
void LoadFlag(RawImage* flag, const std::string& code) {
    // Rows are reused, so the last player's flag is cleared first; otherwise it would remain while
    // the new one loads, or for good if none arrives.
    flag->SetPicture(nullptr);
    flag->SetActive(false);
    API::LoadCountryFlag(code, WhileAlive(flag, [](RawImage& f, Kesto::PictureRef picture) {
        if (!picture) return;
        f.SetPicture(std::move(picture));
        f.SetActive(true);
    }));
}
}  // namespace

void OnPlayingRow::Render(int32_t index, const JsonUtils::Json& data, bool isBest) {
    // Kept for OnRowClick, which reads the id of whichever match the row shows at the time of the
    // tap.
    _data = data;
    isBestMatch = isBest;
    Index->SetText(CommonUtils::ToNativeCurrency(index));
    const auto& sprites = InviteDialog::GameTypeSprites;
    const int32_t type = JsonUtils::GetInt(data, "gameType");
    // The sign is checked before the cast, and a type with no picture gets an empty sprite name
    // instead of reading past the list.
    GameType->SetSprite(type >= 0 && static_cast<size_t>(type) < sprites.size() ? sprites[static_cast<size_t>(type)] : "");
    ViewCount->SetText(CommonUtils::ToNativeCurrency(JsonUtils::GetInt(data, "viewCount")));
    if (Label* caption = Find<Label>("Views/Caption")) caption->SetText(LanguageUtils::L(isBest ? "views" : "watching"));
    UserName1->SetText(JsonUtils::GetString(data, "username1"));
    UserName2->SetText(JsonUtils::GetString(data, "username2"));
    LoadFlag(Locale1, JsonUtils::GetString(data, "locale1"));
    LoadFlag(Locale2, JsonUtils::GetString(data, "locale2"));
    CommonUtils::LoadAvatar(Avatar1, CommonUtils::ParseLong(JsonUtils::GetString(data, "avatar1")));
    CommonUtils::LoadAvatar(Avatar2, CommonUtils::ParseLong(JsonUtils::GetString(data, "avatar2")));
}

void OnPlayingRow::OnRowClick() {
    const int32_t id = JsonUtils::GetInt(_data, "id");
    if (isBestMatch) {
        API::GetMatchData(id, WhileAlive(this, [](OnPlayingRow& row, const std::string& reply) {
            MatchReview::Open(reply, row.GoodMatchDialog);
        }));
        return;
    }
    LoadingPanel::Show();
    // For a live match, the record's id is the room to join.
    LobbySender::SendJoinRoom(id);
}
