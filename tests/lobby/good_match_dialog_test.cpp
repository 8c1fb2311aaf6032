// The matches dialog in process: tabs and their queries, paging, rows made once and reused, the
// empty list, the automatic switch from an empty live tab, joining and replaying from a row.
#include <gtest/gtest.h>

#include "lobby/good_match_dialog.h"
#include "lobby/on_playing_row.h"
#include "protocol/c.h"
#include "rules/room_data.h"
#include "tests/lobby/lobby_fixture.h"
#include "ui/common_utils.h"

namespace {

constexpr const char* kLive = "GetOnPlayingMatch?type=-1";
constexpr const char* kRecent = "GetRecentMatch";

// A finished standard game: Red's cannon to the centre, Black's horse out; Red won.
constexpr const char* kRecord =
    R"({"type":0,"userId1":7,"userId2":8,"user1Name":"Ann","user2Name":"Bo","locale1":"VN","locale2":"JP",)"
    R"("avatar1":"0","avatar2":"0","userWinId":7,)"
    R"("data":"{\"user1Color\":1,\"user2Color\":2,\"startBoardPos\":[],\"moveStates\":[33817095,117836039]}"})";

class GoodMatchTest : public lobbytest::LobbyTest {
protected:
    // The base set-up has to run first, because the dialog is created on its canvas.
    void SetUp() override {
        LobbyTest::SetUp();
        dialog = GoodMatchDialog::Create(engine().Canvas());
    }
    // Runs one frame after showing, so that work left to the frame is done before a test looks at
    // the rows.
    void Open() {
        dialog->Show();
        engine().Frame(1.0 / 60);
    }
    // The rows on screen, in order.
    std::vector<OnPlayingRow*> Shown() const {
        std::vector<OnPlayingRow*> out;
        for (OnPlayingRow* r : dialog->Rows())
            if (r->ActiveSelf()) out.push_back(r);
        return out;
    }
    GoodMatchDialog* dialog = nullptr;
};

TEST_F(GoodMatchTest, NothingIsMissingFromTheDialogOrItsRows) {
    EXPECT_EQ(GoodMatchDialog::Refs().Bind(*dialog, dialog), std::vector<std::string>{});
    EXPECT_EQ(OnPlayingRow::Refs().Bind(*dialog->OnPlayingRow, dialog->OnPlayingRow), std::vector<std::string>{});
    // Checked one by one because an entry in an array of tabs could stay null without being
    // noticed elsewhere.
    for (Button* tab : dialog->Tabs) EXPECT_NE(tab, nullptr);
}

TEST_F(GoodMatchTest, PagesOfTwentyWithThePagingControlsAtTheEnds) {
    struct Case {
        int count;
        std::vector<int> rowsPerPage;
    };
    // The counts lie around the page size of 20: exactly one full page must not give an empty
    // second one, and one record more must.
    for (const Case& c : {Case{45, {20, 20, 5}}, Case{20, {20}}, Case{21, {20, 1}}, Case{1, {1}}}) {
        SCOPED_TRACE(c.count);
        replies[kLive] = Matches(c.count);
        // Hidden first, so that Show counts as a new opening and loads the list set for this case;
        // the tab is set too, so the live query is the one sent.
        dialog->Hide();
        dialog->currentTab = GoodMatchDialog::LiveTab;
        Open();
        const int pages = static_cast<int>(c.rowsPerPage.size());
        for (int page = 1; page <= pages; ++page) {
            EXPECT_EQ(dialog->PageStatus->Text(), std::to_string(page) + "/" + std::to_string(pages));
            EXPECT_EQ(static_cast<int>(Shown().size()), c.rowsPerPage[static_cast<size_t>(page - 1)]);
            EXPECT_EQ(dialog->recordCount, c.rowsPerPage[static_cast<size_t>(page - 1)]);
            EXPECT_EQ(dialog->PreviousButton->Interactable(), page > 1);
            EXPECT_EQ(dialog->NextButton->Interactable(), page < pages);
            // The first row of a page shows its place in the whole list.
            EXPECT_EQ(Shown().front()->Index->Text(), std::to_string((page - 1) * 20 + 1));
            EXPECT_FALSE(dialog->EmptyText->ActiveSelf());
            if (page < pages) {
                EXPECT_TRUE(Tap("Canvas/GoodMatchDialog/Window/Bg/Pager/NextButton"));
            }
        }
        // Past the last page nothing moves.
        dialog->OnNextButton();
        EXPECT_EQ(dialog->currentPage, pages);
    }
}

TEST_F(GoodMatchTest, RowsAreMadeOnceAndReusedForEveryPageAndTab) {
    replies[kLive] = Matches(45);
    // The second argument is the number of the first record, so row 0 of this list shows Red100
    // and row 7 shows Black107.
    replies[kRecent] = Matches(30, 100);
    Open();
    const std::vector<OnPlayingRow*> made = dialog->Rows();
    ASSERT_EQ(made.size(), 20u);
    // The template serves as the first row itself, so 19 copies are made, not 20.
    EXPECT_EQ(made.front(), dialog->OnPlayingRow);
    EXPECT_EQ(made[19]->Name(), "OnPlayingRow19");
    // Two steps forward and one back pass through the last page, which has only 5 rows, so rows
    // are switched off and on again before the comparison.
    dialog->OnNextButton();
    dialog->OnNextButton();
    dialog->OnPreviousButton();
    ASSERT_TRUE(Tap("Canvas/GoodMatchDialog/Window/Panel/Tab1"));
    EXPECT_EQ(dialog->currentTab, GoodMatchDialog::RecentTab);
    // Compares pointers: a row destroyed and built again would fail here even if it looked the
    // same.
    EXPECT_EQ(dialog->Rows(), made);
    EXPECT_EQ(made[0]->UserName1->Text(), "Red100");
    // Each copy shows its own record, not the template's.
    EXPECT_EQ(made[7]->UserName2->Text(), "Black107");
    // Index 7 shows as 8, which also means that changing the tab went back to page one.
    EXPECT_EQ(made[7]->Index->Text(), "8");
    EXPECT_EQ(made[7]->GameType->Sprite(), "gametype/0");
}

TEST_F(GoodMatchTest, NoRecordsSayEmptyWithOnePageAndNoPaging) {
    replies[kLive] = "[]";
    // A reply that cannot be parsed is treated like an empty list.
    replies[kRecent] = "not json";
    Open();
    // Nothing live: the recent tab instead, which is empty too.
    EXPECT_EQ(dialog->currentTab, GoodMatchDialog::RecentTab);
    EXPECT_TRUE(dialog->EmptyText->ActiveSelf());
    // An empty list still counts as one page, so the text never reads 1/0.
    EXPECT_EQ(dialog->PageStatus->Text(), "1/1");
    EXPECT_FALSE(dialog->PreviousButton->Interactable());
    EXPECT_FALSE(dialog->NextButton->Interactable());
    EXPECT_TRUE(Shown().empty());
}

TEST_F(GoodMatchTest, AnEmptyLiveListSwitchesToRecentOncePerOpening) {
    replies[kLive] = "[]";
    replies[kRecent] = Matches(3);
    Open();
    EXPECT_EQ(dialog->currentTab, GoodMatchDialog::RecentTab);
    // The switch sends its own query, after the live one has come back empty.
    EXPECT_EQ(queries, (std::vector<std::string>{kLive, kRecent}));
    EXPECT_EQ(Shown().size(), 3u);
    // Asked for again, the live tab stays, empty.
    ASSERT_TRUE(Tap("Canvas/GoodMatchDialog/Window/Panel/Tab0"));
    EXPECT_EQ(dialog->currentTab, GoodMatchDialog::LiveTab);
    EXPECT_TRUE(dialog->EmptyText->ActiveSelf());
    EXPECT_TRUE(Shown().empty());
    // A fresh opening on the live tab switches again.
    dialog->Hide();
    // The dialog was hidden on the live tab, so this opening starts there and may make its one
    // switch again.
    Open();
    EXPECT_EQ(dialog->currentTab, GoodMatchDialog::RecentTab);
}

TEST_F(GoodMatchTest, TheBestTabFiltersByVariantWithItsToggles) {
    // The live list has records, so opening the dialog does not move to the recent tab.
    replies[kLive] = Matches(2);
    replies["GetBestMatch?type=0"] = Matches(4, 10);
    // The third argument sets the variant of the records, which the row's picture then shows as
    // gametype/1.
    replies["GetBestMatch?type=1"] = Matches(2, 50, 1);
    Open();
    EXPECT_FALSE(dialog->Xiangqi->ActiveInHierarchy());
    ASSERT_TRUE(Tap("Canvas/GoodMatchDialog/Window/Panel/Tab2"));
    EXPECT_TRUE(dialog->Xiangqi->ActiveInHierarchy());
    EXPECT_EQ(Shown().size(), 4u);
    ASSERT_TRUE(Tap("Canvas/GoodMatchDialog/Window/Bg/Filter/Jieqi"));
    EXPECT_EQ(queries.back(), "GetBestMatch?type=1");
    EXPECT_EQ(dialog->currentGameType, 1);
    // The two toggles exclude each other: turning one on turns the other off.
    EXPECT_TRUE(dialog->Jieqi->IsOn());
    EXPECT_FALSE(dialog->Xiangqi->IsOn());
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[0]->GameType->Sprite(), "gametype/1");
    ASSERT_TRUE(Tap("Canvas/GoodMatchDialog/Window/Panel/Tab1"));
    // The filter belongs to the best tab alone and is hidden with it.
    EXPECT_FALSE(dialog->Jieqi->ActiveInHierarchy());
}

TEST_F(GoodMatchTest, ALiveRowJoinsItsRoomAsASpectator) {
    replies[kLive] = Matches(5, 40);
    Open();
    // Clears what was sent while the dialog was set up, so the join found below comes from this
    // tap.
    server->ClearSent();
    ASSERT_TRUE(Tap("Canvas/GoodMatchDialog/Window/Bg/List/Content/OnPlayingRow3"));
    auto join = server->LastSent(C::CategoryLobby, C::FlagLobbyJoinRoom);
    ASSERT_TRUE(join);
    // Records are numbered from 40, so row 3 stands for 43.
    EXPECT_EQ(join->Reader().GetLong(), 43);
    EXPECT_TRUE(Showing(LoadingPanel::Panel.Get()));
    // The tap only sends the request and shows the loading panel; going to the game waits for the
    // server.
    EXPECT_EQ(controller.toGame, 0);
}

TEST_F(GoodMatchTest, AFinishedRowReplaysItsMatchAndTheDialogComesBackAsItWas) {
    replies[kLive] = "[]";
    replies[kRecent] = Matches(25, 70);
    // Recent records start at 70, so page two starts at 90 and its row 1 is match 91.
    replies["GetMatchData?matchId=91"] = kRecord;
    Open();
    dialog->OnNextButton();
    ASSERT_TRUE(Tap("Canvas/GoodMatchDialog/Window/Bg/List/Content/OnPlayingRow1"));
    EXPECT_EQ(queries.back(), "GetMatchData?matchId=91");
    EXPECT_EQ(controller.toGame, 1);
    EXPECT_EQ(controller.lastShown, dialog);
    EXPECT_TRUE(RoomData::IsReview);
    // The record's moveStates array holds two entries, one for each move.
    EXPECT_EQ(RoomData::ReviewMoveCount(), 2);
    // Shown again after the review: the same tab and page, and no query.
    const size_t asked = queries.size();
    // Switching the node off and on is not the same as Hide and Show: it must keep the tab and
    // page and load nothing.
    dialog->SetActive(false);
    dialog->SetActive(true);
    EXPECT_EQ(queries.size(), asked);
    EXPECT_EQ(dialog->currentTab, GoodMatchDialog::RecentTab);
    EXPECT_EQ(dialog->PageStatus->Text(), "2/2");
    // Page two holds the 5 records left of 25.
    EXPECT_EQ(Shown().size(), 5u);
}

TEST_F(GoodMatchTest, AMatchThatIsGoneIsSaidSoAndNothingOpens) {
    replies[kLive] = "[]";
    // The only record is number 5, and no reply is set for its match data, so the lookup brings
    // nothing to replay.
    replies[kRecent] = Matches(1, 5);
    Open();
    ASSERT_TRUE(Tap("Canvas/GoodMatchDialog/Window/Bg/List/Content/OnPlayingRow0"));
    EXPECT_EQ(controller.toGame, 0);
    // The review flag must still be off, or the next game would start as a replay of a match that
    // was never loaded.
    EXPECT_FALSE(RoomData::IsReview);
    EXPECT_TRUE(Showing(MsgDialog::instance));
}

}  // namespace
