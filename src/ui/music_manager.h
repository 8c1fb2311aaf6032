#pragma once
#include <memory>
#include <string>

#include "platform/audio/audio_device.h"
#include "platform/engine/node.h"

// The looping background music, following the settings' Music switch.
class MusicManager : public Node {
public:
    static inline MusicManager* instance = nullptr;

    std::unique_ptr<IAudioSource> bgMusic;

    MusicManager() = default;
    MusicManager(const MusicManager&) = delete;

    // Full volume when `on` (starting the track if it is not playing), muted otherwise.
    // Muting keeps the track running, so switching on again continues where it is.
    void Turn(bool on);

    // The shipped track inside the assets' sounds folder.
    static constexpr const char* FileName = "music.wav";
    // Loads bgMusic from `folder` (asset root + "/sounds").
    void LoadSource(IAudioDevice& device, const std::string& folder);

protected:
    void OnCreated() override;
    void OnStart() override;
    void OnDestroyed() override;
};
