#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "api/cache_utils.h"
#include "platform/engine/engine.h"
#include "platform/engine/widgets.h"
#include "platform/fakes.h"
#include "platform/http/http.h"
#include "platform/services.h"
#include "ui/common_utils.h"
#include "tests/kit/held_transport.h"
#include "tests/kit/static_state.h"

namespace {

using kit::HeldTransport;

std::vector<uint8_t> JpegOf(uint8_t shade) {
    Picture p;
    p.width = 2;
    p.height = 2;
    p.rgba.assign(16, shade);
    return Kesto::EncodeJpeg(p, 75);
}

class LoadAvatarTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("pavoro-avatar-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        dataFolder.path = folder.string();
        Platform::Install(&dataFolder);
        CommonUtils::Avatars = {"avatars/0", "avatars/1", "avatars/2"};
        image = engine.Canvas()->AddChild<RawImage>("Avatar");
        other = engine.Canvas()->AddChild<RawImage>("Other");
    }
    void TearDown() override {
        kit::ResetStaticState();
        std::filesystem::remove_all(folder);
    }
    void Finish(size_t index, const std::vector<uint8_t>& body, bool ok = true) {
        Kesto::HttpResponse r;
        r.Ok = ok;
        r.Body = body;
        requests.at(index).done(std::move(r));
    }

    kit::StaticStateGuard statics;
    std::filesystem::path folder;
    FakeDataFolder dataFolder;
    Engine engine;
    std::vector<HeldTransport::Request> requests;
    Kesto::Http http{std::make_unique<HeldTransport>(&requests)};
    RawImage* image = nullptr;
    RawImage* other = nullptr;
};

TEST_F(LoadAvatarTest, TemplatesShowAtOnce) {
    struct Case {
        int64_t avatar;
        const char* sprite;
    } cases[] = {
        {0, "avatars/0"}, {-1, "avatars/1"}, {-2, "avatars/2"},
        {-3, "avatars/0"},  // beyond the list: the first one
        {INT64_MIN, "avatars/0"},
    };
    for (const Case& c : cases) {
        CommonUtils::LoadAvatar(image, c.avatar);
        EXPECT_EQ(image->Sprite(), c.sprite) << c.avatar;
        EXPECT_EQ(image->GetPicture(), nullptr);
    }
    EXPECT_TRUE(requests.empty());
    CommonUtils::LoadAvatar(nullptr, 0);
}

TEST_F(LoadAvatarTest, ProviderPictureReplacesTheOldOneWhenItArrives) {
    CommonUtils::LoadAvatar(image, -1);
    CommonUtils::LoadAvatar(image, 1234567);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].url.find("/1234567/picture?type=large"), std::string::npos);
    EXPECT_EQ(image->Sprite(), "avatars/1");  // the old picture until the new one is here
    Finish(0, JpegOf(200));
    EXPECT_EQ(image->GetPicture(), nullptr);  // delivered on the main thread's update
    http.Update();
    ASSERT_NE(image->GetPicture(), nullptr);
    EXPECT_EQ(image->GetPicture()->width, 2);
    EXPECT_EQ(image->Sprite(), "");

    // Kept for a week: the next load needs no download and shows at once.
    CommonUtils::LoadAvatar(other, 1234567);
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_NE(other->GetPicture(), nullptr);
}

TEST_F(LoadAvatarTest, OnlyTheLatestRequestOfAnImageIsShown) {
    CommonUtils::LoadAvatar(image, 111);
    CommonUtils::LoadAvatar(image, -2);  // the row was reused for a template player
    Finish(0, JpegOf(10));
    http.Update();
    EXPECT_EQ(image->Sprite(), "avatars/2");
    EXPECT_EQ(image->GetPicture(), nullptr);

    CommonUtils::LoadAvatar(image, 222);
    CommonUtils::LoadAvatar(image, 333);
    ASSERT_EQ(requests.size(), 3u);
    Finish(2, JpegOf(30));
    Finish(1, JpegOf(250));  // the older download finishes last
    http.Update();
    ASSERT_NE(image->GetPicture(), nullptr);
    EXPECT_LT(image->GetPicture()->rgba[0], 100);
}

TEST_F(LoadAvatarTest, TwoImagesGetTheirOwnPicturesInDownloadOrder) {
    CommonUtils::LoadAvatar(image, 1);
    CommonUtils::LoadAvatar(other, 2);
    Finish(1, JpegOf(240));
    Finish(0, JpegOf(20));
    http.Update();
    ASSERT_NE(image->GetPicture(), nullptr);
    ASSERT_NE(other->GetPicture(), nullptr);
    EXPECT_LT(image->GetPicture()->rgba[0], 100);
    EXPECT_GT(other->GetPicture()->rgba[0], 150);
}

TEST_F(LoadAvatarTest, AnImageDestroyedWhileItsPictureIsOnTheWayIsLeftAlone) {
    for (bool ok : {true, false}) {
        RawImage* row = engine.Canvas()->AddChild<RawImage>("Row");
        CommonUtils::LoadAvatar(row, ok ? 4242 : 4343);
        ASSERT_FALSE(requests.empty());
        row->Destroy();
        // The screen is built again: its new image most likely takes the old one's memory.
        RawImage* again = engine.Canvas()->AddChild<RawImage>("Row");
        again->SetSprite("avatars/1");
        Finish(requests.size() - 1, JpegOf(90), ok);
        http.Update();
        EXPECT_EQ(again->GetPicture(), nullptr) << ok;
        EXPECT_EQ(again->Sprite(), "avatars/1") << ok;
        again->Destroy();
    }
}

TEST_F(LoadAvatarTest, AFailedDownloadShowsTheFirstTemplate) {
    CommonUtils::LoadAvatar(image, -2);
    CommonUtils::LoadAvatar(image, 99);
    Finish(0, {}, false);
    http.Update();
    EXPECT_EQ(image->Sprite(), "avatars/0");
    EXPECT_EQ(image->GetPicture(), nullptr);
    // Not cached: the next attempt downloads again.
    CommonUtils::LoadAvatar(image, 99);
    EXPECT_EQ(requests.size(), 2u);
}

}  // namespace
