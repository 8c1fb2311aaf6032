#include "platform/audio/sdl_audio_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/engine/log.h"

// The device and every source it made hold the mixer, so that the output is closed only after
// the last clip has been freed, whatever order their owners are destroyed in.
struct SdlAudioDevice::Mixer {
    ~Mixer() {
        if (open) Mix_CloseAudio();
        if (subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    bool subsystem = false;
    bool open = false;
};

namespace {

using Mixer = SdlAudioDevice::Mixer;

void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints its own lines on stderr while SDL probes for a card; a machine without one plays
// silently instead. libasound is loaded by SDL on demand, so it is looked up the same way.
void SilenceAlsa() {
    static const bool done = [] {
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!alsa) return true;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"))) set(QuietAlsaError);
        return true;  // kept loaded: the handler must stay in place
    }();
    (void)done;
}

int ToMixVolume(float v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

class SdlEffect : public IAudioSource {
public:
    SdlEffect(std::shared_ptr<Mixer> mixer, Mix_Chunk* chunk, int channel)
        : mMixer(std::move(mixer)), mChunk(chunk), mChannel(channel) {
        Mix_Volume(mChannel, ToMixVolume(mVolume));
    }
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
    std::shared_ptr<Mixer> mMixer;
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
    SdlMusic(std::shared_ptr<Mixer> mixer, Mix_Music* music) : mMixer(std::move(mixer)), mMusic(music) {}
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
    std::shared_ptr<Mixer> mMixer;
    Mix_Music* mMusic;
    float mVolume = 1.0f;
    bool mLoop = true;
};

}  // namespace

SdlAudioDevice::SdlAudioDevice() : mMixer(std::make_shared<Mixer>()) {
    SilenceAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        EngineLog::Info(std::string("audio: no sound device, playing silently (") + SDL_GetError() + ")");
        return;
    }
    mMixer->subsystem = true;
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        EngineLog::Info(std::string("audio: no sound device, playing silently (") + Mix_GetError() + ")");
        return;
    }
    mMixer->open = true;
    Mix_AllocateChannels(0);
}

SdlAudioDevice::~SdlAudioDevice() = default;

bool SdlAudioDevice::Available() const { return mMixer->open; }

std::unique_ptr<IAudioSource> SdlAudioDevice::LoadEffect(const std::string& path) {
    if (!Available()) return nullptr;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) {
        EngineLog::Warning("audio: cannot load " + path + ": " + Mix_GetError());
        return nullptr;
    }
    int channel = mChannels++;
    Mix_AllocateChannels(mChannels);
    return std::make_unique<SdlEffect>(mMixer, chunk, channel);
}

std::unique_ptr<IAudioSource> SdlAudioDevice::LoadMusic(const std::string& path) {
    if (!Available()) return nullptr;
    Mix_Music* music = Mix_LoadMUS(path.c_str());
    if (!music) {
        EngineLog::Warning("audio: cannot load " + path + ": " + Mix_GetError());
        return nullptr;
    }
    return std::make_unique<SdlMusic>(mMixer, music);
}
