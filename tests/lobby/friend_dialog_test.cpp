/*
 * Drives the friends dialog through taps on node paths and checks its rows, texts and queries. Its
 * constructor signs a player in and creates the dialog hidden from the flow until a test calls
 * Show, so a test fills the list or sets versions first. Show brings the list up to the server's
 * version, draws a page and then asks which of the drawn players are online. Unfollowing and
 * searching each send a query, and the screen changes once Answer supplies the reply.
 */
#include <gtest/gtest.h>

#include "lobby/friend_data.h"
#include "lobby/friend_dialog.h"
#include "lobby/lobby_links.h"
#include "tests/lobby/lobby_screen_fixture.h"

namespace {

// Ends in a slash, so tests append the rest of a path directly.
constexpr const char* kDialog = "Canvas/FriendDialog/Window/";

class FriendDialogTest : public LobbyScreenTest {
protected:
    FriendDialogTest() {
        SignIn(7);
        dialog = FriendDialog::Create(engine().Canvas());
    }
    // Player i gets id 100 + i and the name "player" followed by i, so id 120 is the twenty-first.
    // The list is saved as well, so that a reload from the cache would give the same players.
    void Follow(int n) {
        for (int i = 0; i < n; ++i) FriendData::AddFriend(100 + i, "player" + std::to_string(i), "vn", "0");
        FriendData::SaveToCache();
    }
    // Rows are kept and switched off when a page needs fewer, so only the active ones count as
    // shown.
    std::vector<FriendRow*> Shown() const {
        std::vector<FriendRow*> out;
        for (FriendRow* r : dialog->_rows.All())
            if (r->ActiveSelf()) out.push_back(r);
        return out;
    }
    // Looks at the whole parent chain, unlike Shown: a result row whose own flag is still on is
    // not visible while the field around it is hidden.
    std::vector<FindFriendRow*> Found() const {
        std::vector<FindFriendRow*> out;
        for (FindFriendRow* r : dialog->FindField->_rows.All())
            if (r->ActiveInHierarchy()) out.push_back(r);
        return out;
    }
    // A fatal assertion in a helper leaves only the helper, so the calling test carries on after a
    // failed tap.
    void Search(const std::string& text) {
        dialog->FindField->InputField->SetText(text);
        ASSERT_TRUE(Tap(std::string(kDialog) + "Bg/Card/FindField/FindButton"));
    }
    FriendDialog* dialog = nullptr;
};

TEST_F(FriendDialogTest, NothingIsMissing) {
    // Bind returns the names it could not resolve, so comparing with an empty list makes a failure
    // print what is missing.
    EXPECT_EQ(FriendDialog::Refs().Bind(*dialog, dialog), std::vector<std::string>{});
    EXPECT_EQ(FriendRow::Refs().Bind(*dialog->FriendRowTemplate, dialog->FriendRowTemplate), std::vector<std::string>{});
    FriendFindFriendDialog* search = dialog->FindField;
    EXPECT_EQ(FriendFindFriendDialog::Refs().Bind(*search, search), std::vector<std::string>{});
    EXPECT_EQ(FindFriendRow::Refs().Bind(*search->FindFriendRowTemplate, search->FindFriendRowTemplate),
              std::vector<std::string>{});
}

TEST_F(FriendDialogTest, TwentyOnePlayersArePagesOfTwentyAndOneAskingStatusForEach) {
    Follow(21);
    dialog->Show();
    EXPECT_TRUE(Sent().empty());  // the local list is up to date
    EXPECT_EQ(Shown().size(), 20u);
    EXPECT_EQ(dialog->PageStatus->Text(), "1/2");
    EXPECT_FALSE(dialog->EmptyText->ActiveSelf());
    ASSERT_TRUE(Tap(std::string(kDialog) + "Pager/NextButton"));
    ASSERT_EQ(Shown().size(), 1u);
    // The second page starts at index 20 of the list, yet it is drawn in the first row object,
    // which is why the node is still called FriendRow0.
    EXPECT_EQ(Shown()[0]->UserName->Text(), "player20");
    EXPECT_EQ(Shown()[0]->Name(), "FriendRow0");
    const auto asked = OnlineQuestions();
    ASSERT_EQ(asked.size(), 2u);
    // Status is asked page by page for the players drawn, 20 and then 1, and not for the whole
    // list at once.
    EXPECT_EQ(asked[0].size(), 20u);
    EXPECT_EQ(asked[1], std::vector<int32_t>{120});
    EXPECT_EQ(LobbyData::currentKey, "0OnlineStatus_page_2");
    // Rows are drawn before their status is known; the answer recolours the row that is already on
    // screen.
    LobbyData::OnCheckOnline(Online({120}));
    EXPECT_EQ(Shown()[0]->Status->GetColor(), dialog->OnlineColor);
}

TEST_F(FriendDialogTest, NobodyFollowedSaysSoAndAsksNoStatus) {
    dialog->Show();
    EXPECT_TRUE(dialog->EmptyText->ActiveInHierarchy());
    EXPECT_EQ(dialog->PageStatus->Text(), "1/1");
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(OnlineQuestions().empty());
}

TEST_F(FriendDialogTest, TheListIsBroughtUpToTheServersVersionBeforeItIsDrawn) {
    // The server's version 3 is ahead of the local 0, so Show has to fetch before it draws.
    UserData::Me->FriendVersion = 3;
    dialog->Show();
    EXPECT_EQ(Sent(), std::vector<std::string>{"GetFriends?currentVersion=0"});
    // Drawing now would tell the player that nobody is followed while the reply is still on its
    // way.
    EXPECT_FALSE(dialog->EmptyText->ActiveSelf());  // not drawn yet
    ASSERT_TRUE(Answer(R"([{"isConfirm":1,"userId":42,"userName":"Answer","locale":"us","avatar":"0"}])"));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0]->userId, 42);
    EXPECT_EQ(FriendData::GetFriendVersion(), 3);
}

TEST_F(FriendDialogTest, UnfollowingTheOnlyPlayerOnPageTwoRedrawsFromPageOne) {
    Follow(21);
    FriendData::SetFriendVersion(0);
    dialog->Show();
    ASSERT_TRUE(Tap(std::string(kDialog) + "Pager/NextButton"));
    // Player 120 is alone on page two and therefore sits in row 0. After the removal 20 players
    // remain, page two no longer exists, and the dialog has to go back to page one.
    ASSERT_TRUE(Tap(std::string(kDialog) + "Bg/Card/List/Content/FriendRow0/DeleteButton"));
    EXPECT_EQ(Sent().back(), "RemoveFriend?userId=120");
    // A reply of "0" means the server accepted the removal. Only then does the player leave the
    // local list and the version move from 0 to 1.
    ASSERT_TRUE(Answer("0"));
    EXPECT_FALSE(FriendData::GetFriendStatus(120));
    EXPECT_EQ(FriendData::GetFriendVersion(), 1);
    EXPECT_EQ(dialog->PageStatus->Text(), "1/1");
    EXPECT_EQ(Shown().size(), 20u);
}

TEST_F(FriendDialogTest, AFailedUnfollowLeavesListAndVersionAndSaysSo) {
    Follow(2);
    FriendData::SetFriendVersion(4);
    dialog->Show();
    ASSERT_TRUE(Tap(std::string(kDialog) + "Bg/Card/List/Content/FriendRow1/DeleteButton"));
    EXPECT_EQ(Sent().back(), "RemoveFriend?userId=101");
    // Any change made before this refusal would have to be undone, so list, version and rows must
    // be as they were before the tap.
    ASSERT_TRUE(Answer("1"));
    EXPECT_TRUE(MessageShown("Can not unfollow at this time!"));
    EXPECT_TRUE(FriendData::GetFriendStatus(101));
    EXPECT_EQ(FriendData::GetFriendVersion(), 4);
    EXPECT_EQ(Shown().size(), 2u);
}

TEST_F(FriendDialogTest, TheSignedInPlayersOwnRowHasNoUnfollowButtonAndRowsOpenProfiles) {
    std::vector<int32_t> opened;
    LobbyLinks::OpenProfile = [&](int32_t id, bool readOnly) {
        EXPECT_FALSE(readOnly);
        opened.push_back(id);
    };
    // Players keep the order in which they were added: the signed-in player 7 is in row 0, and
    // player 8 is in row 1.
    FriendData::AddFriend(7, "Me", "vn", "0");
    FriendData::AddFriend(8, "Other", "vn", "0");
    dialog->Show();
    RunSeconds(0.5);
    EXPECT_FALSE(Shown()[0]->DeleteButton->ActiveSelf());
    EXPECT_TRUE(Shown()[1]->DeleteButton->ActiveSelf());
    ASSERT_TRUE(Tap(std::string(kDialog) + "Bg/Card/List/Content/FriendRow1"));
    EXPECT_EQ(opened, std::vector<int32_t>{8});
}

TEST_F(FriendDialogTest, SearchNeedsFourCharactersAndKeepsEveryAnswerForTheRun) {
    std::vector<int32_t> opened;
    LobbyLinks::OpenProfile = [&](int32_t id, bool) { opened.push_back(id); };
    dialog->Show();
    ASSERT_TRUE(Tap(std::string(kDialog) + "Panel/Tab2"));
    EXPECT_TRUE(dialog->FindField->ActiveInHierarchy());
    EXPECT_FALSE(dialog->List->ActiveInHierarchy());
    EXPECT_FALSE(dialog->FindField->DisplayField->ActiveSelf());
    // Length is counted after trimming and in characters. Six spaces trim to nothing, " ab " trims
    // to two, and the last entry is three characters of three UTF-8 bytes each, which a byte count
    // of nine would let through.
    for (const char* tooShort : {"abc", "      ", " ab ", "\xE6\x9A\x97\xE6\x9A\x97\xE6\x9A\x97"}) {
        Search(tooShort);
        EXPECT_TRUE(MessageShown("Username must has 4 to 30 characters")) << tooShort;
        EXPECT_TRUE(dialog->FindField->InputField->IsFocused());
        // Closed in each round, so that the next check cannot be met by a message left from this
        // one.
        CloseMessage();
    }
    EXPECT_TRUE(Sent().empty());

    Search(" Drag ");
    // The spaces around the name are gone from the query.
    EXPECT_EQ(Sent(), std::vector<std::string>{"FindFriend?username=Drag"});
    ASSERT_TRUE(Answer(R"([{"id":3,"userName":"Dragon","locale":"cn","avatar":"0","isOnline":1},
                           {"id":4,"userName":"Dragster","locale":"us","avatar":"0","isOnline":0}])"));
    ASSERT_EQ(Found().size(), 2u);
    EXPECT_EQ(Found()[1]->Name(), "FindFriendRow1");
    EXPECT_EQ(Found()[0]->Status->GetColor(), dialog->OnlineColor);
    EXPECT_EQ(Found()[1]->Status->GetColor(), dialog->OfflineColor);
    EXPECT_FALSE(dialog->FindField->NoResult->ActiveSelf());
    RunSeconds(0.5);
    ASSERT_TRUE(Tap(std::string(kDialog) + "Bg/Card/FindField/DisplayField/List/Content/FindFriendRow1"));
    EXPECT_EQ(opened, std::vector<int32_t>{4});

    // The same name again: the first answer, online marks included, without a query.
    Search("Nobody");
    // A reply that is not a list counts as no match: the earlier rows disappear and the no-result
    // text shows.
    ASSERT_TRUE(Answer("not a list"));
    EXPECT_TRUE(Found().empty());
    EXPECT_TRUE(dialog->FindField->NoResult->ActiveInHierarchy());
    Search("Drag");
    // The two queries are those for "Drag" and "Nobody". The repeated name is served from the kept
    // answer, which was stored under the trimmed text, since the first search was typed with
    // spaces.
    EXPECT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Found().size(), 2u);
    EXPECT_EQ(Found()[0]->Status->GetColor(), dialog->OnlineColor);
}

}  // namespace
