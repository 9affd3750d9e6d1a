// Writes the movie fixtures of the scene tests:
//   make_movies tests/fixtures/Tessarin/Scene
// Every picture is painted here; nothing is taken from elsewhere.
#include "MovieWriter.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace moviewriter;

namespace {

const double kPi = 3.14159265358979323846;

std::vector<float> Chime(int rate, double seconds, double hz, double every)
{
    std::vector<float> s(size_t(rate * seconds));
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / rate;
        const double since = std::fmod(t, every);
        const double env = std::exp(-since * 4.0);
        s[i] = float(0.3 * env * (std::sin(2 * kPi * hz * t) + 0.5 * std::sin(2 * kPi * hz * 2.01 * t)));
    }
    return s;
}

Bytes Flatten(const std::vector<Page>& pages)
{
    return Multiplex({pages});
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_movies <fixture folder>\n");
        return 2;
    }
    const std::string fixtures = std::string(argv[1]) + "/";
    bool ok = true;

    // Ten flat grey frames at 10 fps, frame f of level 20 + 20 f, beside a
    // Vorbis stream of a lower serial number that the player must skip; and a
    // separate sound shorter than the video.
    MovieSettings frames;
    frames.pictureWidth = 16;
    frames.pictureHeight = 16;
    frames.fps = 10;
    frames.frames = 10;
    frames.serial = 2;
    frames.paint = [](int f, int, int) { return Rgb{20 + 20 * f, 20 + 20 * f, 20 + 20 * f}; };
    ok &= WriteFile(fixtures + "frames.ogv",
                    Multiplex({VorbisPages(22050, Chime(22050, 1.0, 440, 1.0), 1), TheoraPages(frames)}));
    ok &= WriteFile(fixtures + "frames_sound.ogg", Flatten(VorbisPages(22050, Chime(22050, 0.65, 660, 1.0), 7)));

    // Four flat quadrants (key green, red, blue, light grey) in a picture that
    // lies off the coded frame's corner, in each chroma format; the rest of
    // the coded frame is magenta.
    const th_pixel_fmt formats[] = {TH_PF_420, TH_PF_422, TH_PF_444};
    const char* names[] = {"quadrants_420.ogv", "quadrants_422.ogv", "quadrants_444.ogv"};
    for (int i = 0; i < 3; ++i) {
        MovieSettings q;
        q.pictureWidth = 24;
        q.pictureHeight = 16;
        q.pictureX = 4;
        q.pictureY = 2;
        q.format = formats[i];
        q.frames = 2;
        q.paint = [](int, int x, int y) {
            x -= 4;
            y -= 2;
            if (x < 0 || y < 0 || x >= 24 || y >= 16)
                return Rgb{255, 0, 255};
            if (y < 8)
                return x < 12 ? Rgb{40, 200, 40} : Rgb{200, 40, 40};
            return x < 12 ? Rgb{40, 40, 200} : Rgb{200, 200, 200};
        };
        ok &= WriteFile(fixtures + names[i], Flatten(TheoraPages(q)));
    }
    return ok ? 0 : 1;
}
