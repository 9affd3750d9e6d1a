// Writes the small sound files the audio tests read:
//   make_audio_fixtures <folder>
// Output (all synthesized here, deterministic for one libvorbisenc version):
//   level_22050_mono16.wav   11,025 frames of the constant level 10000 (half a second)
//   level_44100_stereo16.wav 4,410 frames, left 8000, right -8000
//   level_11025_mono8.wav    2,205 frames of the unsigned byte 192 (level 16384)
//   truncated.wav            level_22050_mono16.wav cut in the middle of its data
//   tone_22050_mono.ogg      one second of 440 Hz at 22,050 Hz
//   tone_44100_stereo.ogg    a quarter second of 660 Hz at 44,100 Hz
//   corrupt_header.ogg       tone_22050_mono.ogg with its identification header overwritten
//   garbage_audio.ogg        tone_22050_mono.ogg with the bytes after its headers scrambled
//   tone.ogg                 the sample tone: two seconds of 440 Hz with a soft start and end
#include "VorbisEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    Put16(b, uint16_t(v));
    Put16(b, uint16_t(v >> 16));
}
void PutTag(Bytes& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// A canonical PCM WAV: RIFF header, 16-byte format chunk, data chunk.
Bytes Wav(int channels, int rate, int bits, const Bytes& data) {
    Bytes b;
    PutTag(b, "RIFF");
    Put32(b, uint32_t(36 + data.size()));
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, uint16_t(channels));
    Put32(b, uint32_t(rate));
    Put32(b, uint32_t(rate * channels * bits / 8));
    Put16(b, uint16_t(channels * bits / 8));
    Put16(b, uint16_t(bits));
    PutTag(b, "data");
    Put32(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes Level16(int frames, const std::vector<int16_t>& frame) {
    Bytes d;
    for (int i = 0; i < frames; ++i)
        for (int16_t s : frame) Put16(d, uint16_t(s));
    return d;
}

// Encodes interleaved float samples (-1..1) as Ogg Vorbis.
Bytes Vorbis(int channels, int rate, const std::vector<float>& samples) {
    Bytes out;
    vorbisencoder::EncodeVorbis(channels, rate, samples, 20240601, [&out](const ogg_page& p, double) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    });
    return out;
}

std::vector<float> Tone(int channels, int rate, int frames, double hz, double fadeSeconds) {
    std::vector<float> s(size_t(frames) * channels);
    const double kPi = 3.14159265358979323846;
    const double fadeFrames = fadeSeconds * rate;
    for (int i = 0; i < frames; ++i) {
        double gain = 0.5;
        if (fadeFrames > 0) {
            gain *= std::min(1.0, std::min(i / fadeFrames, (frames - 1 - i) / fadeFrames));
        }
        const float v = float(gain * std::sin(2 * kPi * hz * i / rate));
        for (int c = 0; c < channels; ++c) s[size_t(i) * channels + c] = v;
    }
    return s;
}

// Length of the Ogg pages holding the three Vorbis headers (the first two pages).
size_t HeaderPagesLength(const Bytes& ogg) {
    size_t at = 0;
    for (int page = 0; page < 2 && at + 27 <= ogg.size(); ++page) {
        const int segments = ogg[at + 26];
        size_t body = 0;
        for (int i = 0; i < segments; ++i) body += ogg[at + 27 + size_t(i)];
        at += 27 + size_t(segments) + body;
    }
    return at;
}

bool Write(const std::string& folder, const char* name, const Bytes& data) {
    const std::string path = folder + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;

    const Bytes level22 = Wav(1, 22050, 16, Level16(11025, {10000}));
    ok &= Write(dir, "level_22050_mono16.wav", level22);
    ok &= Write(dir, "level_44100_stereo16.wav", Wav(2, 44100, 16, Level16(4410, {8000, -8000})));
    ok &= Write(dir, "level_11025_mono8.wav", Wav(1, 11025, 8, Bytes(2205, 192)));
    ok &= Write(dir, "truncated.wav", Bytes(level22.begin(), level22.begin() + 44 + 11025));

    const Bytes tone22 = Vorbis(1, 22050, Tone(1, 22050, 22050, 440, 0));
    ok &= !tone22.empty() && Write(dir, "tone_22050_mono.ogg", tone22);
    ok &= Write(dir, "tone_44100_stereo.ogg", Vorbis(2, 44100, Tone(2, 44100, 11025, 660, 0)));

    Bytes corrupt = tone22;
    for (size_t i = 28; i < 58 && i < corrupt.size(); ++i) corrupt[i] = uint8_t(0xA5 ^ i);
    ok &= Write(dir, "corrupt_header.ogg", corrupt);

    Bytes garbage = tone22;
    uint32_t state = 12345;
    for (size_t i = HeaderPagesLength(tone22); i < garbage.size(); ++i) {
        state = state * 1103515245u + 12345u;
        garbage[i] = uint8_t(state >> 16);
    }
    ok &= Write(dir, "garbage_audio.ogg", garbage);

    const Bytes tone = Vorbis(2, 44100, Tone(2, 44100, 88200, 440, 0.05));
    ok &= Write(dir, "tone.ogg", tone);
    return ok ? 0 : 1;
}
