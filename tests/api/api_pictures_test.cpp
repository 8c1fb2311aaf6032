/*
 * Checks how API fetches avatars and country flags through Kesto::Http and what it keeps of them.
 * In most tests a FakeHttpTransport records the addresses and leaves the downloads open; the test
 * completes them by hand and calls Update to have the results delivered. Avatars go through the
 * data cache, whose clock AdvanceMinutes moves, while flags are read from file addresses. A
 * picture that can't be had reaches the callback as null, so a caller gets its answer either way.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "api/api.h"
#include "api/cache_utils.h"
#include "platform/http/http.h"
#include "tests/api/cache_fixture.h"
#include "tests/platform/http/fake_http_transport.h"

using Kesto::CacheUtils;

namespace {

// Fills a picture with one colour by setting the bytes to 255 and then overwriting the first of
// each four with r. Solid(40, 30, 200) gives pixels of 200, 255, 255, 255. The cast comes before
// the products, so the size is not computed in int.
Picture Solid(int w, int h, uint8_t r) {
    Picture p;
    p.width = w;
    p.height = h;
    p.rgba.assign(static_cast<size_t>(w) * h * 4, 255);
    for (size_t i = 0; i < p.rgba.size(); i += 4) p.rgba[i] = r;
    return p;
}

class ApiPictures : public CacheFixture {
protected:
    void SetUp() override {
        CacheFixture::SetUp();
        API::GraphHost = "graph.example.test";
    }
    void TearDown() override {
        // The folder is static and would otherwise carry over into later tests, some of which rely
        // on the default one.
        API::FlagFolder.clear();
        CacheFixture::TearDown();
    }
    std::vector<FakeHttpTransport::Pending> requests;
    std::vector<std::string> urls;
};

}  // namespace

TEST_F(ApiPictures, ProviderPictureIsDownloadedOnceAWeekAndKeptAsJpeg) {
    // Creating an Http is what gives API a loader, so it has to live as long as the downloads of
    // the test.
    Kesto::Http http(std::make_unique<FakeHttpTransport>(&requests, &urls));
    const Picture original = Solid(40, 30, 200);
    const std::vector<uint8_t> download = Kesto::EncodeJpeg(original, 95);

    std::vector<Kesto::PictureRef> got;
    API::LoadAvatarFB(1234567890123LL, [&](Kesto::PictureRef p) { got.push_back(std::move(p)); });
    ASSERT_EQ(urls, std::vector<std::string>{"https://graph.example.test/1234567890123/picture?type=large"});
    FakeHttpTransport::Complete(requests[0], true, download);
    // The callback runs from Update, not from Complete.
    http.Update();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_TRUE(got[0]);
    EXPECT_EQ(got[0]->width, 40);

    // Kept in the data cache for a week, re-encoded as JPEG.
    auto root = CacheUtils::OpenBinCache();
    ASSERT_TRUE(root);
    ASSERT_EQ(root->Count(), 1u);
    EXPECT_EQ(root->At(0)["key"].Text(), "avatarFB_1234567890123");
    // In minutes: 7 * 24 * 60 = 10080.
    EXPECT_EQ(root->At(0)["cacheTime"].Text(), "10080");
    auto stored = CacheUtils::GetData("avatarFB_1234567890123", false);
    ASSERT_TRUE(stored);
    // JPEG loses detail, so the expected bytes are made from the decoded picture that was
    // delivered, not from the original. Equality at 75 shows that the download, encoded at 95, was
    // not stored as it came.
    EXPECT_EQ(*stored, Kesto::EncodeJpeg(*got[0], 75));

    // A hit answers at once, without a download.
    AdvanceMinutes(10080);
    API::LoadAvatarFB(1234567890123LL, [&](Kesto::PictureRef p) { got.push_back(std::move(p)); });
    EXPECT_EQ(urls.size(), 1u);
    ASSERT_EQ(got.size(), 2u);
    ASSERT_TRUE(got[1]);
    EXPECT_EQ(got[1]->height, 30);

    AdvanceMinutes(1);
    API::LoadAvatarFB(1234567890123LL, [&](Kesto::PictureRef p) { got.push_back(std::move(p)); });
    EXPECT_EQ(urls.size(), 2u);
}

TEST_F(ApiPictures, AFailedProviderPictureIsNotKept) {
    Kesto::Http http(std::make_unique<FakeHttpTransport>(&requests, &urls));
    std::vector<bool> got;
    API::LoadAvatarFB(5, [&](Kesto::PictureRef p) { got.push_back(p != nullptr); });
    FakeHttpTransport::Complete(requests[0], false);
    http.Update();
    API::LoadAvatarFB(5, [&](Kesto::PictureRef p) { got.push_back(p != nullptr); });
    // This download succeeds, but its bytes are no picture. It has to end like the failed transfer
    // before it: null for the caller and nothing in the cache, so the third call goes out again.
    FakeHttpTransport::Complete(requests[1], true, {'n', 'o', 'p', 'e'});
    http.Update();
    EXPECT_EQ(got, (std::vector<bool>{false, false}));
    EXPECT_EQ(CacheUtils::OpenBinCache()->Count(), 0u);
    API::LoadAvatarFB(5, [&](Kesto::PictureRef) {});
    EXPECT_EQ(urls.size(), 3u);
}

TEST_F(ApiPictures, FlagAddressesNameOnlyPlainCodes) {
    API::FlagFolder = "/opt/flags";
    EXPECT_EQ(API::CountryFlagPath("vn"), "/opt/flags/vn.png");
    EXPECT_EQ(API::CountryFlagPath("VN"), "/opt/flags/vn.png");
    // Dots, slashes, spaces and percent signs are refused along with the empty code, and the path
    // comes back empty instead of naming another file.
    for (const char* bad : {"", "../etc/passwd", "v/n", "vn.png", "a b", "%2e%2e"}) {
        EXPECT_EQ(API::CountryFlagPath(bad), "") << bad;
    }
    Kesto::Http http(std::make_unique<FakeHttpTransport>(&requests, &urls));
    int nothing = 0;
    API::LoadCountryFlag("../secret", [&](Kesto::PictureRef p) { nothing += p == nullptr; });
    // Counted without an Update: a refused code is answered inside the call and no address is
    // requested.
    EXPECT_EQ(nothing, 1);
    EXPECT_TRUE(urls.empty());
    API::LoadCountryFlag("vn", [&](Kesto::PictureRef) {});
    EXPECT_EQ(urls, std::vector<std::string>{"file:///opt/flags/vn.png"});
}

TEST_F(ApiPictures, TwoFlagLoadsAreDeliveredInDownloadOrder) {
    // FlagFolder is not set here, so this is the default folder, and the test is skipped where the
    // pictures are absent.
    const std::string folder = std::filesystem::path(API::CountryFlagPath("vn")).parent_path().string();
    if (!std::filesystem::exists(folder + "/vn.png") || !std::filesystem::exists(folder + "/jp.png")) {
        GTEST_SKIP() << "no flag pictures in " << folder;
    }
    Kesto::Http http(std::make_unique<FakeHttpTransport>(&requests, &urls));
    std::vector<std::string> order;
    std::vector<Kesto::PictureRef> pictures;
    API::LoadCountryFlag("vn", [&](Kesto::PictureRef p) {
        order.push_back("vn");
        pictures.push_back(std::move(p));
    });
    API::LoadCountryFlag("JP", [&](Kesto::PictureRef p) {
        order.push_back("jp");
        pictures.push_back(std::move(p));
    });
    ASSERT_EQ(requests.size(), 2u);
    // The second request is completed first, so jp must be delivered before vn although it was
    // asked for later.
    FakeHttpTransport::Complete(requests[1], true, ReadAll(folder + "/jp.png"));
    http.Update();
    FakeHttpTransport::Complete(requests[0], true, ReadAll(folder + "/vn.png"));
    http.Update();
    ASSERT_EQ(order, (std::vector<std::string>{"jp", "vn"}));
    ASSERT_TRUE(pictures[0] && pictures[1]);
    // Japan's flag is white at the corner, Viet Nam's red.
    EXPECT_GT(pictures[0]->rgba[1], 200);
    EXPECT_LT(pictures[1]->rgba[1], 80);
}

TEST_F(ApiPictures, PackagedFlagsLoadThroughTheRealLoader) {
    if (!std::filesystem::exists(API::CountryFlagPath("vn"))) GTEST_SKIP() << "no flag pictures";
    Kesto::Http http;  // libcurl, reading file addresses
    Kesto::PictureRef vn;
    bool vnDone = false, missingDone = false, missingEmpty = false;
    API::LoadCountryFlag("vn", [&](Kesto::PictureRef p) {
        vn = std::move(p);
        vnDone = true;
    });
    // No such flag is expected in the folder. The callback must still run, with null, or the loop
    // below would wait out its deadline.
    API::LoadCountryFlag("qq", [&](Kesto::PictureRef p) {
        missingEmpty = p == nullptr;
        missingDone = true;
    });
    // Real loads take real time, so Update is polled until both answers are in. The 5 s limit
    // turns a lost answer into a failure instead of a hang.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!(vnDone && missingDone) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        http.Update();
    }
    ASSERT_TRUE(vnDone && missingDone);
    ASSERT_TRUE(vn);
    EXPECT_EQ(vn->width, 16);
    EXPECT_EQ(vn->height, 11);
    EXPECT_TRUE(missingEmpty);
}

TEST_F(ApiPictures, WithoutALoaderPicturesAreNothing) {
    // Guards the premise: an Http left over from another test would make the calls go out instead
    // of being answered with null at once.
    ASSERT_EQ(Kesto::Http::instance, nullptr);
    int nothing = 0;
    API::LoadCountryFlag("vn", [&](Kesto::PictureRef p) { nothing += p == nullptr; });
    API::LoadAvatarFB(9, [&](Kesto::PictureRef p) { nothing += p == nullptr; });
    EXPECT_EQ(nothing, 2);
}
