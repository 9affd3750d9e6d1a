// Small synthesis helpers shared by the game's sound generator
// (tools/audio/make_game_sounds.cpp) and the intro movie's sound
// (tools/movies/make_intro.cpp): tones, bells, plucked strings, pads, noise
// from a fixed-seed generator and a one-pole low-pass. Mono float samples
// (-1..1) at 22,050 Hz.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace synth {

const double kPi = 3.14159265358979323846;
const int kRate = 22050;

typedef std::vector<float> Samples;

// A small fixed-seed generator: the same noise on every machine.
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed) {}
    double Next()  // -1..1
    {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 23) - 1.0;
    }
};

inline size_t Len(double seconds) { return size_t(seconds * kRate); }

inline double Note(double semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// Adds a bell-like tone: a few inharmonic partials with exponential decay.
inline void Bell(Samples& s, double start, double hz, double amp, double decay, bool wrap = false)
{
    static const double partials[][2] = {{1.0, 1.0}, {2.76, 0.35}, {5.40, 0.12}, {8.93, 0.05}};
    const size_t n = Len(decay * 6);
    const size_t at = Len(start);
    for (size_t i = 0; i < n; ++i) {
        size_t k = at + i;
        if (k >= s.size()) {
            if (!wrap) break;
            k %= s.size();
        }
        const double t = double(i) / kRate;
        const double attack = std::min(1.0, t / 0.004);
        double v = 0;
        for (const auto& p : partials)
            v += p[1] * std::sin(2 * kPi * hz * p[0] * t) * std::exp(-t * p[0] / decay);
        s[k] += float(amp * attack * v);
    }
}

// A plucked string (Karplus-Strong), added with wrap-around for loops.
inline void Pluck(Samples& s, double start, double hz, double amp, double seconds, Noise& rnd, bool wrap)
{
    const int period = std::max(2, int(std::lround(kRate / hz)));
    std::vector<double> line(static_cast<size_t>(period));
    for (double& v : line) v = rnd.Next();
    const size_t n = Len(seconds);
    const size_t at = Len(start);
    size_t pos = 0;
    for (size_t i = 0; i < n; ++i) {
        const double out = line[pos];
        const size_t next = (pos + 1) % size_t(period);
        line[pos] = 0.498 * (line[pos] + line[next]);
        pos = next;
        size_t k = at + i;
        if (k >= s.size()) {
            if (!wrap) break;
            k %= s.size();
        }
        const double fade = i + 2000 > n ? double(n - i) / 2000.0 : 1.0;
        s[k] += float(amp * out * fade);
    }
}

// A soft flute-like voice: sine with a little second harmonic and vibrato.
inline void Flute(Samples& s, double start, double hz, double amp, double seconds, bool wrap)
{
    const size_t n = Len(seconds);
    const size_t at = Len(start);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        const double env = std::min(1.0, t / 0.06) * std::min(1.0, (seconds - t) / 0.12);
        const double vib = 1.0 + 0.004 * std::sin(2 * kPi * 5.2 * t) * std::min(1.0, t / 0.3);
        phase += 2 * kPi * hz * vib / kRate;
        size_t k = at + i;
        if (k >= s.size()) {
            if (!wrap) break;
            k %= s.size();
        }
        s[k] += float(amp * env * (std::sin(phase) + 0.18 * std::sin(2 * phase)));
    }
}

// A warm pad chord: detuned sines, slow attack and release.
inline void Pad(Samples& s, double start, const std::vector<double>& hz, double amp, double seconds, bool wrap)
{
    const size_t n = Len(seconds);
    const size_t at = Len(start);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        const double env = std::min(1.0, t / 0.5) * std::min(1.0, (seconds - t) / 0.6);
        double v = 0;
        for (double f : hz)
            v += std::sin(2 * kPi * f * t) + 0.5 * std::sin(2 * kPi * f * 1.003 * t + 1.0);
        size_t k = at + i;
        if (k >= s.size()) {
            if (!wrap) break;
            k %= s.size();
        }
        s[k] += float(amp * env * v / double(hz.size()));
    }
}

// One-pole low-pass over the samples; `loops` passes round a loop make the
// filter's state at the start match its end.
inline void LowPass(Samples& s, double cutoff, int loops = 0)
{
    const double a = 1.0 - std::exp(-2 * kPi * cutoff / kRate);
    double y = 0;
    for (int pass = 0; pass <= loops; ++pass) {
        Samples out(s.size());
        for (size_t i = 0; i < s.size(); ++i) {
            y += a * (s[i] - y);
            out[i] = float(y);
        }
        if (pass == loops) s = out;
    }
}

inline void Normalise(Samples& s, double peak)
{
    double m = 1e-9;
    for (float v : s) m = std::max(m, double(std::fabs(v)));
    for (float& v : s) v = float(v * peak / m);
}

}  // namespace synth
