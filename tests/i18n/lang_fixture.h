#pragma once
// Fake preferences and assets for the language tests; each suite puts its own tables in.
#include <gtest/gtest.h>

#include "platform/fakes.h"
#include "platform/services.h"
#include "tests/kit/static_state.h"

class LangFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::Install(&prefs);
        Platform::Install(&assets);
    }

    kit::StaticStateGuard statics;
    FakePreferences prefs;
    FakeAssets assets;
};
