#pragma once
// An audio device that plays nothing and records what was asked of it, for tests.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_device.h"

class FakeAudioSource : public IAudioSource {
public:
    explicit FakeAudioSource(std::string p = "") : path(std::move(p)) {}
    void Play() override {
        ++playCount;
        playing = true;
        position = 0;
    }
    void Stop() override {
        ++stopCount;
        playing = false;
        position = 0;
    }
    bool IsPlaying() const override { return playing; }
    void SetVolume(float v) override { volume = std::clamp(v, 0.0f, 1.0f); }
    float Volume() const override { return volume; }
    void SetLoop(bool l) override { loop = l; }

    // Lets a test move time on: a playing source advances; a one-shot clip ends after its length.
    void Advance(double seconds) {
        if (!playing) return;
        position += seconds;
        if (!loop && position >= length) {
            playing = false;
            position = 0;
        }
    }

    std::string path;
    int playCount = 0;
    int stopCount = 0;
    bool playing = false;
    bool loop = false;
    float volume = 1.0f;
    double position = 0;
    double length = 0.5;
};

class FakeAudioDevice : public IAudioDevice {
public:
    bool Available() const override { return available; }
    std::unique_ptr<IAudioSource> LoadEffect(const std::string& path) override { return Make(path, effects); }
    std::unique_ptr<IAudioSource> LoadMusic(const std::string& path) override { return Make(path, music); }

    bool available = true;
    // Paths that fail to load.
    std::vector<std::string> missing;
    // Borrowed views of what was handed out; valid while their owner keeps them.
    std::vector<FakeAudioSource*> effects;
    std::vector<FakeAudioSource*> music;

private:
    std::unique_ptr<IAudioSource> Make(const std::string& path, std::vector<FakeAudioSource*>& into) {
        if (!available || std::find(missing.begin(), missing.end(), path) != missing.end()) return nullptr;
        auto s = std::make_unique<FakeAudioSource>(path);
        into.push_back(s.get());
        return s;
    }
};
