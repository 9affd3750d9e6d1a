// PCM WAV: a RIFF "WAVE" file with a "fmt " chunk describing 8-bit unsigned or
// 16-bit signed little-endian samples in one or two channels, and a "data"
// chunk. Fields are read one by one in little-endian order; every chunk is
// checked against the end of the file.
#include <algorithm>
#include <cstring>

#include "platform/mixer/decoders.h"

namespace platform {
namespace mixer {

namespace {

// Built from single bytes, so the result does not depend on host byte order or alignment.
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

class WavDecoder : public PcmSource {
public:
    // data_ points into file_'s bytes, and holding file_ keeps them valid.
    WavDecoder(Bytes file, size_t dataOffset, int64_t frames, int channels, int rate, int bits)
        : file_(std::move(file)),
          data_(file_->data() + dataOffset),
          frames_(frames),
          channels_(channels),
          rate_(rate),
          bytesPerSample_(bits / 8) {}

    int Channels() const override { return channels_; }
    int SampleRate() const override { return rate_; }
    int64_t LengthFrames() const override { return frames_; }
    int64_t Tell() const override { return pos_; }

    bool Seek(int64_t frame) override {
        if (frame < 0 || frame > frames_) return false;
        pos_ = frame;
        return true;
    }

    int Read(int16_t* out, int frames) override {
        // Capped by the frames left: with 10 left, a 1024-frame Read gives 10 and then 0.
        const int n = int(std::min<int64_t>(std::max(frames, 0), frames_ - pos_));
        const size_t count = size_t(n) * channels_;
        const uint8_t* p = data_ + size_t(pos_) * channels_ * bytesPerSample_;
        if (bytesPerSample_ == 1) {
            // 8-bit WAV is unsigned with 128 as silence: byte 0 gives -32768, 128 gives 0 and 255
            // gives 32512.
            for (size_t i = 0; i < count; ++i) out[i] = int16_t((int(p[i]) - 128) * 256);
        } else {
            // 16-bit samples are assembled from bytes and reinterpreted as signed: bytes FF 7F
            // give 32767.
            for (size_t i = 0; i < count; ++i) out[i] = int16_t(Le16(p + 2 * i));
        }
        pos_ += n;
        return n;
    }

private:
    Bytes file_;
    const uint8_t* data_;
    int64_t frames_;
    int channels_;
    int rate_;
    int bytesPerSample_;
    int64_t pos_ = 0;
};

}  // namespace

std::unique_ptr<PcmSource> OpenWavDecoder(Bytes file, std::string* error) {
    const uint8_t* d = file->data();
    const size_t size = file->size();
    if (size < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) {
        *error = "not a RIFF WAVE file";
        return nullptr;
    }
    bool haveFormat = false;
    uint16_t format = 0, channels = 0, blockAlign = 0, bits = 0;
    uint32_t rate = 0;
    bool haveData = false;
    size_t dataOffset = 0;
    uint32_t dataSize = 0;

    // Chunks start after the 12-byte RIFF header.
    size_t at = 12;
    // The scan stops at the first data chunk, so a fmt chunk placed after it is never seen.
    while (at + 8 <= size && !haveData) {
        const uint8_t* chunk = d + at;
        const uint32_t chunkSize = Le32(chunk + 4);
        const size_t body = at + 8;
        // body never passes size, because the loop requires at + 8 <= size.
        const size_t left = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // Both the declared size and the bytes actually present must cover the 16 bytes read
            // below.
            if (chunkSize < 16 || left < 16) {
                *error = "truncated format chunk";
                return nullptr;
            }
            const uint8_t* f = d + body;
            format = Le16(f);
            channels = Le16(f + 2);
            rate = Le32(f + 4);
            // Offsets 8 to 11 hold the byte rate, which is not read.
            blockAlign = Le16(f + 12);
            bits = Le16(f + 14);
            if (format == kFormatExtensible) {
                // The sub-format's first two bytes carry the real format tag.
                if (chunkSize < 40 || left < 40) {
                    *error = "truncated format chunk";
                    return nullptr;
                }
                // Offset 24 is the start of the sub-format, past the extension size, valid bits
                // and channel mask.
                format = Le16(f + 24);
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (chunkSize > left) {
                *error = "data chunk runs past the end of the file";
                return nullptr;
            }
            dataOffset = body;
            dataSize = chunkSize;
            haveData = true;
        }
        // An oversized chunk ends the scan; chunks already found still count.
        if (chunkSize > left) break;  // a trailing chunk cut short: nothing more to find
        // Chunks are padded to even length: a 5-byte chunk at 12 puts the next one at 12 + 8 + 5 +
        // 1 = 26.
        at = body + chunkSize + (chunkSize & 1);
    }

    if (!haveFormat) {
        *error = "no format chunk";
        return nullptr;
    }
    if (format != kFormatPcm) {
        *error = "not PCM data";
        return nullptr;
    }
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16)) {
        *error = "only 8 or 16-bit mono or stereo PCM is supported";
        return nullptr;
    }
    // blockAlign must equal one frame's bytes: stereo 16-bit needs 4.
    if (rate < 1000 || rate > 384000 || blockAlign != channels * bits / 8) {
        *error = "inconsistent format chunk";
        return nullptr;
    }
    if (!haveData) {
        *error = "no data chunk";
        return nullptr;
    }
    // Trailing bytes short of a full frame are dropped: 10 bytes with blockAlign 4 give 2 frames.
    const int64_t frames = dataSize / blockAlign;
    return std::make_unique<WavDecoder>(std::move(file), dataOffset, frames, channels, int(rate), bits);
}

}  // namespace mixer
}  // namespace platform
