// Plays a sound file through the audiere stand-in on the real output, to hear
// the mixer and the SDL2 backend at work:
//   play_sound [file]     (default: the sample tone tests/fixtures/audio/tone.ogg)
// Exits 1 when no audio device answers or the file cannot be decoded.
#include <audiere.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    const std::string file = argc > 1 ? argv[1] : std::string(VEILMARK_SOURCE_DIR) + "/tests/fixtures/audio/tone.ogg";
    audiere::AudioDevicePtr device(audiere::AdrOpenDevice(nullptr, "global=false"));
    if (!device) {
        std::fprintf(stderr, "no audio device\n");
        return 1;
    }
    audiere::SampleSourcePtr source(audiere::AdrOpenSampleSource(file.c_str()));
    if (!source) {
        std::fprintf(stderr, "cannot decode %s\n", file.c_str());
        return 1;
    }
    int channels = 0, rate = 0;
    audiere::SampleFormat format;
    source->getFormat(channels, rate, format);
    audiere::OutputStreamPtr stream(audiere::AdrOpenSound(device.get(), source.get(), true));
    if (!stream) {
        std::fprintf(stderr, "cannot open a stream on %s\n", file.c_str());
        return 1;
    }
    std::printf("%s: %d channel(s), %d Hz, %d frames, on \"%s\"\n", file.c_str(), channels, rate,
                stream->getLength(), device->getName());
    stream->play();
    while (stream->isPlaying()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return 0;
}
