#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/engine/node.h"
#include "ui/audio_listing.h"

// Plays the short sound effects, following the settings' Sound switch.
class AudioManager : public Node {
public:
    static inline AudioManager* instance = nullptr;

    // One source per effect, in AudioListing order (a missing one stays silent).
    std::vector<std::unique_ptr<IAudioSource>> _au;

    AudioManager() = default;
    // Owns its sources: never copied.
    AudioManager(const AudioManager&) = delete;

    // Plays one effect from its beginning, when an AudioManager exists and Sound is on.
    static void Play(AudioListing audio);
    // Every effect at full volume when `on`, silent otherwise.
    void OnTurnAudio(bool on);

    // To be called whenever a scene has been loaded; while active, the manager then
    // re-applies the Sound switch.
    static void SceneLoaded();
    bool IsListening() const { return mListening; }

    // The shipped effect file of `audio` inside the assets' sounds folder ("move.wav").
    static std::string FileName(AudioListing audio);
    // Fills _au from `folder` (asset root + "/sounds").
    void LoadSources(IAudioDevice& device, const std::string& folder);

protected:
    void OnCreated() override;
    void OnBecameActive() override;
    void OnBecameInactive() override;
    void OnDestroyed() override;

private:
    bool mListening = false;
};
