/*
 * Loads one audio source per sound effect and plays them by AudioListing value through a static
 * call that reaches the current manager. The enum value, the FileNames position and the _au
 * position are one index, so all three must keep the same order. The saved sound setting gates
 * Play and also sets the sources' volume after a scene load.
 */
#include "ui/audio_manager.h"

#include "core/setting_data.h"

namespace {

const char* const FileNames[AudioListingCount] = {
    "click.wav", "move.wav", "hit.wav",         "select.wav",    "check.wav",         "battle_start.wav",
    "win.wav",   "lose.wav", "new_message.wav", "left_room.wav", "something_new.wav",
};

}  // namespace

void AudioManager::Play(AudioListing audio) {
    // A call before a manager exists, or with sound off, is silently dropped.
    if (!instance || !SettingData::Sound) return;
    const int index = static_cast<int>(audio);
    if (index < 0 || static_cast<size_t>(index) >= instance->_au.size()) return;
    if (IAudioSource* source = instance->_au[static_cast<size_t>(index)].get()) source->Play();
}

void AudioManager::OnTurnAudio(bool on) {
    for (auto& source : _au)
        if (source) source->SetVolume(on ? 1.0f : 0.0f);
}

void AudioManager::SceneLoaded() {
    if (instance && instance->mListening) instance->OnTurnAudio(SettingData::Sound);
}

std::string AudioManager::FileName(AudioListing audio) {
    const int index = static_cast<int>(audio);
    return index >= 0 && index < AudioListingCount ? FileNames[index] : "";
}

void AudioManager::LoadSources(IAudioDevice& device, const std::string& folder) {
    _au.clear();
    // Each result gets a slot, even a null one, so later sounds keep their index.
    for (int i = 0; i < AudioListingCount; ++i) _au.push_back(device.LoadEffect(folder + "/" + FileNames[i]));
}

void AudioManager::OnCreated() { instance = this; }
void AudioManager::OnBecameActive() { mListening = true; }
void AudioManager::OnBecameInactive() { mListening = false; }

void AudioManager::OnDestroyed() {
    // Play is static: it must never reach a manager that is gone.
    if (instance == this) instance = nullptr;
}
