// The avatar chooser: the current choice shown, templates picked, the provider option, OK.
#include <gtest/gtest.h>

#include "tests/account/profile_fixture.h"
#include "tests/kit/layout_check.h"
#include "ui/theme.h"

namespace {

using Avatars = ProfileTest;

// Reads each mark's own switch in template order, so position i answers for template i.
std::vector<bool> Marks(const AvatarDialog* d) {
    std::vector<bool> on;
    for (Image* m : d->Avatars) on.push_back(m->ActiveSelf());
    return on;
}

// The expected marks: one set at `index`, or none when it is negative. `index` must be below `n`.
std::vector<bool> Only(size_t n, int index) {
    std::vector<bool> on(n, false);
    if (index >= 0) on[static_cast<size_t>(index)] = true;
    return on;
}

TEST_F(Avatars, EveryReferenceIsBoundWithAMarkPerTemplate) {
    EXPECT_EQ(AvatarDialog::Refs().Bind(*avatars, avatars), std::vector<std::string>{});
    EXPECT_EQ(avatars->BindMarks(), std::vector<std::string>{});
    EXPECT_EQ(avatars->Avatars.size(), CommonUtils::Avatars.size());
    // The equality above would also hold for two empty lists, so a minimum is asked for as well.
    EXPECT_GE(avatars->Avatars.size(), 16u);
}

TEST_F(Avatars, OpensOnTheCurrentTemplateWithoutTheProviderOption) {
    avatars->Show();
    // The player starts with avatar -2, the stored form of template 2: templates are kept as
    // negated indices.
    EXPECT_EQ(Marks(avatars), Only(20, 2));
    EXPECT_TRUE(avatars->UseTemplate->IsOn());
    EXPECT_FALSE(avatars->UseFacebook->IsOn());
    EXPECT_FALSE(avatars->FBAvatar->Parent()->ActiveSelf());
    EXPECT_FALSE(avatars->FBButton->ActiveSelf());
    // Every tile shows its own template.
    EXPECT_EQ(avatars->Find<RawImage>("Panel/Grid/13/Pick/Picture")->Sprite(), "avatars/13");
}

TEST_F(Avatars, OkWithoutAChangeClosesWithoutAQuery) {
    avatars->Show();
    RunSeconds(0.1);
    ASSERT_TRUE(Tap("Canvas/AvatarDialog/Panel/OK"));
    EXPECT_FALSE(avatars->ActiveSelf());
    // The dialog closing is not enough: OK with the stored choice still selected must not send the
    // selection again.
    EXPECT_EQ(Sent("SelectAvatar"), 0);
}

TEST_F(Avatars, ATemplateChosenIsStoredAndShownEverywhere) {
    // Needed once the choice is accepted, when the profile opens again and asks for the player.
    replies["PlayerInfo?id=7"] = Own();
    avatars->Show();
    RunSeconds(0.1);
    ASSERT_TRUE(Tap("Canvas/AvatarDialog/Panel/Grid/0/Pick"));
    EXPECT_EQ(avatars->avatarSelected, 0);  // zero is the first template, not a provider picture
    EXPECT_EQ(Marks(avatars), Only(20, 0));
    ASSERT_TRUE(Tap("Canvas/AvatarDialog/Panel/Grid/17/Pick"));
    // The negative sign keeps templates apart from provider ids, which are positive. Only template
    // 0 has no sign to show.
    EXPECT_EQ(avatars->avatarSelected, -17);
    // Refused by the server: nothing changes.
    replies["SelectAvatar?avatar=-17"] = "1";
    // The refusal leaves the stored avatar at -2 and the dialog open with -17 still selected, so
    // the second OK below sends the same query without another pick.
    ASSERT_TRUE(Tap("Canvas/AvatarDialog/Panel/OK"));
    EXPECT_EQ(UserData::Me->Avatar, -2);
    EXPECT_TRUE(avatars->ActiveSelf());
    replies["SelectAvatar?avatar=-17"] = "0";
    ASSERT_TRUE(Tap("Canvas/AvatarDialog/Panel/OK"));
    EXPECT_EQ(UserData::Me->Avatar, -17);
    EXPECT_FALSE(avatars->ActiveSelf());
    EXPECT_EQ(links.calls.front(), "menu");
    // The own profile is opened again with the new picture.
    EXPECT_TRUE(profile->ActiveSelf());
    EXPECT_EQ(profile->Avatar->Sprite(), "avatars/17");
}

TEST_F(Avatars, TheProviderPictureWhereAProviderIsSignedIn) {
    // Set before Show, since the provider row is expected to be visible as soon as the dialog
    // opens.
    links.provider = true;
    links.providerId = "123456789";
    avatars->Show();
    EXPECT_TRUE(avatars->FBAvatar->Parent()->ActiveSelf());
    avatars->UseFacebook->SetIsOn(true);
    EXPECT_EQ(avatars->avatarSelected, 123456789);
    // A provider picture has no tile in the grid, so no template may stay marked.
    EXPECT_EQ(Marks(avatars), Only(20, -1));
    // Back to templates: the first stands for the provider id until one is tapped.
    avatars->UseTemplate->SetIsOn(true);
    EXPECT_EQ(avatars->avatarSelected, 0);
    EXPECT_EQ(Marks(avatars), Only(20, 0));
}

TEST_F(Avatars, TheButtonsFollowTheGridWithTheProviderRowBetweenThemOnlyWhenItShows) {
    // The space between the last row of avatars and the buttons, in canvas units.
    auto gap = [this] {
        const Rect grid = avatars->Find<Node>("Panel/Grid")->LayoutRect();
        const Rect ok = avatars->OKButton->LayoutRect();
        // Grid and button share the card as parent, so their edges compare directly: the grid's
        // lower edge less the button's upper one.
        return grid.y - ok.YMax();
    };
    // The same dialog is opened both ways in turn, so the second opening has to lay the buttons
    // out anew and not keep the first positions.
    for (bool provider : {false, true}) {
        SCOPED_TRACE(provider);
        links.provider = provider;
        avatars->Show();
        RunSeconds(0.1);
        const Node* card = avatars->Find<Node>("Panel");
        EXPECT_TRUE(kit::InsideAndApart(engine(), kit::ActiveControls(avatars), card));
        // With the row, the gap must exceed the room reserved for it. Without it, the gap must
        // stay under 2 * 48 = 96 units, so no empty band is left behind.
        if (provider) EXPECT_GT(gap(), AvatarDialog::ProviderRoom);
        else EXPECT_LT(gap(), 2 * Theme::SpaceXl);
        avatars->SetActive(false);
    }
}

// The handler is called directly, so the refusal has to come from it and not from a hidden button.
// The refused cases come first, because a chooser once open would spoil their checks. The last
// case shows that the handler does open it, without which the earlier checks would prove little.
TEST_F(Avatars, OnlyTheOwnEditableProfileOpensTheChooser) {
    replies["PlayerInfo?id=7"] = Own();
    replies["PlayerInfo?id=8"] = Profile(8);
    profile->ShowPlayerInfo(8, false);
    profile->OnAvatarButton();
    EXPECT_FALSE(avatars->ActiveSelf());
    // The player's own id, but with the second argument true: the id alone does not make the
    // profile editable.
    profile->ShowPlayerInfo(7, true);
    profile->OnAvatarButton();
    EXPECT_FALSE(avatars->ActiveSelf());
    profile->ShowMyInfo();
    profile->OnAvatarButton();
    EXPECT_TRUE(avatars->ActiveSelf());
}

}  // namespace
