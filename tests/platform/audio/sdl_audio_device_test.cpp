#include "platform/audio/sdl_audio_device.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

std::string Sound(const std::string& name) { return std::string(PAVORO_ASSET_DIR) + "/sounds/" + name + ".wav"; }

// SDL's dummy driver mixes in real time without a sound card, so CI can run this.
class SdlAudioDeviceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

TEST_F(SdlAudioDeviceTest, EffectsPlayRestartStopAndKeepTheirVolume) {
    SdlAudioDevice device;
    ASSERT_TRUE(device.Available());
    auto move = device.LoadEffect(Sound("battle_start"));
    auto hit = device.LoadEffect(Sound("check"));
    ASSERT_TRUE(move && hit);
    EXPECT_FALSE(move->IsPlaying());
    move->Play();
    EXPECT_TRUE(move->IsPlaying());
    EXPECT_FALSE(hit->IsPlaying());  // a channel each
    move->Play();                    // restarts on its own channel
    EXPECT_TRUE(move->IsPlaying());
    move->SetVolume(0.0f);
    EXPECT_EQ(move->Volume(), 0.0f);
    EXPECT_TRUE(move->IsPlaying());  // muted, not stopped
    move->SetVolume(3.0f);
    EXPECT_EQ(move->Volume(), 1.0f);
    move->Stop();
    EXPECT_FALSE(move->IsPlaying());
}

TEST_F(SdlAudioDeviceTest, MusicMutesWithoutStopping) {
    SdlAudioDevice device;
    ASSERT_TRUE(device.Available());
    auto music = device.LoadMusic(Sound("music"));
    ASSERT_TRUE(music);
    music->SetLoop(true);
    EXPECT_FALSE(music->IsPlaying());
    music->Play();
    EXPECT_TRUE(music->IsPlaying());
    music->SetVolume(0.0f);
    EXPECT_TRUE(music->IsPlaying());
    music->Stop();
    EXPECT_FALSE(music->IsPlaying());
}

// The scene's nodes hold their sources until the engine goes, after the device.
TEST_F(SdlAudioDeviceTest, SourcesOutliveTheirDevice) {
    std::unique_ptr<IAudioSource> effect, music;
    {
        SdlAudioDevice device;
        ASSERT_TRUE(device.Available());
        effect = device.LoadEffect(Sound("click"));
        music = device.LoadMusic(Sound("music"));
        ASSERT_TRUE(effect && music);
        effect->Play();
        music->Play();
    }
    EXPECT_TRUE(music->IsPlaying());
    effect->Stop();
    effect.reset();
    music.reset();
    // The output closed with the last source: a new device opens it again.
    SdlAudioDevice again;
    EXPECT_TRUE(again.Available());
}

TEST_F(SdlAudioDeviceTest, UnreadableFilesGiveNothing) {
    SdlAudioDevice device;
    EXPECT_EQ(device.LoadEffect("/nonexistent/x.wav"), nullptr);
    EXPECT_EQ(device.LoadMusic("/nonexistent/x.wav"), nullptr);
}

}  // namespace
