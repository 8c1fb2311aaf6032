// The profile: references, the fields it shows, who sees which buttons, the forms' checks and
// their replies, following, and the cached own profile kept current.
#include <gtest/gtest.h>

#include "protocol/c.h"
#include "tests/account/profile_fixture.h"

namespace {

using PlayerInfo = ProfileTest;

// Bind resolves the dialog's references against its own node tree and returns a list of strings.
// Comparing with an empty list, rather than testing a flag, makes a failure print the entries that
// were returned.
TEST_F(PlayerInfo, EveryReferenceIsBound) {
    EXPECT_EQ(PlayerInfoDialog::Refs().Bind(*profile, profile), std::vector<std::string>{});
}

// Both entry points have to turn a guest away, the own profile and another player's alike. The
// query log has to stay empty, so the refusal comes before anything is asked of the server.
TEST_F(PlayerInfo, AGuestIsSentToRegisterWithoutAQuery) {
    SettingData::SavedSignInMethod = SignInMethod::Guest;
    // A real node on the same canvas takes the register dialog's place, because the check below
    // compares sibling indices, and those only mean something between children of one parent.
    links.registerDialog = engine().Canvas()->AddChild<Node>("LinkAccountDialog");
    links.registerDialog->StretchToParent();
    profile->ShowMyInfo();
    profile->ShowPlayerInfo(7, true);
    EXPECT_TRUE(queries.empty());
    EXPECT_EQ(MsgText(), "You have to create your account!");
    // The message is read over the register tab, not hidden behind it.
    EXPECT_GT(MsgDialog::instance->SiblingIndex(), links.registerDialog->SiblingIndex());
    // One entry for each of the two calls above: neither is swallowed because the register dialog
    // was already opened by the other.
    EXPECT_EQ(links.calls, (std::vector<std::string>{"register", "register"}));
    EXPECT_FALSE(profile->ActiveSelf());
}

TEST_F(PlayerInfo, OwnProfileShowsEveryFieldAndTheOwnButtons) {
    // Replies are looked up by the exact query text, so the id in the key must match the one the
    // dialog asks for. The answer arrives within the call, which is why the fields can be read
    // straight after ShowMyInfo.
    replies["PlayerInfo?id=7"] = Own();
    profile->ShowMyInfo();
    ASSERT_TRUE(profile->ActiveSelf());
    EXPECT_EQ(profile->PlayerName->Text(), "Player7");
    EXPECT_EQ(UserData::Me->Name, "Player7");  // the menu's name follows the profile
    EXPECT_EQ(profile->Heart->Text(), "1,200");
    EXPECT_EQ(profile->Elo->Text(), "1,500");
    EXPECT_EQ(profile->EloDark->Text(), "1,400");
    EXPECT_EQ(profile->Win->Text(), "Win: <color=#FDD7A6>3</color>");
    EXPECT_EQ(profile->Lose->Text(), "Lose: <color=#FDD7A6>2</color>");
    EXPECT_EQ(profile->Draw->Text(), "Draw: <color=#FDD7A6>1</color>");
    // The total is not a field of its own on the server's side of this check: 3 won, 2 lost and 1
    // drawn have to add up to 6.
    EXPECT_EQ(profile->Match->Text(), "6");
    EXPECT_EQ(profile->Follower->Text(), "4");
    EXPECT_EQ(profile->Following->Text(), "5");
    EXPECT_EQ(profile->SubTitle->Text(), "Newbie");
    EXPECT_EQ(profile->Email->Text(), "a@b.cd");
    EXPECT_EQ(profile->Birthday->Text(), "01-02-2000");
    EXPECT_EQ(profile->Gender->Text(), "Male");
    EXPECT_TRUE(profile->GenderMale->IsOn());
    // The own picture is the signed-in player's, not the reply's.
    EXPECT_EQ(profile->Avatar->Sprite(), "avatars/2");
    EXPECT_TRUE(profile->Cover->ActiveSelf());
    // The own profile uses the tall background, since it also shows the private details. Another
    // player's profile uses SimpleHeight, checked in the button table further down.
    EXPECT_FLOAT_EQ(profile->bg->SizeDelta().y, profile->FullHeight);
    for (Button* b : {profile->SignOutButton, profile->ChangePassButton, profile->UpdateInfoButton, profile->HistoryButton})
        EXPECT_TRUE(b->ActiveSelf()) << b->Name();
    // These belong to viewing someone else or to an open form, so none may be left showing when
    // the own profile opens. Submit and Cancel appear only with a form.
    for (Button* b : {profile->OKButton, profile->FollowButton, profile->ViewMatchButton, profile->SubmitButton, profile->CancelButton})
        EXPECT_FALSE(b->ActiveSelf()) << b->Name();
    EXPECT_TRUE(profile->ChangePassButton->Interactable());
    EXPECT_TRUE(profile->HistoryButton->Interactable());
    EXPECT_EQ(links.calls, std::vector<std::string>{"menu"});
}

// The rank line is built from two independent queries, type 0 for the left half and type 1 for the
// right. Each reply may fill only its own half, whichever comes first.
TEST_F(PlayerInfo, RanksComeFromBothMasterBoardsInAnyOrder) {
    replies["PlayerInfo?id=7"] = Own();
    profile->ShowMyInfo();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].first, "Ranking?board=master&type=0");
    EXPECT_EQ(pending[1].first, "Ranking?board=master&type=1");
    // The rank is the 1-based place in the returned list: id 7 is the second entry, so it reads 2.
    // The left half is still blank because its reply has not come.
    pending[1].second(R"([{"id":3},{"id":7}])");
    EXPECT_EQ(profile->Rank->Text(), " | Dark Chess: 2");
    // A board that answers without the player gives "?", which differs from the blank of a board
    // that has not answered yet.
    pending[0].second(R"([{"id":3},{"id":4}])");
    EXPECT_EQ(profile->Rank->Text(), "Chinese Chess: ? | Dark Chess: 2");
}

// Rank replies can arrive after the dialog has moved on to another player. Such a reply must be
// ignored, or player 9 would be shown with the rank of player 8.
TEST_F(PlayerInfo, ALateRankOfAnEarlierProfileIsDropped) {
    replies["PlayerInfo?id=8"] = Profile(8);
    replies["PlayerInfo?id=9"] = Profile(9);
    profile->ShowPlayerInfo(8, false);
    auto stale = std::move(pending);
    // A moved-from vector is valid but its contents are unspecified, so it is cleared to make sure
    // that index 0 below is the first query for player 9.
    pending.clear();
    profile->ShowPlayerInfo(9, false);
    // This reply would give rank 1 if it were accepted, so an empty rank line proves that it was
    // dropped and not merely that the player was not found.
    stale[0].second(R"([{"id":8}])");
    EXPECT_EQ(profile->Rank->Text(), "");
    pending[0].second(R"([{"id":9}])");
    EXPECT_EQ(profile->Rank->Text(), "Chinese Chess: 1 | ");
}

TEST_F(PlayerInfo, DetailsNotSetShowEmptyAndZeroGamesDisableTheHistory) {
    // The details hold the word "null" as text, not a JSON null, and it has to count as not set.
    // The three zeros are the game counts, whose sum of 0 disables the history button.
    replies["PlayerInfo?id=7"] = Profile(7, R"(,"email":"null","birthday":"null","gender":0)", 0, 0, 0);
    SettingData::SavedSignInMethod = SignInMethod::Apple;
    profile->ShowMyInfo();
    EXPECT_EQ(profile->Email->Text(), "Empty");
    EXPECT_EQ(profile->Birthday->Text(), "Empty");
    EXPECT_EQ(profile->Gender->Text(), "Empty");
    // The read-only labels say "Empty" but the input fields stay blank. Otherwise the placeholder
    // word would be sitting in the form as if the player had typed it.
    EXPECT_EQ(profile->ChangeEmail->Text(), "");
    EXPECT_EQ(profile->ChangeBirthday->Text(), "");
    EXPECT_EQ(profile->Match->Text(), "0");
    EXPECT_FALSE(profile->HistoryButton->Interactable());
    // Only an account has a password to change.
    EXPECT_FALSE(profile->ChangePassButton->Interactable());
}

// Each row gives the player, the two inputs that decide the buttons, and the expected result.
// Follow is offered for anyone not yet followed. The match history needs a followed player and a
// profile that is not read-only. OK moves to its lone position when neither of them is beside it.
TEST_F(PlayerInfo, ButtonsForOtherPlayersAndReadOnlyProfiles) {
    struct Case {
        int id;
        bool readOnly, followed;
        bool follow, viewMatch, ok;
        float okX;
    };
    for (const Case& c : {Case{8, false, false, true, false, true, PlayerInfoDialog::OKBesideX},
                          Case{8, false, true, false, true, true, PlayerInfoDialog::OKBesideX},
                          Case{8, true, false, true, false, true, PlayerInfoDialog::OKBesideX},
                          Case{8, true, true, false, false, true, PlayerInfoDialog::OKAloneX},
                          Case{7, true, false, false, false, true, PlayerInfoDialog::OKAloneX}}) {
        replies["PlayerInfo?id=" + std::to_string(c.id)] = c.id == 7 ? Own() : Profile(c.id);
        // The followed list is replaced on each row, so a row does not inherit the state of the
        // one before it.
        links.followed = c.followed ? std::vector<int32_t>{c.id} : std::vector<int32_t>{};
        profile->ShowPlayerInfo(c.id, c.readOnly);
        const std::string where = std::to_string(c.id) + (c.readOnly ? " ro" : "") + (c.followed ? " followed" : "");
        EXPECT_EQ(profile->FollowButton->ActiveSelf(), c.follow) << where;
        EXPECT_EQ(profile->ViewMatchButton->ActiveSelf(), c.viewMatch) << where;
        EXPECT_EQ(profile->OKButton->ActiveSelf(), c.ok) << where;
        EXPECT_FLOAT_EQ(profile->OKButton->AnchoredPosition().x, c.okX) << where;
        for (Button* b : {profile->SignOutButton, profile->ChangePassButton, profile->UpdateInfoButton, profile->HistoryButton})
            EXPECT_FALSE(b->ActiveSelf()) << where << " " << b->Name();
        // Row 7 is the own profile opened read-only: its buttons are checked above, but the
        // reduced layout and the reply's picture are expected only for other players.
        if (c.id != 7) {
            EXPECT_FALSE(profile->InfoField->ActiveSelf()) << where;
            EXPECT_FLOAT_EQ(profile->bg->SizeDelta().y, profile->SimpleHeight) << where;
            EXPECT_EQ(profile->Avatar->Sprite(), "avatars/5") << where;  // the reply's picture
        }
    }
}

// With no player in the reply the dialog must stay closed, since opening it would show blank
// fields or those of the player seen before.
TEST_F(PlayerInfo, AMissingPlayerSaysSoUntranslated) {
    replies["PlayerInfo?id=99"] = "";
    profile->ShowPlayerInfo(99, false);
    EXPECT_EQ(MsgText(), "User does not exist!");
    EXPECT_FALSE(profile->ActiveSelf());
}

// The name can be edited only when the reply says hasChangedName is 0. The third row leaves the
// field out, and a missing value must count as used up, not as 0.
TEST_F(PlayerInfo, TheNameIsOfferedOnlyWhileItsOneChangeIsUnused) {
    for (auto [details, offered] : {std::pair{std::string(R"(,"email":"a@b.cd","hasChangedName":0)"), true},
                                    std::pair{std::string(R"(,"email":"a@b.cd","hasChangedName":1)"), false},
                                    std::pair{std::string(R"(,"email":"a@b.cd")"), false}}) {
        replies["PlayerInfo?id=7"] = Own(details);
        // Without this the second and third rows would be served the first row's details from the
        // cache and would see the name still on offer.
        API::RemoveMyInfoCache();  // the own profile is kept without expiry
        profile->ShowMyInfo();
        profile->OnChangeInfoButton();
        EXPECT_EQ(profile->ChangeUserName->ActiveSelf(), offered) << details;
        // The name label and the name input share one place, so exactly one of them is showing.
        // Cancel has to restore the label even when the input was offered.
        EXPECT_EQ(profile->PlayerName->ActiveSelf(), !offered) << details;
        EXPECT_TRUE(profile->ChangeInfoField->ActiveSelf());
        EXPECT_FALSE(profile->InfoField->ActiveSelf());
        profile->OnCancelButton();
        EXPECT_TRUE(profile->InfoField->ActiveSelf());
        EXPECT_TRUE(profile->PlayerName->ActiveSelf());
        EXPECT_FALSE(profile->ChangeUserName->ActiveSelf());
    }
}

// Each row has one wrong entry and leaves the others valid, so the message can only come from that
// one. A refused form must send nothing, keep what was typed and put the focus on the field to
// correct.
TEST_F(PlayerInfo, TheInfoFormRefusesInOrderAndFocusesTheField) {
    replies["PlayerInfo?id=7"] = Own();
    profile->ShowMyInfo();
    ASSERT_TRUE(Until("Canvas/PlayerInfoDialog/bg", 1));
    struct Case {
        const char *name, *email, *birthday;
        int gender;  // 0 none, 1 male, 2 female
        const char* message;
        // A pointer to member lets a row name the field that should get the focus without needing
        // the dialog itself. It is null for the gender row, which has no text field to focus.
        InputField* PlayerInfoDialog::*focus;
    };
    const Case cases[] = {
        {"abc", "ann@mail.cd", "01-02-2000", 1, "Username must has 4 to 30 characters", &PlayerInfoDialog::ChangeUserName},
        {"   abcd   ", "", "01-02-2000", 1, "Email is not correct!", &PlayerInfoDialog::ChangeEmail},
        {"abcd", "ann@mail", "01-02-2000", 1, "Email is not correct!", &PlayerInfoDialog::ChangeEmail},
        {"abcd", "ann@mail.toolong", "01-02-2000", 1, "Email is not correct!", &PlayerInfoDialog::ChangeEmail},
        {"abcd", "ann@mail.cd", "1-2-2000", 1, "Birthday is not correct!", &PlayerInfoDialog::ChangeBirthday},
        {"abcd", "ann@mail.cd", "31-02-2000", 2, "Birthday is not correct!", &PlayerInfoDialog::ChangeBirthday},
        {"abcd", "ann@mail.cd", "01-02-2000", 0, "Please select your gender!", nullptr},
        {"abcdefghijabcdefghijabcdefghijx", "ann@mail.cd", "01-02-2000", 1, "Username must has 4 to 30 characters",
         &PlayerInfoDialog::ChangeUserName},
    };
    for (const Case& c : cases) {
        profile->OnChangeInfoButton();
        // Lifts the input's own length limit so that the last name, 31 characters long, reaches
        // the form's check whole. Cut to 30 by the field, it would be accepted.
        profile->ChangeUserName->SetCharacterLimit(0);
        profile->ChangeUserName->SetText(c.name);
        profile->ChangeEmail->SetText(c.email);
        profile->ChangeBirthday->SetText(c.birthday);
        // Both toggles are set on every row, because the own profile opens with male already on.
        // Leaving them alone would make the row without a gender pass the check.
        profile->GenderMale->SetIsOn(c.gender == 1, false);
        profile->GenderFemale->SetIsOn(c.gender == 2, false);
        // Forgets earlier packets so that the check below speaks only of this submit.
        server->ClearSent();
        profile->OnSubmitButton();
        EXPECT_EQ(MsgText(), c.message) << c.name << " " << c.email << " " << c.birthday;
        if (c.focus) {
            EXPECT_TRUE((profile->*c.focus)->IsFocused()) << c.message;
        }
        EXPECT_FALSE(server->LastSent(C::CategoryAuth, C::FlagAuthUpdateInfo)) << c.message;
        // The form stays as it was filled.
        EXPECT_EQ(profile->ChangeEmail->Text(), c.email);
        CloseMsg();
        profile->OnCancelButton();
    }
}

// Follows one update from the form to the server and back: the trimmed values go out, a refusal
// leaves things as they were, and a success fetches the profile again. The birthday is 29 February
// of a leap year, which a real calendar check must accept.
TEST_F(PlayerInfo, AnAcceptedInfoUpdateReloadsAndKeepsTheFreshProfile) {
    replies["PlayerInfo?id=7"] = Own();
    profile->ShowMyInfo();
    profile->OnChangeInfoButton();
    profile->ChangeUserName->SetText(" Renamed ");
    profile->ChangeEmail->SetText("new@mail.org");
    profile->ChangeBirthday->SetText("29-02-2004");
    profile->GenderFemale->SetIsOn(true);
    profile->OnSubmitButton();
    EXPECT_TRUE(LoadingPanel::IsShowing());
    auto sent = server->LastSent(C::CategoryAuth, C::FlagAuthUpdateInfo);
    ASSERT_TRUE(sent);
    auto r = sent->Reader();
    // The packet's order is name, birthday, email, gender, which is not the order in which the
    // form was filled above. The reader takes the values in sequence, so these lines must keep the
    // order in which they are written.
    EXPECT_EQ(r.GetString(), "Renamed");
    EXPECT_EQ(r.GetString(), "29-02-2004");
    EXPECT_EQ(r.GetString(), "new@mail.org");
    EXPECT_EQ(r.GetByte(), 2);

    // A refusal only hides the overlay.
    profile->OnUpdateInfoResponse(UpdateInfoResult::Refused);
    EXPECT_FALSE(LoadingPanel::IsShowing());
    EXPECT_EQ(MsgText(), "");

    // The server's new answer is put in place before the success reply is delivered, because the
    // reload runs inside that call. Changed afterwards, it would come too late and the old details
    // would be shown.
    const std::string fresh = Profile(7, R"(,"email":"new@mail.org","birthday":"29-02-2004","gender":2,"hasChangedName":1)");
    replies["PlayerInfo?id=7"] = fresh;
    const int before = Sent("PlayerInfo?id=7");
    profile->OnUpdateInfoResponse(UpdateInfoResult::Success);
    // Asked again although a copy is cached, and the answer replaces the copy.
    EXPECT_EQ(Sent("PlayerInfo?id=7"), before + 1);
    EXPECT_EQ(API::GetMyFullInfoFromCache(), fresh);
    EXPECT_EQ(profile->Email->Text(), "new@mail.org");
    EXPECT_EQ(profile->Gender->Text(), "Female");
    EXPECT_EQ(MsgText(), "Your information has been updated!");
}

// Covers the password form from refused input to the stored password. The lengths are checked
// before the confirmation, and the saved password may change only once the server has agreed.
TEST_F(PlayerInfo, ThePasswordFormChecksThenStoresTheNewPassword) {
    replies["PlayerInfo?id=7"] = Own();
    profile->ShowMyInfo();
    profile->OnChangePassButton();
    EXPECT_EQ(profile->CurrentMode(), 1);
    EXPECT_TRUE(profile->ChangePassField->ActiveSelf());
    struct Case {
        const char *oldPass, *newPass, *again, *message;
    };
    // The third row shows that the length is taken after trimming: " ab " has 4 characters, but
    // only 2 count. The fourth has both a 31 character password and a wrong confirmation, and the
    // length is what gets reported.
    for (const Case& c : {Case{"", "abcd", "abcd", "Old password must has 4 to 30 characters!"},
                          Case{"abc", "abcd", "abcd", "Old password must has 4 to 30 characters!"},
                          Case{"abcd", " ab ", "ab", "New password must has 4 to 30 characters!"},
                          Case{"abcd", "abcdefghijabcdefghijabcdefghij1", "x", "New password must has 4 to 30 characters!"},
                          Case{"abcd", "secret1", "secret2", "Confirm password does not match!"}}) {
        profile->OldPass->SetText(c.oldPass);
        profile->NewPass->SetCharacterLimit(0);
        profile->NewPass->SetText(c.newPass);
        profile->ReNewPass->SetText(c.again);
        profile->OnSubmitButton();
        EXPECT_EQ(MsgText(), c.message) << c.oldPass << "/" << c.newPass;
        EXPECT_FALSE(server->LastSent(C::CategoryAuth, C::FlagAuthChangePass));
        CloseMsg();
    }
    profile->OldPass->SetText("old-one");
    // Padded on purpose: it matches the unpadded confirmation and is sent as "new-one", so the
    // comparison and the packet both use the trimmed text.
    profile->NewPass->SetText("  new-one ");
    profile->ReNewPass->SetText("new-one");
    profile->OnSubmitButton();
    auto sent = server->LastSent(C::CategoryAuth, C::FlagAuthChangePass);
    ASSERT_TRUE(sent);
    auto r = sent->Reader();
    EXPECT_EQ(r.GetString(), "old-one");
    EXPECT_EQ(r.GetString(), "new-one");

    profile->OnChangePasswordResponse(ChangePasswordResult::WrongOldPassword);
    EXPECT_EQ(MsgText(), "Old password is not correct!");
    EXPECT_TRUE(profile->OldPass->IsFocused());
    // The old password must stay saved here, since the server still expects it at the next
    // sign-in.
    EXPECT_NE(SettingData::SavedPassword, "new-one");
    CloseMsg();

    // The reply carries only a result, so the password to save has to come from what the dialog
    // still holds. The refusal just before must therefore not have thrown the new password away.
    profile->OnChangePasswordResponse(ChangePasswordResult::Success);
    EXPECT_EQ(SettingData::SavedPassword, "new-one");
    EXPECT_TRUE(prefs.HasKey(SettingData::PrefKey));  // saved
    EXPECT_EQ(profile->OldPass->Text(), "");
    EXPECT_EQ(profile->NewPass->Text(), "");
    EXPECT_TRUE(profile->InfoField->ActiveSelf());
    EXPECT_FALSE(profile->ChangePassField->ActiveSelf());
    EXPECT_EQ(MsgText(), "New password has been set!");
    EXPECT_FALSE(LoadingPanel::IsShowing());
}

// The limit is checked before the query, so a player already at MaxFollowing causes no request.
// One below it, the request goes out and the server's reply decides the message.
TEST_F(PlayerInfo, FollowingIsRefusedAtTheLimitAndEveryReplyReloads) {
    replies["PlayerInfo?id=8"] = Profile(8);
    profile->ShowPlayerInfo(8, false);
    links.following = C::MaxFollowing;
    profile->OnAddFriendButton();
    EXPECT_EQ(Sent("AddFriend"), 0);
    EXPECT_EQ(MsgText(), "You have reached the maximum number of following!");
    CloseMsg();

    links.following = C::MaxFollowing - 1;
    struct Case {
        const char* reply;
        const char* message;
    };
    // "0" is the success and shows no message. It comes last so that the final link call and the
    // reloaded buttons, checked after the loop, are those of an accepted follow.
    for (const Case& c : {Case{"1", "Already followed!"}, Case{"3", "you have reached the maximum number of following!"},
                          Case{"", "Can not follow at this time!"}, Case{"0", ""}}) {
        replies["AddFriend?userId=8"] = c.reply;
        // The index is taken before the call because the reload adds queries of its own after
        // AddFriend, so the last entry of the log would not be the one to check.
        const size_t before = queries.size();
        profile->OnAddFriendButton();
        ASSERT_GT(queries.size(), before);
        EXPECT_EQ(queries[before], "AddFriend?userId=8");
        EXPECT_EQ(MsgText(), c.message) << c.reply;
        CloseMsg();
    }
    EXPECT_EQ(links.calls.back(), "followed 8 Player8 vn -5");
    // Followed now: the reloaded profile offers the history instead.
    EXPECT_FALSE(profile->FollowButton->ActiveSelf());
    EXPECT_TRUE(profile->ViewMatchButton->ActiveSelf());
    ASSERT_TRUE(Until("Canvas/PlayerInfoDialog/bg/Buttons/ViewMatch", 1));
    // Tapped by its path and not through a handler, so that the button's wiring is tested too.
    ASSERT_TRUE(Tap("Canvas/PlayerInfoDialog/bg/Buttons/ViewMatch"));
    EXPECT_EQ(links.calls.back(), "history 8 Player8");
}

TEST_F(PlayerInfo, HeartsAndRatingsKeepTheCachedOwnProfileCurrent) {
    // Nothing cached: nothing happens.
    PlayerInfoDialog::OnUpdateHeart(9);
    // An update must not create a cache entry: a profile holding nothing but a heart count would
    // later be served as the complete own profile.
    EXPECT_FALSE(API::GetMyFullInfoFromCache());
    API::UpdateMyFullInfo(Own());
    PlayerInfoDialog::OnUpdateHeart(9);
    // The flag chooses the rating: true edits eloDark and false edits elo. The two values differ,
    // so a mix-up would show below.
    PlayerInfoDialog::OnUpdateElo(true, 1611);
    PlayerInfoDialog::OnUpdateElo(false, 1502);
    auto cached = JsonUtils::Parse(API::GetMyFullInfoFromCache().value_or(""));
    EXPECT_EQ(JsonUtils::GetInt(cached, "heart"), 9);
    EXPECT_EQ(JsonUtils::GetInt(cached, "eloDark"), 1611);
    EXPECT_EQ(JsonUtils::GetInt(cached, "elo"), 1502);
    // A field that no update touched is still there, so the cached text is edited and not rebuilt
    // from the new numbers.
    EXPECT_EQ(JsonUtils::GetString(cached, "email"), "a@b.cd");
    // The next own profile is the edited copy, without a query.
    profile->ShowMyInfo();
    EXPECT_EQ(Sent("PlayerInfo"), 0);
    EXPECT_EQ(profile->Heart->Text(), "9");
}

// Signing out from the own profile asks as the account dialog does and waits under the overlay
// for the server's reply, which closes the profile with the other dialogs.
TEST_F(PlayerInfo, SignOutAsksUnderMessageAndWaitsUnderTheOverlay) {
    replies["PlayerInfo?id=7"] = Own();
    profile->ShowMyInfo();
    RunSeconds(0.2);
    // "No" has to come first. After "yes" the overlay is up and a sign-out packet is on record, so
    // the checks for a refused question could no longer hold.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        ASSERT_TRUE(Tap("Canvas/PlayerInfoDialog/bg/Buttons/SignOut"));
        EXPECT_EQ(MsgDialog::instance->title->Text(), "Message");
        EXPECT_EQ(MsgDialog::instance->content->Text(), "Do you want to sign out?");
        RunSeconds(0.2);
        ASSERT_TRUE(Tap(yes ? "Canvas/MsgDialog/Panel/Yes" : "Canvas/MsgDialog/Panel/No"));
        EXPECT_EQ(LoadingPanel::IsShowing(), yes);
        EXPECT_EQ(server->LastSent(C::CategoryAuth, C::FlagAuthSignOut).has_value(), yes);
        // Holds for both answers: even after "yes" the profile stays open, because it is the
        // server's reply that closes it and none is given here.
        EXPECT_TRUE(profile->ActiveSelf());
    }
}

}  // namespace
