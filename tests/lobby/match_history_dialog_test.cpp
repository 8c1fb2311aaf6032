/*
 * Drives the match history dialog from the query it sends to the rows it shows. The base fixture
 * holds each query, so a test calls Show, checks what was asked, passes a reply to Answer and then
 * reads the title, page line and rows. The signed-in user has id 7 and the made-up opponent id 20,
 * which decides how a winner's id reads. The last test goes on from a row to the review hook and
 * back to the dialog.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "i18n/language_manager.h"
#include "lobby/lobby_links.h"
#include "lobby/match_history_dialog.h"
#include "tests/lobby/lobby_screen_fixture.h"

namespace {

constexpr const char* kRows = "Canvas/MatchHistoryDialog/Window/Bg/Card/List/Content/";

// Row i has id 500 + i and i views, so a row can be traced back to its place in the reply; the
// game type alternates between 0 and 1.
std::string Matches(int n) {
    nlohmann::json a = nlohmann::json::array();
    for (int i = 0; i < n; ++i)
        a.push_back({{"id", 500 + i},
                     {"gameType", i % 2},
                     {"oppId", 20},
                     {"oppUsername", "opp" + std::to_string(i)},
                     {"oppLocale", "vn"},
                     {"userWinId", 7},
                     {"createdDate", "2021-03-04 09:05"},
                     {"view", i}});
    return a.dump();
}

class MatchHistoryTest : public LobbyScreenTest {
protected:
    MatchHistoryTest() {
        SignIn(7);
        dialog = MatchHistoryDialog::Create(engine().Canvas());
    }
    // The pool also returns rows left hidden by a shorter page, so the active ones are picked out.
    std::vector<MatchHistoryRow*> Shown() const {
        std::vector<MatchHistoryRow*> out;
        for (MatchHistoryRow* r : dialog->_rows.All())
            if (r->ActiveSelf()) out.push_back(r);
        return out;
    }
    MatchHistoryDialog* dialog = nullptr;
};

TEST_F(MatchHistoryTest, NothingIsMissing) {
    EXPECT_EQ(MatchHistoryDialog::Refs().Bind(*dialog, dialog), std::vector<std::string>{});
    EXPECT_EQ(MatchHistoryRow::Refs().Bind(*dialog->MatchHistoryRowTemplate, dialog->MatchHistoryRowTemplate),
              std::vector<std::string>{});
}

TEST_F(MatchHistoryTest, OpensOnlyWithTheReplyAndShowsThirtyAPage) {
    LanguageManager language;  // fills the title's pattern
    dialog->Show(20, "Rival");
    EXPECT_EQ(Sent(), std::vector<std::string>{"GetMatchHistory?userId=20"});
    EXPECT_FALSE(dialog->ActiveSelf());
    // At thirty a page, 31 matches make two pages. The second holds index 30 alone, hence id 530
    // and 30 views below.
    ASSERT_TRUE(Answer(Matches(31)));
    EXPECT_TRUE(dialog->ActiveInHierarchy());
    EXPECT_EQ(dialog->Title->Text(), "Match history of <color=yellow>Rival</color>");
    EXPECT_EQ(Shown().size(), 30u);
    EXPECT_EQ(dialog->PageStatus->Text(), "1/2");
    ASSERT_TRUE(Tap("Canvas/MatchHistoryDialog/Window/Pager/NextButton"));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0]->matchId, 530);
    EXPECT_EQ(Shown()[0]->View->Text(), "30");
    EXPECT_EQ(Shown()[0]->Date->Text(), "Mar 4, 2021");
    // The second page reused a row of the first; a 31st was not made.
    EXPECT_EQ(dialog->_rows.Made(), 30u);

    // Within its lifetime the same history opens from the cache.
    dialog->Hide();
    dialog->Show(20, "Rival");
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_TRUE(dialog->ActiveSelf());
    EXPECT_EQ(dialog->PageStatus->Text(), "1/2");
}

// The winner's id is compared with the opponent's: 20 is a loss, 0 a draw, and any other id in the
// table a win, even 99, who is neither player. The opponent's id comes as the text "20" here and
// must still equal the number 20.
TEST_F(MatchHistoryTest, TheResultComparesTheWinnerWithTheOpponent) {
    const struct {
        int winner;
        const char* text;
        // A pointer to member, because the colours are fields of the dialog and are read from the
        // instance under test.
        Color MatchHistoryDialog::*color;
    } cases[] = {{20, "Lose", &MatchHistoryDialog::LoseColor},
                 {0, "Draw", &MatchHistoryDialog::DrawColor},
                 {7, "Win", &MatchHistoryDialog::WinColor},
                 {99, "Win", &MatchHistoryDialog::WinColor}};
    nlohmann::json a = nlohmann::json::array();
    for (const auto& c : cases)
        a.push_back({{"id", 1}, {"gameType", 1}, {"oppId", "20"}, {"userWinId", c.winner}, {"createdDate", "soon"}});
    dialog->Show(7, "Me");
    ASSERT_TRUE(Answer(a.dump()));
    const auto rows = Shown();
    ASSERT_EQ(rows.size(), 4u);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->Result->Text(), cases[i].text) << i;
        EXPECT_EQ(Opaque(rows[i]->Result->GetColor()), Opaque(dialog->*cases[i].color)) << i;
        EXPECT_EQ(rows[i]->Date->Text(), "soon");  // unreadable dates as received
        EXPECT_EQ(Opaque(rows[i]->GameType->GetColor()), Opaque(dialog->GameType[1].color));
    }
}

TEST_F(MatchHistoryTest, AnEmptyOrUnreadableReplyOpensOnTheEmptyLine) {
    for (const char* reply : {"[]", "", "nope"}) {
        // The id varies with the reply's first character so that a case is not served from an
        // earlier one's cache, which would leave Answer with nothing waiting. In ASCII '[' is 91
        // and 'n' is 110, giving users 121 and 140.
        dialog->Show(30 + reply[0], "Nobody");
        ASSERT_TRUE(Answer(reply)) << reply;
        EXPECT_TRUE(dialog->ActiveInHierarchy());
        EXPECT_TRUE(dialog->EmptyText->ActiveInHierarchy()) << reply;
        EXPECT_EQ(dialog->PageStatus->Text(), "1/1");
        EXPECT_TRUE(Shown().empty());
        dialog->Hide();
    }
}

TEST_F(MatchHistoryTest, AReviewOpensFromARowAndTheDialogComesBackOnItsPage) {
    std::vector<std::pair<std::string, Node*>> reviews;
    // Takes the place of the game screen: it keeps the match data and the node to return to, then
    // hides that node.
    LobbyLinks::OpenReview = [&](const std::string& data, Node* back) {
        reviews.emplace_back(data, back);
        back->SetActive(false);  // the game screen takes over
    };
    dialog->Show(20, "Rival");
    ASSERT_TRUE(Answer(Matches(31)));
    ASSERT_TRUE(Tap("Canvas/MatchHistoryDialog/Window/Pager/NextButton"));
    RunSeconds(0.5);
    // Row names count from the top of the page, so row 0 on page 2 is match 530.
    ASSERT_TRUE(Tap(std::string(kRows) + "MatchHistoryRow0/ViewButton"));
    EXPECT_EQ(Sent().back(), "GetMatchData?matchId=530");
    ASSERT_TRUE(Answer("{\"id\":530}"));
    ASSERT_EQ(reviews.size(), 1u);
    EXPECT_EQ(reviews[0], (std::pair<std::string, Node*>{"{\"id\":530}", dialog}));
    // Back from the review.
    dialog->Show();
    // Show without arguments keeps the user, page and rows. The two queries counted are the
    // history and the match data, so coming back asked nothing.
    EXPECT_EQ(dialog->PageStatus->Text(), "2/2");
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Sent().size(), 2u);
}

}  // namespace
