/*
 * Tests the leaderboard dialog with board queries that finish when the test answers them, so the
 * state between asking and showing can be checked. A reply is split into pages of twenty that
 * share one pool of rows, and the first page's ids go to the server as an online question. Players
 * come from BoardOf, best first with ids from 100, so rank r has id 99 + r. Boards are cached, so
 * a test that expects the same board to be asked for twice must move the fake clock in between.
 */
#include <gtest/gtest.h>

#include <memory>

#include "lobby/lobby_links.h"
#include "lobby/ranking_dialog.h"
#include "platform/http/http.h"
#include "tests/kit/held_transport.h"
#include "tests/lobby/lobby_screen_fixture.h"

namespace {

constexpr const char* kRows = "Canvas/RankingDialog/Window/Bg/Card/List/Content/";

class RankingTest : public LobbyScreenTest {
protected:
    RankingTest() {
        SignIn(7);
        dialog = RankingDialog::Create(engine().Canvas());
    }
    // Opens the dialog and answers its first board with `n` players.
    void OpenWith(int n) {
        dialog->Show();
        // An ASSERT returns from the function it stands in, so this helper has to be void, and a
        // failure here ends OpenWith but not the test that called it. The expected query also
        // means the board must not be in the cache yet.
        ASSERT_EQ(Sent().back(), "Ranking?board=trending&type=0");
        ASSERT_TRUE(Answer(BoardOf(n)));
    }
    // Filters the pool down to the rows in use; a short page leaves the others hidden but alive.
    std::vector<RankingRow*> Shown() const {
        std::vector<RankingRow*> out;
        for (RankingRow* r : dialog->Rows.All())
            if (r->ActiveSelf()) out.push_back(r);
        return out;
    }
    RankingDialog* dialog = nullptr;
};

TEST_F(RankingTest, NothingIsMissing) {
    EXPECT_EQ(RankingDialog::Refs().Bind(*dialog, dialog), std::vector<std::string>{});
    EXPECT_EQ(RankingRow::Refs().Bind(*dialog->RankingRowTemplate, dialog->RankingRowTemplate),
              std::vector<std::string>{});
    // The template is the pool's first row and shows a player itself, so changes to it show up on
    // screen.
    EXPECT_EQ(dialog->Rows.All().front(), dialog->RankingRowTemplate);
}

TEST_F(RankingTest, FortyFivePlayersArePagesOfTwentyTwentyAndFiveWithMedalsOnTheFirstThreeOnly) {
    OpenWith(45);
    // 45 players at twenty a page are ranks 1 to 20, 21 to 40 and 41 to 45. Previous is off on the
    // first page and Next on the last.
    const struct {
        size_t rows;
        int firstRank;
        const char* status;
        bool previous, next;
    } pages[] = {{20, 1, "1/3", false, true}, {20, 21, "2/3", true, true}, {5, 41, "3/3", true, false}};
    std::vector<RankingRow*> made;
    for (size_t p = 0; p < 3; ++p) {
        // Opening already shows page one, so the tap is needed from the second page on.
        if (p > 0) {
            ASSERT_TRUE(Tap("Canvas/RankingDialog/Window/Pager/NextButton"));
        }
        const std::vector<RankingRow*> rows = Shown();
        ASSERT_EQ(rows.size(), pages[p].rows) << "page " << p + 1;
        // The count is that of the page on screen, 20, 20 and then 5, not the 45 of the whole
        // board.
        EXPECT_EQ(dialog->recordCount, static_cast<int32_t>(pages[p].rows));
        EXPECT_EQ(dialog->PageStatus->Text(), pages[p].status);
        EXPECT_EQ(dialog->PreviousButton->Interactable(), pages[p].previous);
        EXPECT_EQ(dialog->NextButton->Interactable(), pages[p].next);
        for (size_t i = 0; i < rows.size(); ++i) {
            const int rank = pages[p].firstRank + static_cast<int>(i);
            EXPECT_EQ(rows[i]->Name(), "RankingRow" + std::to_string(i));
            EXPECT_EQ(rows[i]->Rank->Text(), std::to_string(rank));
            EXPECT_EQ(rows[i]->UserId(), 99 + rank);
            // The medal takes the place of the number, so exactly one of the two is active in a
            // row.
            EXPECT_EQ(rows[i]->Medal->ActiveSelf(), rank <= 3) << "rank " << rank;
            EXPECT_EQ(rows[i]->Rank->ActiveSelf(), rank > 3) << "rank " << rank;
            if (rank <= 3) {
                // Medals counts from zero: rank 3 wears Medals[2].
                EXPECT_EQ(rows[i]->Medal->Sprite(), dialog->Medals[rank - 1]);
            }
            // Grouped as the menu groups its ratings: "2,000", "1,999", ...
            const int value = 2000 - (rank - 1);
            // The lowest rating is 2000 - 44 = 1956, so what follows "1," runs from 956 to 999 and
            // needs no leading zeros.
            EXPECT_EQ(rows[i]->Value->Text(), value == 2000 ? "2,000" : "1," + std::to_string(value - 1000));
        }
        // The pool is noted on page one and compared after page three, pointer by pointer.
        if (p == 0) made = dialog->Rows.All();
    }
    // The same twenty rows served every page: none was made again or destroyed.
    EXPECT_EQ(dialog->Rows.All(), made);
    EXPECT_EQ(made.size(), 20u);
    ASSERT_TRUE(Tap("Canvas/RankingDialog/Window/Pager/PreviousButton"));
    EXPECT_EQ(dialog->PageStatus->Text(), "2/3");
    // Paging asked nothing new.
    EXPECT_EQ(Sent(), std::vector<std::string>{"Ranking?board=trending&type=0"});
}

TEST_F(RankingTest, APageAppearsInTheFrameItsReplyArrives) {
    dialog->Show();
    // A frame without a reply shows that the template row does not appear as a blank player while
    // the board is awaited.
    engine().Frame(1.0 / 60);
    EXPECT_TRUE(Shown().empty());
    ASSERT_TRUE(Answer(BoardOf(3)));
    // No frame has run since the answer.
    EXPECT_EQ(Shown().size(), 3u);
    EXPECT_FALSE(dialog->EmptyText->ActiveSelf());
}

TEST_F(RankingTest, AnEmptyOrUnreadableBoardSaysSoAndStillAsksWithNoIds) {
    // The last case is valid JSON but an object, where the dialog needs a list.
    for (const char* reply : {"[]", "", "not json", "{\"id\":1}"}) {
        server.ClearSent();
        dialog->Show();
        ASSERT_TRUE(Answer(reply)) << reply;
        EXPECT_TRUE(Shown().empty()) << reply;
        EXPECT_TRUE(dialog->EmptyText->ActiveInHierarchy()) << reply;
        EXPECT_EQ(dialog->PageStatus->Text(), "1/1");
        EXPECT_FALSE(dialog->NextButton->Interactable());
        // One question with an empty id list is expected, which differs from no question at all;
        // clearing the server's record at the top of the loop keeps the cases apart.
        EXPECT_EQ(OnlineQuestions(), (std::vector<std::vector<int32_t>>{{}})) << reply;
        dialog->Hide();
        // Without this step the next Show would use the cached board and Answer would find no
        // query waiting.
        clock.AdvanceSeconds(31 * 60);  // past the board's lifetime in the cache
    }
}

TEST_F(RankingTest, BoardsAreCachedHalfAnHourPerBoardAndVariant) {
    OpenWith(4);
    dialog->Hide();
    dialog->Show();
    EXPECT_EQ(Sent().size(), 1u);  // from the cache
    EXPECT_EQ(Shown().size(), 4u);

    ASSERT_TRUE(Tap("Canvas/RankingDialog/Window/Panel/Tab1"));
    EXPECT_EQ(Sent().back(), "Ranking?board=pro&type=0");
    ASSERT_TRUE(Answer(BoardOf(2)));
    // The value column follows the board: the best player of BoardOf has 300 wins, 2,000 as a
    // standard rating and 1,500 in dark chess.
    EXPECT_EQ(Shown()[0]->Value->Text(), "300");  // wins on the pro board
    // The variant changes, the tab stays.
    ASSERT_TRUE(Tap("Canvas/RankingDialog/Window/Variant/Jieqi"));
    EXPECT_EQ(Sent().back(), "Ranking?board=pro&type=1");
    EXPECT_EQ(dialog->currentTab, 1);
    ASSERT_TRUE(Answer(BoardOf(2)));
    ASSERT_TRUE(Tap("Canvas/RankingDialog/Window/Panel/Tab2"));
    ASSERT_TRUE(Answer(BoardOf(2)));
    EXPECT_EQ(Shown()[0]->Value->Text(), "1,500");  // the dark-chess rating
    // Reopening keeps the variant and starts on the first board again.
    dialog->Hide();
    dialog->Show();
    // Trending was fetched for variant 0 at the start but not yet for variant 1, so this opening
    // has to ask.
    EXPECT_EQ(Sent().back(), "Ranking?board=trending&type=1");
    EXPECT_TRUE(dialog->Jieqi->IsOn());
    // After half an hour the board is asked for again.
    ASSERT_TRUE(Answer(BoardOf(2)));
    ASSERT_TRUE(Tap("Canvas/RankingDialog/Window/Variant/Xiangqi"));
    // Trending for variant 0 is still cached from OpenWith, so switching back leaves nothing
    // waiting.
    EXPECT_EQ(Waiting(), 0u);
    clock.AdvanceSeconds(31 * 60);
    // This board was answered a few steps earlier, but 31 minutes have passed on the clock, so the
    // same query goes out again.
    ASSERT_TRUE(Tap("Canvas/RankingDialog/Window/Variant/Jieqi"));
    EXPECT_EQ(Sent().back(), "Ranking?board=trending&type=1");
    EXPECT_EQ(Waiting(), 1u);
}

TEST_F(RankingTest, MarksFollowTheOnlineAnswersForTheVisibleRowsOnly) {
    OpenWith(23);
    ASSERT_EQ(OnlineQuestions().size(), 1u);
    EXPECT_EQ(OnlineQuestions()[0].size(), 20u);
    // With ids from 100, 101 is row 1 and 119 is row 19. 121 has rank 22 and is not on this page,
    // yet its answer must be kept for page two.
    LobbyData::OnCheckOnline(Online({101, 119, 121}));
    const std::vector<RankingRow*> rows = Shown();
    EXPECT_EQ(rows[1]->Status->GetColor(), dialog->OnlineColor);
    EXPECT_EQ(rows[19]->Status->GetColor(), dialog->OnlineColor);
    EXPECT_EQ(rows[0]->Status->GetColor(), dialog->OfflineColor);

    // Page 2 shows 3 rows; the rest keep what they showed when hidden.
    ASSERT_TRUE(Tap("Canvas/RankingDialog/Window/Pager/NextButton"));
    // Row 19 last showed player 119 as online. The next answer puts 119 offline, and the hidden
    // row must keep its old colour.
    const Color hidden = dialog->Rows[19]->Status->GetColor();
    LobbyData::OnCheckOnline(Online({}, {101, 119}));
    EXPECT_EQ(dialog->Rows[19]->Status->GetColor(), hidden);
    EXPECT_EQ(dialog->Rows[1]->Status->GetColor(), dialog->OnlineColor);  // 121, second on page 2
    // Row 0 now stands for player 120, whom no answer has reported online.
    EXPECT_EQ(dialog->Rows[0]->Status->GetColor(), dialog->OfflineColor);

    // Closed, it no longer listens.
    dialog->Hide();
    EXPECT_FALSE(LobbyData::HasListener(dialog));
}

// Row 2 is a copy and row 0 the template it was made from; each must pass on the id of its own
// player, 102 and 100.
TEST_F(RankingTest, ACopiedRowOpensItsOwnPlayersProfile) {
    std::vector<std::pair<int32_t, bool>> opened;
    LobbyLinks::OpenProfile = [&](int32_t id, bool readOnly) { opened.emplace_back(id, readOnly); };
    OpenWith(3);
    RunSeconds(0.5);
    ASSERT_TRUE(Tap(std::string(kRows) + "RankingRow2"));
    ASSERT_TRUE(Tap(std::string(kRows) + "RankingRow0"));
    EXPECT_EQ(opened, (std::vector<std::pair<int32_t, bool>>{{102, false}, {100, false}}));
}

using kit::HeldTransport;

TEST_F(RankingTest, FlagsFillInAsTheyLoadWithoutMovingRowsAndAReusedRowShowsOnlyItsOwn) {
    // Declared before `http`, whose transport keeps a pointer to it, so that the list outlives the
    // transport.
    std::vector<HeldTransport::Request> held;
    Kesto::Http http(std::make_unique<HeldTransport>(&held));
    OpenWith(21);
    // One request goes out for each visible row, though all the players share a locale. Page two
    // shows player 21 alone and adds one more, at index 20.
    ASSERT_EQ(held.size(), 20u);
    RankingRow* row = dialog->Rows[0];
    const Rect before = row->LayoutRect();
    EXPECT_FALSE(row->Flag->ActiveSelf());
    // Page 2 reuses row 0 for another player before page 1's flag arrives.
    ASSERT_TRUE(Tap("Canvas/RankingDialog/Window/Pager/NextButton"));
    ASSERT_EQ(held.size(), 21u);
    Picture p;
    p.width = p.height = 2;
    // 2 x 2 pixels of four bytes each make 16 bytes.
    p.rgba.assign(16, 200);
    auto png = [&] {
        Kesto::HttpResponse r;
        r.Ok = true;
        r.Body = Kesto::EncodeJpeg(p);
        return r;
    };
    held[0].done(png());  // page 1's flag for row 0: too late
    // Time passes and Update runs before the check, so the late flag has had its chance to be put
    // on the wrong player.
    RunSeconds(0.05);
    http.Update();
    EXPECT_FALSE(row->Flag->ActiveSelf());
    held[20].done(png());
    RunSeconds(0.05);
    http.Update();
    EXPECT_TRUE(row->Flag->ActiveSelf());
    EXPECT_NE(row->Flag->GetPicture(), nullptr);
    // The flag's arrival must not shift the row: its top and height are those measured before any
    // picture was there.
    EXPECT_EQ(row->LayoutRect().y, before.y);
    EXPECT_EQ(row->LayoutRect().height, before.height);
    // A dialog gone before its flags arrive is left alone.
    DestroyScene();
    // No expectation follows; a reply that reached a destroyed row would show as a crash or a
    // memory checker's report.
    held[1].done(png());
    http.Update();
}

}  // namespace
