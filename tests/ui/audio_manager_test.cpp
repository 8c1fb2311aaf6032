/*
 * Checks the sound effects and the background music against a fake audio device that records
 * paths, play counts, positions and volumes, so nothing is heard. Effects are played through
 * static calls that find the current manager by its instance pointer, and a sound's enum value is
 * its index in the device's list. Music is one looping track that is muted by volume and keeps
 * running. The on/off settings are static and outlive an engine, so the tests guard or reset them
 * where they change them.
 */
#include "ui/audio_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "core/setting_data.h"
#include "platform/audio/fake_audio.h"
#include "platform/engine/engine.h"
#include "ui/music_manager.h"
#include "tests/kit/static_state.h"

namespace {

class AudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        audio = engine.World()->AddChild<AudioManager>("AudioManager");
        // Fills device.effects, which Effect() and the tests index, so it has to run before
        // either.
        audio->LoadSources(device, "/assets/sounds");
    }
    FakeAudioSource* Effect(AudioListing a) { return device.effects.at(static_cast<size_t>(a)); }

    // Declared first, so it is destroyed last, after the engine and its managers are gone.
    kit::StaticStateGuard statics;
    Engine engine;
    FakeAudioDevice device;
    AudioManager* audio = nullptr;
};

TEST_F(AudioManagerTest, LoadsTheElevenEffectsInListingOrder) {
    ASSERT_EQ(AudioManager::instance, audio);
    ASSERT_EQ(device.effects.size(), 11u);
    EXPECT_EQ(Effect(AudioListing::Click)->path, "/assets/sounds/click.wav");
    EXPECT_EQ(Effect(AudioListing::BattleStart)->path, "/assets/sounds/battle_start.wav");
    EXPECT_EQ(Effect(AudioListing::SomethingNew)->path, "/assets/sounds/something_new.wav");
    // The last effect is number 10, so 11 is the first value past the end and has no file name.
    EXPECT_EQ(AudioManager::FileName(static_cast<AudioListing>(11)), "");
}

// The numbers are the sources' indexes; each one plays its own file.
TEST_F(AudioManagerTest, EachEffectHasItsNumberAndFile) {
    struct Case {
        AudioListing audio;
        int number;
        const char* file;
    } cases[] = {
        {AudioListing::Click, 0, "click.wav"},         {AudioListing::Move, 1, "move.wav"},
        {AudioListing::Hit, 2, "hit.wav"},             {AudioListing::Select, 3, "select.wav"},
        {AudioListing::Check, 4, "check.wav"},         {AudioListing::BattleStart, 5, "battle_start.wav"},
        {AudioListing::Win, 6, "win.wav"},             {AudioListing::Lose, 7, "lose.wav"},
        {AudioListing::NewMessage, 8, "new_message.wav"}, {AudioListing::LeftRoom, 9, "left_room.wav"},
        {AudioListing::SomethingNew, 10, "something_new.wav"},
    };
    // Fails when the listing grows without a new row in the table above.
    ASSERT_EQ(std::size(cases), static_cast<size_t>(AudioListingCount));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(static_cast<int>(c.audio), c.number);
        EXPECT_EQ(AudioManager::FileName(c.audio), c.file);
        // The path given to the fake device is only a string, so the real sound file is looked up
        // separately in the asset directory.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::string(PAVORO_ASSET_DIR) + "/sounds/" + c.file));
        EXPECT_EQ(device.effects.at(static_cast<size_t>(c.number))->path, std::string("/assets/sounds/") + c.file);
        AudioManager::Play(c.audio);
        // Exactly one source may have played: for Hit, index 2 has a count of 1 and the other ten
        // have 0.
        for (size_t i = 0; i < device.effects.size(); ++i)
            EXPECT_EQ(device.effects[i]->playCount, static_cast<int>(i) == c.number ? 1 : 0) << i;
        // Cleared so that the next round again expects zero everywhere but at its own number.
        device.effects.at(static_cast<size_t>(c.number))->playCount = 0;
    }
}

TEST_F(AudioManagerTest, PlayStartsTheSourceAndASecondPlayRestartsIt) {
    AudioManager::Play(AudioListing::Move);
    FakeAudioSource* move = Effect(AudioListing::Move);
    EXPECT_EQ(move->playCount, 1);
    // Moves the position off zero; otherwise the later check for 0 would pass even without a
    // restart.
    move->Advance(0.05);
    AudioManager::Play(AudioListing::Move);
    EXPECT_EQ(move->playCount, 2);
    EXPECT_EQ(move->position, 0);  // from its beginning
    for (FakeAudioSource* other : device.effects) {
        if (other != move) {
            EXPECT_EQ(other->playCount, 0) << other->path;
        }
    }
    // Out-of-range values and missing sources are ignored.
    AudioManager::Play(static_cast<AudioListing>(42));
    AudioManager::Play(static_cast<AudioListing>(-1));
    // Empties one slot as if its file had not loaded. The test passes if the next call simply
    // returns, and the device's pointer for Hit is not used again.
    audio->_au[static_cast<size_t>(AudioListing::Hit)].reset();
    AudioManager::Play(AudioListing::Hit);
}

// Turning sound off takes two steps: the static setting, then OnTurnAudio to bring the volumes of
// the sources into line.
TEST_F(AudioManagerTest, SoundOffSilencesWithoutReplayingLater) {
    SettingData::Sound = false;
    audio->OnTurnAudio(SettingData::Sound);
    AudioManager::Play(AudioListing::Check);
    for (FakeAudioSource* s : device.effects) {
        EXPECT_EQ(s->playCount, 0);
        EXPECT_EQ(s->Volume(), 0.0f);
    }
    // The Check effect asked for while sound was off must not be made up for now, so the counts
    // stay 0 and only the volume returns.
    SettingData::Sound = true;
    audio->OnTurnAudio(SettingData::Sound);
    for (FakeAudioSource* s : device.effects) {
        EXPECT_EQ(s->playCount, 0);
        EXPECT_EQ(s->Volume(), 1.0f);
    }
    AudioManager::Play(AudioListing::Check);
    EXPECT_EQ(Effect(AudioListing::Check)->playCount, 1);
}

// SceneLoaded takes the switch from the settings by itself. While the manager is inactive it
// changes nothing, so the volume stays 0 although sound is on again.
TEST_F(AudioManagerTest, SceneLoadsReapplyTheSwitchOnlyWhileActive) {
    SettingData::Sound = false;
    AudioManager::SceneLoaded();
    EXPECT_EQ(Effect(AudioListing::Win)->Volume(), 0.0f);
    SettingData::Sound = true;
    audio->SetActive(false);
    AudioManager::SceneLoaded();
    EXPECT_EQ(Effect(AudioListing::Win)->Volume(), 0.0f);
    audio->SetActive(true);
    AudioManager::SceneLoaded();
    EXPECT_EQ(Effect(AudioListing::Win)->Volume(), 1.0f);
}

TEST_F(AudioManagerTest, NoManagerNoSound) {
    // The instance pointer must be cleared by the time Destroy returns, with no frame run in
    // between.
    audio->Destroy();
    EXPECT_EQ(AudioManager::instance, nullptr);
    AudioManager::Play(AudioListing::Click);  // must not reach the destroyed manager
    AudioManager::SceneLoaded();
}

TEST(MusicManager, FollowsTheMusicSwitchAndMutesWithoutStopping) {
    struct Case {
        bool musicAtStart;
    } cases[] = {{true}, {false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.musicAtStart);
        kit::ResetStaticState();
        // Set after the reset, so that the reset cannot undo this round's choice.
        SettingData::Music = c.musicAtStart;
        Engine engine;
        auto* music = engine.World()->AddChild<MusicManager>("Music");
        ASSERT_EQ(MusicManager::instance, music);
        auto track = std::make_unique<FakeAudioSource>("music.wav");
        // Ownership moves to the manager on the next line; this plain pointer stays usable until
        // the engine ends with the round.
        FakeAudioSource* t = track.get();
        music->bgMusic = std::move(track);
        engine.Frame(0.02);  // it starts
        // Looping is set even when music is off, though the track is not started then.
        EXPECT_TRUE(t->loop);
        EXPECT_EQ(t->IsPlaying(), c.musicAtStart);
        EXPECT_EQ(t->Volume(), c.musicAtStart ? 1.0f : 0.0f);
        EXPECT_EQ(t->playCount, c.musicAtStart ? 1 : 0);

        // Both rounds arrive at a count of 1: with music on from the start this call must not
        // restart the track, and with it off this is the first start.
        music->Turn(true);
        EXPECT_TRUE(t->IsPlaying());
        EXPECT_EQ(t->playCount, 1);
        t->Advance(4.0);
        music->Turn(false);
        EXPECT_TRUE(t->IsPlaying());  // muted, still running
        EXPECT_EQ(t->Volume(), 0.0f);
        t->Advance(1.0);
        music->Turn(true);
        EXPECT_EQ(t->playCount, 1);  // continues where it is
        // Four seconds audible and one muted make 5.0, so time ran on during the mute.
        EXPECT_DOUBLE_EQ(t->position, 5.0);
        EXPECT_EQ(t->Volume(), 1.0f);
    }
    // Each engine ended with its round, and the manager must have cleared its pointer by then.
    EXPECT_EQ(MusicManager::instance, nullptr);
    kit::ResetStaticState();
}

TEST(MusicManager, LoadsTheShippedTrackAsALoop) {
    Engine engine;
    FakeAudioDevice device;
    auto* music = engine.World()->AddChild<MusicManager>("Music");
    music->LoadSource(device, "/assets/sounds");
    ASSERT_EQ(device.music.size(), 1u);
    EXPECT_EQ(device.music[0]->path, "/assets/sounds/music.wav");
    EXPECT_TRUE(device.music[0]->loop);
    // A failed load does not keep the earlier track: bgMusic becomes null.
    device.available = false;
    music->LoadSource(device, "/assets/sounds");
    EXPECT_EQ(music->bgMusic, nullptr);
}

TEST(MusicManager, WithoutATrackTurningDoesNothing) {
    Engine engine;
    auto* music = engine.World()->AddChild<MusicManager>("Music");
    // The first frame passes without a track, so the one assigned later is not started by it.
    engine.Frame(0.02);
    music->Turn(true);
    music->Turn(false);
    // A track that comes later follows the next switch.
    auto track = std::make_unique<FakeAudioSource>("music.wav");
    FakeAudioSource* t = track.get();
    music->bgMusic = std::move(track);
    // Assigning a track starts nothing; the next Turn(true) starts it and sets the loop and the
    // volume as well.
    EXPECT_EQ(t->playCount, 0);
    music->Turn(true);
    EXPECT_TRUE(t->IsPlaying());
    EXPECT_TRUE(t->loop);
    EXPECT_EQ(t->Volume(), 1.0f);
}

}  // namespace
