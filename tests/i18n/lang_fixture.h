#pragma once
// Fake preferences and assets for the language tests; each suite puts its own tables in.
#include <gtest/gtest.h>

#include "platform/fakes.h"
#include "platform/services.h"

class LangFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::ResetToFakes();
        Platform::Install(&prefs);
        Platform::Install(&assets);
    }
    void TearDown() override { Platform::ResetToFakes(); }

    FakePreferences prefs;
    FakeAssets assets;
};
