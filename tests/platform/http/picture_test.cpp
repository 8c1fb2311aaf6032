/*
 * Exercises the picture codec by decoding a real PNG, sending a generated gradient through JPEG
 * and back within an error bound, and feeding both directions malformed input. Bad bytes must give
 * a null picture, and a bad picture an empty byte vector.
 */
#include "platform/http/picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// A file that can't be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Both sides must be at least 2, because the ramps divide by w - 1 and h - 1. At width 64, red
// runs from 0 at x = 0 through 4 at x = 1 to 255 at x = 63.
Picture Gradient(int w, int h) {
    Picture p;
    p.width = w;
    p.height = h;
    p.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* px = &p.rgba[(static_cast<size_t>(y) * w + x) * 4];
            px[0] = static_cast<uint8_t>(x * 255 / (w - 1));
            px[1] = static_cast<uint8_t>(y * 255 / (h - 1));
            px[2] = 128;
            px[3] = 255;
        }
    return p;
}

}  // namespace

TEST(Picture, DecodesAPackagedFlagPng) {
    const std::string path = "/usr/share/flags/countries/16x11/vn.png";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "famfamfam-flag-png not installed";
    Kesto::PictureRef flag = Kesto::DecodePicture(ReadFile(path));
    ASSERT_TRUE(flag);
    EXPECT_EQ(flag->width, 16);
    EXPECT_EQ(flag->height, 11);
    EXPECT_TRUE(flag->Valid());
    // Viet Nam's flag is red around the star: the corner pixel is red and opaque.
    EXPECT_GT(flag->rgba[0], 180);
    EXPECT_LT(flag->rgba[1], 80);
    EXPECT_EQ(flag->rgba[3], 255);
}

TEST(Picture, JpegAtQuality75RoundTripsCloseToTheOriginal) {
    Picture original = Gradient(64, 48);
    std::vector<uint8_t> jpeg = Kesto::EncodeJpeg(original, 75);
    // Guards the indexing from both ends of the vector below.
    ASSERT_GT(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);  // start of image
    EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
    EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);  // end of image

    Kesto::PictureRef back = Kesto::DecodePicture(jpeg);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->width, 64);
    ASSERT_EQ(back->height, 48);
    double diff = 0;
    for (size_t i = 0; i < original.rgba.size(); ++i) diff += std::abs(int(original.rgba[i]) - int(back->rgba[i]));
    // JPEG is lossy, so the mean error over all four channels is bounded instead of requiring
    // equality. For 64 by 48 pixels that is 12288 values, whose differences must total less than
    // 49152.
    EXPECT_LT(diff / original.rgba.size(), 4.0);

    // A lower quality gives a smaller file: the quality setting reaches the encoder.
    EXPECT_LT(Kesto::EncodeJpeg(original, 10).size(), jpeg.size());
}

TEST(Picture, BadInputYieldsNothing) {
    Picture original = Gradient(16, 16);
    std::vector<uint8_t> jpeg = Kesto::EncodeJpeg(original);
    std::vector<uint8_t> truncated(jpeg.begin(), jpeg.begin() + 20);
    // Covers no data, plain text, a JPEG cut off after 20 bytes, and a PNG signature followed by a
    // chunk length but no chunk. The last two look valid at the start, so checking the signature
    // alone would not reject them.
    const std::vector<std::vector<uint8_t>> cases = {
        {},
        {'h', 'e', 'l', 'l', 'o'},
        truncated,
        {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13},
    };
    for (const auto& bytes : cases) EXPECT_FALSE(Kesto::DecodePicture(bytes)) << bytes.size() << " bytes";

    Picture broken;
    broken.width = 4;
    broken.height = 4;
    // A 4 by 4 picture needs 64 bytes. An encoder that trusted the size would read past these 10.
    broken.rgba.resize(10);  // fewer pixels than its size claims
    EXPECT_TRUE(Kesto::EncodeJpeg(broken).empty());
    EXPECT_TRUE(Kesto::EncodeJpeg(Picture{}).empty());
}
