#pragma once
#include <memory>
#include <string>

// One playable clip on a voice of its own, the way an audio source on a scene object behaves.
class IAudioSource {
public:
    virtual ~IAudioSource() = default;
    // Starts from the beginning; a source that is already playing starts over.
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;
    // 0 (silent) to 1 (full). A muted source keeps running, so unmuting continues where it is.
    virtual void SetVolume(float volume) = 0;
    virtual float Volume() const = 0;
    virtual void SetLoop(bool loop) = 0;
};

// Loads clips for the sound effects and the background music.
// A source may outlive the device that made them (the scene's nodes hold them to the end).
class IAudioDevice {
public:
    virtual ~IAudioDevice() = default;
    // False when no output could be opened: loads then give nothing and the game stays silent.
    virtual bool Available() const = 0;
    // A short effect, fully decoded in memory; effects overlap each other. Nothing when the file is unreadable.
    virtual std::unique_ptr<IAudioSource> LoadEffect(const std::string& path) = 0;
    // A streamed track; one track plays at a time. Nothing when the file is unreadable.
    virtual std::unique_ptr<IAudioSource> LoadMusic(const std::string& path) = 0;
};
