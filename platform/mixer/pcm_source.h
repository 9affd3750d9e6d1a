// Sources of 16-bit PCM for the mixer: whole buffers in memory and decoders
// (PCM WAV, Ogg Vorbis) reading from a file image held in memory. Frames are
// interleaved signed 16-bit samples of one or two channels at the source's own
// rate; every position and length here counts such frames.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
namespace mixer {

using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

class PcmSource {
public:
    virtual ~PcmSource() = default;

    virtual int Channels() const = 0;    // 1 or 2
    virtual int SampleRate() const = 0;  // frames per second, > 0
    // Number of frames from the start to the end of the data.
    virtual int64_t LengthFrames() const = 0;
    // Reads up to `frames` frames at the read position into `out` (frames ×
    // Channels() samples) and advances; returns the frames read, 0 at the end.
    virtual int Read(int16_t* out, int frames) = 0;
    // Moves the read position; false (position unchanged) when out of range.
    virtual bool Seek(int64_t frame) = 0;
    virtual int64_t Tell() const = 0;
};

enum class FileKind { Unknown, Wav, OggVorbis };

// Recognises a file image by its first bytes ("RIFF"…"WAVE", "OggS").
FileKind DetectFileKind(const uint8_t* data, size_t size);

// Opens a decoder over a file image. `kind` Unknown detects it from the data.
// Returns null and sets *error (when given) for data it cannot decode: an
// unknown format, a malformed or truncated header, a WAV that is not 8 or
// 16-bit PCM in one or two channels, a data chunk that runs past the file.
std::unique_ptr<PcmSource> OpenDecoder(Bytes file, FileKind kind, std::string* error);

// Frames decoded whole, shared between every source made from them.
struct PcmBuffer {
    int channels = 0;
    int sampleRate = 0;
    std::vector<int16_t> samples;  // frames × channels
    int64_t Frames() const { return channels ? int64_t(samples.size()) / channels : 0; }
};
using PcmBufferPtr = std::shared_ptr<const PcmBuffer>;

// Decodes what is left of `source` into a buffer (a decoder that stops early,
// as a damaged Ogg stream may, gives the frames it produced).
PcmBufferPtr DecodeWhole(PcmSource& source);

// A source reading a shared decoded buffer.
std::unique_ptr<PcmSource> MakeBufferSource(PcmBufferPtr buffer);

// Reads a whole file. The name may use backslashes and may differ in case from
// the file on disk, as the game's data paths were written for Windows.
bool ReadFileBytes(const std::string& name, Bytes* out);

}  // namespace mixer
}  // namespace platform
