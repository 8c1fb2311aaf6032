#pragma once
// The game's own sound effects and music loop, synthesised from a few sine partials.
// The shipped WAV files are made from this code (see tests/platform/audio/tool), so a
// changed sound is a changed recipe here plus regenerated files.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace SoundSynth {

constexpr int SampleRate = 22050;

struct Clip {
    std::vector<int16_t> samples;  // mono
    int rate = SampleRate;
    double Seconds() const { return static_cast<double>(samples.size()) / rate; }
};

// The effect names, and "music" for the seamless background loop.
const std::vector<std::string>& Names();
// An empty clip for an unknown name.
Clip Make(std::string_view name);
// A canonical 44-byte-header PCM WAV file of the clip.
std::vector<uint8_t> ToWav(const Clip& clip);

}  // namespace SoundSynth
