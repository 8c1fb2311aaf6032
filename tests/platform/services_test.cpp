/*
 * Checks that Platform hands out the preferences object installed last, and that ResetToFakes
 * leaves neither that object nor the earlier fake's values visible.
 */
#include <gtest/gtest.h>

#include "platform/fakes.h"
#include "platform/services.h"

TEST(Services, FakesAnswerUntilRealOnesAreInstalled) {
    Platform::ResetToFakes();
    Platform::Prefs().SetInt("k", 3);
    EXPECT_EQ(Platform::Prefs().GetInt("k"), 3);

    FakePreferences mine;
    Platform::Install(&mine);
    EXPECT_FALSE(Platform::Prefs().HasKey("k"));
    Platform::Prefs().SetString("k", "x");
    EXPECT_EQ(mine.GetString("k"), "x");

    Platform::ResetToFakes();
    EXPECT_FALSE(Platform::Prefs().HasKey("k"));
}
