/*
 * Builds sound effects and a music loop as sums of decaying sine partials and filtered noise. Make
 * picks a recipe by name; the recipe sizes a buffer of doubles, mixes tones and noise into it by
 * addition, and passes it to Finish, which fades the ends, scales to a peak and rounds to 16-bit
 * samples. ToWav turns the finished clip into file bytes. Recipes keep no state between calls and
 * the noise has a fixed seed, so a name gives the same clip each time.
 */
#include "platform/audio/sound_synth.h"

#include <algorithm>
#include <cmath>

namespace SoundSynth {
namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Rate = SampleRate;

using Buffer = std::vector<double>;

// Rounds to the nearest sample: 0.003 s is 66.15, hence 66. Times must not be negative, since the
// cast would make them huge counts.
size_t Samples(double seconds) { return static_cast<size_t>(std::lround(seconds * Rate)); }

// Equal temperament around note 69 at 440 Hz; twelve steps double the pitch, so 81 gives 880 Hz
// and 57 gives 220 Hz.
double Midi(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// A struck or plucked tone: harmonics (ratio, level, decay per second) under a short attack.
struct Partial {
    double ratio;
    double level;
    // Exponent per second: at 55 the partial falls to 1/e after about 18 ms.
    double decay;
};

// Mixed in at `at` seconds; `wrap` folds the tail over the end of the buffer (for seamless loops).
void AddTone(Buffer& out, double at, double freq, double gain, double seconds, const std::vector<Partial>& partials,
             bool wrap = false, double bend = 0.0) {
    const size_t start = Samples(at);
    const size_t n = Samples(seconds);
    // The level rises over 4 ms, about 88 samples, so a tone entering in the middle of a buffer
    // does not click.
    const double attack = 0.004;
    for (const Partial& p : partials) {
        // Phase is summed sample by sample because the frequency moves while a bend settles; sin(2
        // * Pi * f * t) would give the wrong pitch during the glide.
        double phase = 0;
        for (size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / Rate;
            // The pitch starts at (1 + bend) times its target and closes in on it. With bend
            // -0.25, 760 Hz starts at 570 Hz and reaches about 668 Hz after 0.09 s.
            const double f = freq * p.ratio * (1.0 + bend * std::exp(-t * 8.0));
            phase += 2 * Pi * f / Rate;
            const double env = std::min(1.0, t / attack) * std::exp(-t * p.decay);
            size_t k = start + i;
            // Without wrap the tail is cut off here; with it, sample size() + 5 lands on sample 5.
            // Wrapping needs a non-empty buffer, or the modulo divides by zero.
            if (k >= out.size()) {
                if (!wrap) break;
                k %= out.size();
            }
            out[k] += gain * p.level * env * std::sin(phase);
        }
    }
}

// Deterministic noise, low-passed; for the knock of wood on wood.
void AddNoise(Buffer& out, double at, double gain, double decay, double smoothing) {
    uint32_t state = 0x2545F491u;
    double low = 0;
    const size_t start = Samples(at);
    for (size_t i = start; i < out.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        // The low 8 bits are dropped because they repeat quickly in this kind of generator; the
        // upper 24 map to -1 up to just below 1.
        const double white = static_cast<double>(state >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
        // One-pole low-pass: smoothing 1 would pass the noise unchanged, while 0.08 moves 8% of
        // the way to each new value and leaves a dull rumble.
        low += (white - low) * smoothing;
        const double t = static_cast<double>(i - start) / Rate;
        const double env = std::exp(-t * decay);
        // There is no length argument: the noise ends once it is inaudible, after about 18 ms at
        // decay 500, or at the end of the buffer.
        if (env < 1e-4) break;
        out[i] += gain * env * low;
    }
}

// The uneven ratios avoid a clear harmonic pitch, and the higher partials die first, so the knock
// dulls as it fades.
const std::vector<Partial> Wood = {{1.0, 1.0, 55}, {2.41, 0.55, 90}, {3.93, 0.25, 140}};
const std::vector<Partial> Bell = {{1.0, 1.0, 7}, {2.0, 0.35, 11}, {2.76, 0.3, 14}, {5.4, 0.12, 22}};
const std::vector<Partial> Soft = {{1.0, 1.0, 9}, {2.0, 0.18, 16}};
const std::vector<Partial> Pluck = {{1, 1.0, 2.2},  {2, 0.45, 3.2}, {3, 0.28, 4.4}, {4, 0.16, 5.8},
                                    {5, 0.1, 7.0},  {6, 0.06, 8.5}, {7, 0.04, 10}};
const std::vector<Partial> Gong = {{1.0, 1.0, 1.6}, {1.52, 0.6, 2.0}, {2.03, 0.45, 2.6},
                                   {2.68, 0.3, 3.2}, {3.4, 0.2, 4.0}, {4.1, 0.12, 5.0}};

// The scale comes from the loudest sample after the fades, so gains in a recipe set only the
// balance of its parts. `peak` is a fraction of full scale and must not exceed 1, or samples would
// not fit in int16_t.
Clip Finish(Buffer buf, double peak) {
    // Short fades so that no clip starts or stops with a click.
    const size_t fade = std::min(buf.size() / 2, Samples(0.003));
    // Both ends ramp in one pass; capping the fade at half the buffer keeps the ramps from
    // overlapping in a very short clip.
    for (size_t i = 0; i < fade; ++i) {
        const double g = static_cast<double>(i) / static_cast<double>(fade);
        buf[i] *= g;
        buf[buf.size() - 1 - i] *= g;
    }
    double top = 0;
    for (double v : buf) top = std::max(top, std::abs(v));
    Clip clip;
    clip.samples.reserve(buf.size());
    // A silent or empty buffer gets scale 0 instead of a division by zero. Peak 0.45 puts the
    // loudest sample at 14745.
    const double scale = top > 0 ? peak * 32767.0 / top : 0.0;
    for (double v : buf) clip.samples.push_back(static_cast<int16_t>(std::lround(v * scale)));
    return clip;
}

Clip Click() {
    Buffer b(Samples(0.03));
    AddTone(b, 0, 1800, 0.6, 0.03, {{1.0, 1.0, 260}});
    AddNoise(b, 0, 0.5, 500, 0.5);
    return Finish(std::move(b), 0.45);
}

Clip Move() {
    Buffer b(Samples(0.11));
    AddTone(b, 0, 520, 1.0, 0.11, Wood);
    AddNoise(b, 0, 0.6, 350, 0.35);
    return Finish(std::move(b), 0.7);
}

Clip Hit() {
    Buffer b(Samples(0.2));
    AddTone(b, 0, 340, 1.0, 0.2, Wood);
    AddNoise(b, 0, 0.9, 220, 0.45);
    // A second, higher knock 14 ms later; it ends at 0.194 s, inside the 0.2 s buffer.
    AddTone(b, 0.014, 610, 0.8, 0.18, Wood);
    AddNoise(b, 0.014, 0.6, 260, 0.4);
    return Finish(std::move(b), 0.9);
}

Clip Select() {
    Buffer b(Samples(0.09));
    AddTone(b, 0, 760, 1.0, 0.09, {{1.0, 1.0, 38}, {2.0, 0.2, 60}}, false, -0.25);
    return Finish(std::move(b), 0.5);
}

Clip Check() {
    Buffer b(Samples(0.6));
    AddTone(b, 0, Midi(84), 1.0, 0.6, Bell);
    AddTone(b, 0.17, Midi(84), 0.9, 0.43, Bell);
    return Finish(std::move(b), 0.8);
}

Clip BattleStart() {
    Buffer b(Samples(1.8));
    AddNoise(b, 0, 0.35, 30, 0.08);
    AddTone(b, 0, 98, 1.0, 1.8, Gong, false, 0.02);
    AddTone(b, 0.0, 196, 0.25, 1.8, Bell);
    return Finish(std::move(b), 0.85);
}

// Starts the notes `step` seconds apart; each rings on to the end of the clip, and the last is
// louder to close the phrase. The last start must lie before `length`: for "win" it is 5 * 0.11 =
// 0.55 s of 1.4 s.
Clip Notes(double length, double step, const std::vector<double>& notes, const std::vector<Partial>& voice,
           double peak) {
    Buffer b(Samples(length));
    for (size_t i = 0; i < notes.size(); ++i) {
        const double at = step * static_cast<double>(i);
        AddTone(b, at, Midi(notes[i]), i + 1 == notes.size() ? 1.0 : 0.8, length - at, voice);
    }
    return Finish(std::move(b), peak);
}

// A seamless loop on the D major pentatonic scale: plucked melody, low plucked roots, a quiet pad.
Clip Music() {
    // 96 beats a minute make a beat 0.625 s, so six bars of four beats last 15 s.
    constexpr double beat = 60.0 / 96.0;
    constexpr int bars = 6;
    Buffer b(Samples(beat * 4 * bars));
    struct Note {
        double beats;
        int midi;  // 0 is a rest
    };
    // The beats of each bar add up to 4; a bar that did not would shift the melody against the
    // roots below.
    const std::vector<Note> melody = {
        {1, 69}, {0.5, 71}, {0.5, 69}, {1, 66}, {1, 64},  // bar 1
        {1.5, 62}, {0.5, 64}, {1, 66}, {1, 69},           // bar 2
        {1, 71}, {0.5, 74}, {0.5, 71}, {1, 69}, {1, 66},  // bar 3
        {2, 64}, {1, 66}, {1, 64},                        // bar 4
        {1, 74}, {0.5, 76}, {0.5, 74}, {1, 71}, {1, 69},  // bar 5
        {1, 66}, {1, 64}, {2, 62},                        // bar 6
    };
    double at = 0;
    for (const Note& n : melody) {
        // A note rings for 2.5 s whatever its beats, which only decide when the next one starts.
        // Wrapping carries late notes into the opening of the loop.
        if (n.midi) AddTone(b, at * beat, Midi(n.midi), 0.55, 2.5, Pluck, true);
        at += n.beats;
    }
    const int roots[bars] = {38, 38, 43, 45, 47, 38};
    for (int bar = 0; bar < bars; ++bar) {
        const double start = bar * 4 * beat;
        AddTone(b, start, Midi(roots[bar]), 0.5, 3.0, Pluck, true);
        AddTone(b, start + 2 * beat, Midi(roots[bar] + 7), 0.3, 2.0, Pluck, true);
        // The pad swells and fades within its bar, so bars join without a seam.
        const size_t from = Samples(start);
        const size_t len = Samples(4 * beat);
        for (size_t i = 0; i < len && from + i < b.size(); ++i) {
            const double t = static_cast<double>(i) / Rate;
            // Squared below, this half sine is zero and flat at both bar lines, so each bar can
            // restart its phase at a new pitch without a jump.
            const double env = std::sin(Pi * static_cast<double>(i) / static_cast<double>(len));
            const double f = Midi(roots[bar] + 12);
            b[from + i] += 0.06 * env * env * (std::sin(2 * Pi * f * t) + 0.5 * std::sin(2 * Pi * f * 1.5 * t));
        }
    }
    // A soft echo, folded around the loop point; a few rounds let the tail settle.
    const size_t delay = Samples(beat * 0.75);
    Buffer wet = b;
    // Each round adds 0.22 of the signal one delay earlier to the dry mix; adding wet.size() first
    // keeps the unsigned index from underflowing. The opening samples read the loop's end from the
    // previous round, and that error shrinks to about 0.2% after four rounds.
    for (int round = 0; round < 4; ++round)
        for (size_t i = 0; i < wet.size(); ++i) wet[i] = b[i] + 0.22 * wet[(i + wet.size() - delay) % wet.size()];
    Clip clip = Finish(std::move(wet), 0.7);
    return clip;
}

}  // namespace

// A name added here also needs a branch in Make, or it yields an empty clip.
const std::vector<std::string>& Names() {
    static const std::vector<std::string> names = {"click", "move", "hit",        "select",    "check",         "battle_start",
                                                   "win",   "lose", "new_message", "left_room", "something_new", "music"};
    return names;
}

Clip Make(std::string_view name) {
    if (name == "click") return Click();
    if (name == "move") return Move();
    if (name == "hit") return Hit();
    if (name == "select") return Select();
    if (name == "check") return Check();
    if (name == "battle_start") return BattleStart();
    if (name == "win") return Notes(1.4, 0.11, {72, 74, 76, 79, 81, 84}, Pluck, 0.8);
    if (name == "lose") return Notes(1.5, 0.22, {76, 74, 71, 69, 64}, Soft, 0.65);
    if (name == "new_message") return Notes(0.5, 0.09, {83, 88}, Bell, 0.6);
    if (name == "left_room") return Notes(0.55, 0.13, {76, 69}, Soft, 0.5);
    if (name == "something_new") return Notes(0.8, 0.05, {84, 88, 91, 96, 100}, Bell, 0.6);
    if (name == "music") return Music();
    return {};
}

std::vector<uint8_t> ToWav(const Clip& clip) {
    const uint32_t dataBytes = static_cast<uint32_t>(clip.samples.size() * 2);
    std::vector<uint8_t> out(44 + static_cast<size_t>(dataBytes));
    size_t at = 0;
    // Writes the low byte first, as RIFF requires, whatever the machine's own byte order.
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out[at++] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out[at++] = static_cast<uint8_t>(t[i]);
    };
    tag("RIFF");
    // Counts what follows this field: the 44 header bytes less the first 8, plus the data.
    put(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(static_cast<uint32_t>(clip.rate), 4);
    put(static_cast<uint32_t>(clip.rate * 2), 4);
    put(2, 2);   // bytes per frame
    put(16, 2);  // bits per sample
    tag("data");
    put(dataBytes, 4);
    // The cast keeps the two's-complement bits, so -2 is written as FE FF.
    for (int16_t s : clip.samples) put(static_cast<uint16_t>(s), 2);
    return out;
}

}  // namespace SoundSynth
