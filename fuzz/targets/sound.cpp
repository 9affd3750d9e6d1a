// Sound files (PCM WAV, Ogg Vorbis) opened as the game opens them: through
// audiere as a sample source, read to the end, sought and reset, then loaded
// by the audio manager as a sound decoded whole and as streamed music, and
// played for a moment on the headless device.
#include <audiere.h>

#include <vector>

#include "Tessarin/Audio/AudioManager.h"
#include "clock.h"
#include "support/FuzzSupport.h"

namespace {

// Reads at most `limit` frames; returns how many came.
long ReadFrames(audiere::SampleSource& source, int channels, long limit) {
    std::vector<int16_t> buffer(size_t(4096) * size_t(channels > 0 ? channels : 1) * 2);
    long total = 0;
    while (total < limit) {
        const int got = source.read(4096, buffer.data());
        if (got < 0 || got > 4096) fuzz::Fail("a read returned " + std::to_string(got) + " frames of 4096");
        if (got == 0) break;
        total += got;
    }
    return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Engine();
    static AudioManager* manager = [] {
        auto* am = new AudioManager();
        if (!am->OpenDevice()) fuzz::Fail("no headless audio device");
        return am;
    }();
    const std::string path = fuzz::WriteScratch("sound.bin", data, size);

    {
        audiere::SampleSourcePtr source(audiere::AdrOpenSampleSource(path.c_str()));
        if (source) {
            int channels = 0, rate = 0;
            audiere::SampleFormat format;
            source->getFormat(channels, rate, format);
            if (channels < 1 || channels > 2 || rate <= 0)
                fuzz::Fail("a source opened with " + std::to_string(channels) + " channels at " +
                           std::to_string(rate) + " Hz");
            ReadFrames(*source, channels, 1L << 22);
            if (source->isSeekable()) {
                const int length = source->getLength();
                source->setPosition(length / 2);
                ReadFrames(*source, channels, 4096);
                source->setPosition(length);
                ReadFrames(*source, channels, 4096);
            }
            source->reset();
            ReadFrames(*source, channels, 4096);
        }
    }

    if (manager->LoadSound("s", path, 1.0f)) manager->PlaySound("s", false);
    if (manager->LoadMusic("m", path, 1.0f)) manager->PlayMusic("m", false);
    for (int frame = 0; frame < 4; ++frame) {
        platform::AdvanceManualClock(50);
        manager->Update(0.05f);
    }
    manager->ReleaseAll();
    return 0;
}
