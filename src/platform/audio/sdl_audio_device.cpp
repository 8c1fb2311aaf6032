#include "platform/audio/sdl_audio_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

int ToMixVolume(float v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

class SdlEffect : public IAudioSource {
public:
    SdlEffect(Mix_Chunk* chunk, int channel) : mChunk(chunk), mChannel(channel) { Mix_Volume(mChannel, ToMixVolume(mVolume)); }
    ~SdlEffect() override {
        Mix_HaltChannel(mChannel);
        Mix_FreeChunk(mChunk);
    }
    // Playing on a fixed channel halts whatever that channel was doing first.
    void Play() override { Mix_PlayChannel(mChannel, mChunk, mLoop ? -1 : 0); }
    void Stop() override { Mix_HaltChannel(mChannel); }
    bool IsPlaying() const override { return Mix_Playing(mChannel) != 0; }
    void SetVolume(float v) override {
        mVolume = std::clamp(v, 0.0f, 1.0f);
        Mix_Volume(mChannel, ToMixVolume(mVolume));
    }
    float Volume() const override { return mVolume; }
    void SetLoop(bool loop) override { mLoop = loop; }

private:
    Mix_Chunk* mChunk;
    int mChannel;
    float mVolume = 1.0f;
    bool mLoop = false;
};

// The mixer has one music voice; remember which track holds it so that a track
// only reports itself as playing while it is the one on that voice.
const void* gCurrentMusic = nullptr;

class SdlMusic : public IAudioSource {
public:
    explicit SdlMusic(Mix_Music* music) : mMusic(music) {}
    ~SdlMusic() override {
        if (gCurrentMusic == this) {
            Mix_HaltMusic();
            gCurrentMusic = nullptr;
        }
        Mix_FreeMusic(mMusic);
    }
    void Play() override {
        if (Mix_PlayMusic(mMusic, mLoop ? -1 : 1) == 0) {
            gCurrentMusic = this;
            Mix_VolumeMusic(ToMixVolume(mVolume));
        }
    }
    void Stop() override {
        if (gCurrentMusic == this) Mix_HaltMusic();
    }
    bool IsPlaying() const override { return gCurrentMusic == this && Mix_PlayingMusic() != 0; }
    void SetVolume(float v) override {
        mVolume = std::clamp(v, 0.0f, 1.0f);
        if (gCurrentMusic == this) Mix_VolumeMusic(ToMixVolume(mVolume));
    }
    float Volume() const override { return mVolume; }
    void SetLoop(bool loop) override { mLoop = loop; }

private:
    Mix_Music* mMusic;
    float mVolume = 1.0f;
    bool mLoop = true;
};

}  // namespace

SdlAudioDevice::SdlAudioDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "audio: no audio subsystem: %s\n", SDL_GetError());
        return;
    }
    mSubsystem = true;
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        std::fprintf(stderr, "audio: no output device: %s\n", Mix_GetError());
        return;
    }
    mOpen = true;
    Mix_AllocateChannels(0);
}

SdlAudioDevice::~SdlAudioDevice() {
    if (mOpen) Mix_CloseAudio();
    if (mSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::unique_ptr<IAudioSource> SdlAudioDevice::LoadEffect(const std::string& path) {
    if (!mOpen) return nullptr;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) {
        std::fprintf(stderr, "audio: cannot load %s: %s\n", path.c_str(), Mix_GetError());
        return nullptr;
    }
    int channel = mChannels++;
    Mix_AllocateChannels(mChannels);
    return std::make_unique<SdlEffect>(chunk, channel);
}

std::unique_ptr<IAudioSource> SdlAudioDevice::LoadMusic(const std::string& path) {
    if (!mOpen) return nullptr;
    Mix_Music* music = Mix_LoadMUS(path.c_str());
    if (!music) {
        std::fprintf(stderr, "audio: cannot load %s: %s\n", path.c_str(), Mix_GetError());
        return nullptr;
    }
    return std::make_unique<SdlMusic>(music);
}
