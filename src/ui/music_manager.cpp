/*
 * Plays one looping track and switches it by volume; LoadSource has to run before OnStart applies
 * the saved switch, because Turn does nothing while bgMusic is null.
 */
#include "ui/music_manager.h"

#include "core/setting_data.h"

void MusicManager::Turn(bool on) {
    if (!bgMusic) return;
    bgMusic->SetLoop(true);
    bgMusic->SetVolume(on ? 1.0f : 0.0f);
    if (on && !bgMusic->IsPlaying()) bgMusic->Play();
}

void MusicManager::LoadSource(IAudioDevice& device, const std::string& folder) {
    bgMusic = device.LoadMusic(folder + "/" + FileName);
    if (bgMusic) bgMusic->SetLoop(true);
}

void MusicManager::OnCreated() { instance = this; }
void MusicManager::OnStart() { Turn(SettingData::Music); }

void MusicManager::OnDestroyed() {
    if (instance == this) instance = nullptr;
}
