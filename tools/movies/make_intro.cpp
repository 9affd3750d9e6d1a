// Encodes the intro movie of the sample game: Intro.ogv (Ogg Theora,
// 640 x 360) and its separate sound Intro.ogg (Ogg Vorbis, synthesised here).
// The frames are drawn by tools/art/make_art.py and read from standard input:
//   /usr/bin/python3 tools/art/make_art.py --movie-frames | make_intro <data/Movies folder>
// Input: one line "VEILMARK-FRAMES <width> <height> <count> <fps>", then the
// frames, each width x height pixels of 4 bytes in Cairo's order (blue,
// green, red, alpha). The output depends only on the frames and the
// encoders, so a run again gives the same bytes.
#include "../audio/Synth.h"
#include "MovieWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace moviewriter;

namespace {

// The movie's sound: surf, a low pad under the lighthouse and three bell
// strokes as the title rises.
std::vector<float> IntroSound(double seconds)
{
    using namespace synth;
    Samples s(Len(seconds));
    Noise rnd(21);
    double y1 = 0, y2 = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        const double swell = 0.5 - 0.5 * std::cos(2 * kPi * t / 4.0);
        const double cutoff = 300 + 1200 * swell * swell;
        const double a = 1.0 - std::exp(-2 * kPi * cutoff / kRate);
        y1 += a * (rnd.Next() - y1);
        y2 += a * (y1 - y2);
        s[i] = float(0.8 * y2 * (0.3 + 0.7 * swell));
    }
    Pad(s, 0.5, {Note(-33), Note(-21), Note(-17), Note(-12)}, 0.25, seconds - 0.5, false);
    const double titleAt = seconds - 3.5;
    Bell(s, titleAt, Note(3), 0.30, 0.7);
    Bell(s, titleAt + 0.45, Note(7), 0.25, 0.7);
    Bell(s, titleAt + 0.9, Note(12), 0.25, 0.9);
    // fade in and out
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        s[i] = float(s[i] * std::min(1.0, t / 0.8) * std::min(1.0, (seconds - t) / 0.6));
    }
    Normalise(s, 0.6);
    return s;
}

// The game plays the intro with its green key on: wherever green exceeds
// both red and blue, green is replaced by blue (and a large excess fades the
// pixel out). Warm whites and yellow light over the blue night come close to
// that, and the encoder's lossy coding (and its halved chroma) moves colours
// by a few levels, tipping some of them over, which shows as pink blocks. So in every pixel that is not key green, green stays clearly
// below the larger of red and blue, or else no more than a level or three
// above blue, where the replacement would not show. The limit follows the
// colour smoothly, so gradients stay smooth. Key green (and the antialiased
// rim into it) stays as drawn.
Rgb KeepClearOfTheKey(Rgb c)
{
    const int kKeyExcess = 64;  // green above both others by more: key
    const int kBelow = 12;      // the margin below the larger other
    const int kUnseen = 3;      // a green-to-blue change that does not show
    if (c.g - std::max(c.r, c.b) > kKeyExcess)
        return c;
    c.g = std::min(c.g, std::max(std::max(c.r, c.b) - kBelow, c.b + kUnseen));
    return c;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_art.py --movie-frames | make_intro <data/Movies folder>\n");
        return 2;
    }
    int width = 0, height = 0, count = 0, fps = 0;
    if (std::scanf("VEILMARK-FRAMES %d %d %d %d", &width, &height, &count, &fps) != 4 || std::getchar() != '\n' ||
        width <= 0 || height <= 0 || count <= 0 || fps <= 0 || width > 4096 || height > 4096) {
        std::fprintf(stderr, "make_intro: the input does not start with a frame header\n");
        return 1;
    }
    std::vector<unsigned char> frame(size_t(width) * height * 4);
    int loaded = -1;
    bool ok = true;

    MovieSettings s;
    s.pictureWidth = width;
    s.pictureHeight = height;
    s.fps = fps;
    s.frames = count;
    s.quality = 60;
    s.paint = [&](int f, int x, int y) {
        while (loaded < f) {
            if (std::fread(frame.data(), 1, frame.size(), stdin) != frame.size()) {
                if (ok) std::fprintf(stderr, "make_intro: the input ends before frame %d\n", loaded + 1);
                ok = false;
                std::memset(frame.data(), 0, frame.size());
            }
            ++loaded;
        }
        // The coded frame is a multiple of 16 high: repeat the picture's edge.
        x = std::min(x, width - 1);
        y = std::min(y, height - 1);
        const unsigned char* p = &frame[(size_t(y) * width + x) * 4];
        return KeepClearOfTheKey(Rgb{p[2], p[1], p[0]});
    };
    const std::string dir = std::string(argv[1]) + "/";
    const Bytes video = Multiplex({TheoraPages(s)});
    if (!ok) return 1;
    ok &= WriteFile(dir + "Intro.ogv", video);
    ok &= WriteFile(dir + "Intro.ogg", Multiplex({VorbisPages(synth::kRate, IntroSound(double(count) / fps), 3)}));
    return ok ? 0 : 1;
}
