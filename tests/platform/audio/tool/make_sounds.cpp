// Writes the game's synthesised sounds as WAV files: make_sounds <folder>
// (the shipped ones live in assets/sounds; rerun this after changing a recipe).
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/audio/sound_synth.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    for (const std::string& name : SoundSynth::Names()) {
        const auto wav = SoundSynth::ToWav(SoundSynth::Make(name));
        const std::string path = std::string(argv[1]) + "/" + name + ".wav";
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
        if (!f) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
