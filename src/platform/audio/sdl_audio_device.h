#pragma once
#include <memory>
#include <string>

#include "platform/audio/audio_device.h"

// SDL2_mixer output. Each effect gets a mixer channel of its own, so replaying an effect
// restarts it instead of stacking copies; music streams on the mixer's music voice. The sources
// keep the output open, so they may outlive the device that made them.
class SdlAudioDevice : public IAudioDevice {
public:
    SdlAudioDevice();
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    bool Available() const override;
    std::unique_ptr<IAudioSource> LoadEffect(const std::string& path) override;
    std::unique_ptr<IAudioSource> LoadMusic(const std::string& path) override;

    // The open output, held by the device and by each of its sources.
    struct Mixer;

private:
    std::shared_ptr<Mixer> mMixer;
    int mChannels = 0;
};
