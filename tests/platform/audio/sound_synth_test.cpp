/*
 * Checks the synthesised sounds as sample data, without playing them. Clips come from
 * SoundSynth::Make by name and are tested for length, loudness, quiet edges and a smooth loop;
 * ToWav is then checked byte by byte on a tiny clip. The last test compares freshly made files
 * with those in the asset folder. Tests that need real clips share them through the cache in Made.
 */
#include "platform/audio/sound_synth.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

namespace {

int Peak(const SoundSynth::Clip& c) {
    int top = 0;
    // Taken as an int, -32768 has the magnitude 32768, which int16_t could not hold. A clip
    // without samples gives 0.
    for (int16_t s : c.samples) top = std::max(top, std::abs(static_cast<int>(s)));
    return top;
}

// The music takes a moment to render; make each clip once.
const SoundSynth::Clip& Made(const std::string& name) {
    // Lives for the whole test run. Adding to a std::map leaves its other elements in place, so
    // references returned earlier stay valid.
    static std::map<std::string, SoundSynth::Clip> made;
    auto it = made.find(name);
    if (it == made.end()) it = made.emplace(name, SoundSynth::Make(name)).first;
    return it->second;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    // Stream buffer iterators keep whitespace bytes, as binary data needs. A file that cannot be
    // opened gives an empty vector, which the size check in the caller then reports.
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(SoundSynth, EveryClipIsShortAudibleAndUnclipped) {
    for (const std::string& name : SoundSynth::Names()) {
        SCOPED_TRACE(name);
        const SoundSynth::Clip& c = Made(name);
        ASSERT_FALSE(c.samples.empty());
        EXPECT_LE(c.Seconds(), name == "music" ? 30.0 : 2.0);
        const int peak = Peak(c);
        EXPECT_GT(peak, 32767 / 4);
        // Strictly below the limit, so a single sample at 32767 or -32768 counts as clipped.
        EXPECT_LT(peak, 32767);
        // No click at the edges.
        EXPECT_LT(std::abs(c.samples.front()), 200);
        // The music runs on into its own start, so its end need not be quiet; the loop test covers
        // that join.
        if (name != "music") {
            EXPECT_LT(std::abs(c.samples.back()), 200);
        }
    }
    EXPECT_TRUE(SoundSynth::Make("no such sound").samples.empty());
}

TEST(SoundSynth, MusicLoopsWithoutAJump) {
    const SoundSynth::Clip& c = Made("music");
    ASSERT_GT(c.samples.size(), 2u);
    // Across the loop point the wave moves no more than it does between neighbours elsewhere.
    int largestStep = 0;
    for (size_t i = 1; i < c.samples.size(); ++i)
        largestStep = std::max(largestStep, std::abs(c.samples[i] - c.samples[i - 1]));
    EXPECT_LE(std::abs(c.samples.front() - c.samples.back()), largestStep);
}

TEST(SoundSynth, WavHeaderDescribesMono16BitPcm) {
    SoundSynth::Clip c;
    c.samples = {0, 1, -1, 32767, -32768};
    const auto w = SoundSynth::ToWav(c);
    ASSERT_EQ(w.size(), 44u + 10u);
    EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes: 54 - 8 = 46. The two low bytes are enough for so
    // small a file.
    EXPECT_EQ(w[4] | w[5] << 8, 36 + 10);
    EXPECT_EQ(std::string(w.begin() + 8, w.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(w[22], 1);  // channels
    EXPECT_EQ(w[24] | w[25] << 8, 22050);
    EXPECT_EQ(w[34], 16);  // bits
    EXPECT_EQ(std::string(w.begin() + 36, w.begin() + 40), "data");
    EXPECT_EQ(w[40], 10);
    // Little-endian samples: -1 is FF FF, -32768 is 00 80.
    EXPECT_EQ(w[48], 0xFF);
    // Sample i starts at byte 44 + 2 * i, so -1 (index 2) is at 48 and -32768 (index 4) at 52.
    EXPECT_EQ(w[49], 0xFF);
    EXPECT_EQ(w[52], 0x00);
    EXPECT_EQ(w[53], 0x80);
}

// The shipped files are what the recipes make (within rounding between compilers).
TEST(SoundSynth, ShippedFilesMatchTheRecipes) {
    for (const std::string& name : SoundSynth::Names()) {
        SCOPED_TRACE(name);
        const auto made = SoundSynth::ToWav(Made(name));
        const auto shipped = ReadFile(std::string(PAVORO_ASSET_DIR) + "/sounds/" + name + ".wav");
        // Must come before the comparisons, which index the shipped bytes by the size of the made
        // ones.
        ASSERT_EQ(shipped.size(), made.size()) << "regenerate assets/sounds with make_sounds";
        ASSERT_TRUE(std::equal(made.begin(), made.begin() + 44, shipped.begin()));
        for (size_t i = 44; i + 1 < made.size(); i += 2) {
            // The two bytes join as an int and the cast restores the sign: FF FF is 65535, then
            // -1.
            const int a = static_cast<int16_t>(made[i] | made[i + 1] << 8);
            const int b = static_cast<int16_t>(shipped[i] | shipped[i + 1] << 8);
            ASSERT_LE(std::abs(a - b), 2) << "sample " << (i - 44) / 2;
        }
    }
}

}  // namespace
