// Synthesises the sounds of the sample game "The Keeper's Lantern" and writes
// them as Ogg Vorbis files (mono, 22,050 Hz):
//   make_game_sounds <data/Sounds folder>
// Every sound is made here from tones, noise and envelopes; the noise comes
// from a fixed-seed generator, so a run again gives the same bytes (for one
// libvorbisenc version).
//   Click.ogg        a short wooden tick (button press)
//   Hover.ogg        a soft high blip (mouse over a button)
//   PickUp.ogg       a three-note bell chime (object found)
//   WrongClick.ogg   a low muffled thud (click on empty ground)
//   Hint.ogg         a rising shimmer (the hint)
//   ToolTake.ogg     a metallic clink (tool taken from the inventory)
//   ChestOpen.ogg    a creak and a thunk (the sea chest opens)
//   Curtain.ogg      a cloth swish (the curtain drawn aside)
//   LanternLight.ogg a whoosh and a warm swelling chord (the lantern relit)
//   SoundTest.ogg    a single soft bell (played while the sound slider moves)
//   Theme.ogg        the music theme, a gentle waltz that loops seamlessly
//   Sea.ogg          an ambient sea loop: slow swells of surf
#include "Synth.h"
#include "VorbisEncoder.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace synth;

// Ends a one-shot sound at silence over its last 15 ms, so it stops without a click.
Samples FadeOut(Samples s)
{
    const size_t n = std::min(s.size(), Len(0.015));
    for (size_t i = 0; i < n; ++i) s[s.size() - 1 - i] *= float(double(i) / double(n));
    return s;
}

bool Write(const std::string& path, const Samples& s)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "make_game_sounds: cannot write %s\n", path.c_str());
        return false;
    }
    bool written = true;
    const bool encoded = vorbisencoder::EncodeVorbis(1, kRate, s, 1, [f, &written](const ogg_page& page, double) {
        written = written && std::fwrite(page.header, 1, size_t(page.header_len), f) == size_t(page.header_len) &&
                  std::fwrite(page.body, 1, size_t(page.body_len), f) == size_t(page.body_len);
    });
    return std::fclose(f) == 0 && encoded && written;
}

Samples Click()
{
    Samples s(Len(0.08));
    Noise rnd(11);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        s[i] = float(std::exp(-t * 90) * (0.6 * std::sin(2 * kPi * 1900 * t) + 0.5 * rnd.Next()) +
                     0.5 * std::exp(-t * 60) * std::sin(2 * kPi * 520 * t));
    }
    LowPass(s, 5000);
    Normalise(s, 0.7);
    return s;
}

Samples Hover()
{
    Samples s(Len(0.09));
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        const double hz = 1300 + 2200 * t;
        s[i] = float(std::sin(2 * kPi * hz * t) * std::min(1.0, t / 0.01) * std::exp(-t * 40));
    }
    Normalise(s, 0.35);
    return s;
}

Samples PickUp()
{
    Samples s(Len(1.3));
    Bell(s, 0.00, Note(15), 0.5, 0.35);   // C6
    Bell(s, 0.08, Note(19), 0.45, 0.35);  // E6
    Bell(s, 0.16, Note(22), 0.45, 0.45);  // G6
    Bell(s, 0.24, Note(27), 0.30, 0.50);  // C7
    Normalise(s, 0.75);
    return s;
}

Samples WrongClick()
{
    Samples s(Len(0.3));
    Noise rnd(12);
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        phase += 2 * kPi * (95 - 120 * t) / kRate;
        s[i] = float(std::exp(-t * 18) * (std::sin(phase) + 0.4 * rnd.Next() * std::exp(-t * 60)));
    }
    LowPass(s, 700);
    Normalise(s, 0.8);
    return s;
}

Samples Hint()
{
    Samples s(Len(1.8));
    const int steps[] = {0, 4, 7, 12, 16, 19, 24, 28};
    for (int k = 0; k < 8; ++k)
        Bell(s, k * 0.09, Note(12 + steps[k]), 0.35 - k * 0.02, 0.25 + k * 0.03);
    Noise rnd(13);
    Samples air(s.size());
    for (size_t i = 0; i < air.size(); ++i) {
        const double t = double(i) / kRate;
        air[i] = float(rnd.Next() * std::sin(kPi * std::min(1.0, t / 1.2)) * 0.15);
    }
    LowPass(air, 3000);
    for (size_t i = 0; i < s.size(); ++i) s[i] += air[i];
    Normalise(s, 0.7);
    return s;
}

Samples ToolTake()
{
    Samples s(Len(0.6));
    Bell(s, 0.0, 1180, 0.5, 0.10);
    Bell(s, 0.05, 1730, 0.35, 0.08);
    Noise rnd(14);
    for (size_t i = 0; i < Len(0.02); ++i) s[i] += float(0.3 * rnd.Next());
    Normalise(s, 0.6);
    return s;
}

Samples ChestOpen()
{
    Samples s(Len(1.4));
    Noise rnd(15);
    // the creak: a buzzing, wavering tone through a low-pass
    double phase = 0;
    for (size_t i = 0; i < Len(0.9); ++i) {
        const double t = double(i) / kRate;
        const double hz = 180 + 90 * std::sin(2 * kPi * 1.4 * t) + 30 * std::sin(2 * kPi * 7 * t);
        phase += 2 * kPi * hz / kRate;
        const double saw = 2 * (phase / (2 * kPi) - std::floor(phase / (2 * kPi) + 0.5));
        const double grit = 0.7 + 0.3 * (std::sin(2 * kPi * 31 * t) > 0.6 ? 1.0 : 0.0);
        s[i] = float(0.5 * saw * grit * std::sin(kPi * t / 0.9));
    }
    LowPass(s, 1800);
    // the lid falling open: a thunk
    Samples thunk(s.size());
    for (size_t i = Len(0.95); i < thunk.size(); ++i) {
        const double t = double(i) / kRate - 0.95;
        thunk[i] = float(std::exp(-t * 20) * (std::sin(2 * kPi * 80 * t) + 0.5 * rnd.Next() * std::exp(-t * 50)));
    }
    LowPass(thunk, 900);
    for (size_t i = 0; i < s.size(); ++i) s[i] += 1.4f * thunk[i];
    Normalise(s, 0.75);
    return s;
}

Samples Curtain()
{
    Samples s(Len(0.9));
    Noise rnd(16);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        s[i] = float(rnd.Next() * std::pow(std::sin(kPi * t / 0.9), 2.0));
    }
    LowPass(s, 2500);
    LowPass(s, 2500);
    Normalise(s, 0.5);
    return s;
}

Samples LanternLight()
{
    Samples s(Len(3.0));
    Noise rnd(17);
    Samples whoosh(s.size());
    for (size_t i = 0; i < Len(1.0); ++i) {
        const double t = double(i) / kRate;
        whoosh[i] = float(rnd.Next() * std::sin(kPi * t) * 0.8);
    }
    LowPass(whoosh, 1200);
    Pad(s, 0.3, {Note(-9), Note(-5), Note(-2), Note(3)}, 0.5, 2.7, false);  // C, E, G, C
    Bell(s, 0.5, Note(15), 0.25, 0.6);
    Bell(s, 0.8, Note(22), 0.2, 0.7);
    for (size_t i = 0; i < s.size(); ++i) s[i] += whoosh[i];
    Normalise(s, 0.7);
    return s;
}

Samples SoundTest()
{
    Samples s(Len(0.5));
    Bell(s, 0.0, Note(10), 0.6, 0.15);
    Normalise(s, 0.6);
    return s;
}

// The theme: a waltz in A minor at 100 beats a minute, twelve bars, played
// round a circular buffer so that the tails of the last notes sound at the
// start and the loop has no seam.
Samples Theme()
{
    const double beat = 60.0 / 100.0;
    const int bars = 12;
    Samples s(Len(bars * 3 * beat));
    Noise rnd(18);
    // chord roots (semitones from A4) and their thirds and fifths
    const int chords[bars][3] = {{-24, -21, -17}, {-28, -24, -21}, {-33, -29, -26}, {-26, -22, -19},
                                 {-24, -21, -17}, {-28, -24, -21}, {-31, -28, -24}, {-26, -22, -19},
                                 {-28, -24, -21}, {-33, -29, -26}, {-26, -22, -19}, {-29, -25, -22}};
    // melody: (bar, beat, length in beats, semitones from A4)
    const double melody[][4] = {
        {0, 0, 2, 0},   {0, 2, 1, 3},   {1, 0, 2, 7},   {1, 2, 1, 5},   {2, 0, 2, 3},   {2, 2, 1, 2},
        {3, 0, 3, 0},   {4, 0, 2, 3},   {4, 2, 1, 7},   {5, 0, 2, 12},  {5, 2, 1, 10},  {6, 0, 2, 8},
        {6, 2, 1, 7},   {7, 0, 3, 5},   {8, 0, 2, 7},   {8, 2, 1, 8},   {9, 0, 2, 7},   {9, 2, 1, 3},
        {10, 0, 2, 5},  {10, 2, 1, 2},  {11, 0, 3, -1},
    };
    for (int b = 0; b < bars; ++b) {
        const double t0 = b * 3 * beat;
        Pad(s, t0, {Note(chords[b][0]), Note(chords[b][1] + 12), Note(chords[b][2] + 12)}, 0.10, 3 * beat + 0.3,
            true);
        Pluck(s, t0, Note(chords[b][0]), 0.30, 2.5, rnd, true);
        Pluck(s, t0 + beat, Note(chords[b][1] + 12), 0.18, 1.5, rnd, true);
        Pluck(s, t0 + 2 * beat, Note(chords[b][2] + 12), 0.18, 1.5, rnd, true);
    }
    for (const auto& m : melody)
        Flute(s, (m[0] * 3 + m[1]) * beat, Note(m[3]), 0.22, m[2] * beat * 0.95, true);
    LowPass(s, 6000, 1);
    Normalise(s, 0.6);
    return s;
}

// Surf: noise through a slowly opening and closing low-pass, in swells that
// divide the loop evenly, built round a circular buffer.
Samples Sea()
{
    const double seconds = 12.0;
    Samples s(Len(seconds));
    Noise rnd(19);
    Samples raw(s.size());
    for (float& v : raw) v = float(rnd.Next());
    const int swells = 3;
    double y1 = 0, y2 = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < s.size(); ++i) {
            const double t = double(i) / kRate;
            const double swell = 0.5 - 0.5 * std::cos(2 * kPi * swells * t / seconds);
            const double cutoff = 250 + 1400 * swell * swell;
            const double a = 1.0 - std::exp(-2 * kPi * cutoff / kRate);
            y1 += a * (raw[i] - y1);
            y2 += a * (y1 - y2);
            s[i] = float(y2 * (0.25 + 0.75 * swell));
        }
    Normalise(s, 0.5);
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_game_sounds <data/Sounds folder>\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    bool ok = true;
    ok &= Write(dir + "Click.ogg", FadeOut(Click()));
    ok &= Write(dir + "Hover.ogg", FadeOut(Hover()));
    ok &= Write(dir + "PickUp.ogg", FadeOut(PickUp()));
    ok &= Write(dir + "WrongClick.ogg", FadeOut(WrongClick()));
    ok &= Write(dir + "Hint.ogg", FadeOut(Hint()));
    ok &= Write(dir + "ToolTake.ogg", FadeOut(ToolTake()));
    ok &= Write(dir + "ChestOpen.ogg", FadeOut(ChestOpen()));
    ok &= Write(dir + "Curtain.ogg", FadeOut(Curtain()));
    ok &= Write(dir + "LanternLight.ogg", FadeOut(LanternLight()));
    ok &= Write(dir + "SoundTest.ogg", FadeOut(SoundTest()));
    ok &= Write(dir + "Theme.ogg", Theme());
    ok &= Write(dir + "Sea.ogg", Sea());
    return ok ? 0 : 1;
}
