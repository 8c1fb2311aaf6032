#pragma once
#include <memory>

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

protected:
    void OnCreated() override;
    void OnStart() override;
    void OnDestroyed() override;
};
