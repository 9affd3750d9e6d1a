/*
 * Turns sound files into PcmSources and decodes them into shared in-memory buffers. ReadFileBytes
 * loads a whole file as an image. OpenDecoder recognises WAV or Ogg from the image's first bytes
 * and hands it to the matching decoder. DecodeWhole drains a source into a PcmBuffer, which
 * MakeBufferSource wraps so that several voices can read one decoded sound, each at its own
 * position.
 */
#include "platform/mixer/pcm_source.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "platform/common/paths.h"
#include "platform/mixer/decoders.h"

namespace platform {
namespace mixer {

namespace {

// Each BufferSource keeps its own pos_ over a buffer that it only reads.
class BufferSource : public PcmSource {
public:
    explicit BufferSource(PcmBufferPtr buffer) : buffer_(std::move(buffer)) {}
    int Channels() const override { return buffer_->channels; }
    int SampleRate() const override { return buffer_->sampleRate; }
    int64_t LengthFrames() const override { return buffer_->Frames(); }
    int Read(int16_t* out, int frames) override {
        const int64_t left = buffer_->Frames() - pos_;
        // Frames asked, never negative, capped by the frames left: 1000 asked with 300 left gives
        // 300, then 0 at the end.
        const int n = int(std::min<int64_t>(std::max(frames, 0), std::max<int64_t>(left, 0)));
        if (n > 0) {
            std::memcpy(out, buffer_->samples.data() + pos_ * buffer_->channels,
                        size_t(n) * buffer_->channels * sizeof(int16_t));
            pos_ += n;
        }
        return n;
    }
    bool Seek(int64_t frame) override {
        if (frame < 0 || frame > buffer_->Frames()) return false;
        pos_ = frame;
        return true;
    }
    int64_t Tell() const override { return pos_; }

private:
    PcmBufferPtr buffer_;
    int64_t pos_ = 0;
};

}  // namespace

FileKind DetectFileKind(const uint8_t* data, size_t size) {
    // The four bytes between "RIFF" and "WAVE" are the RIFF size and are not checked.
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0)
        return FileKind::Wav;
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) return FileKind::OggVorbis;
    return FileKind::Unknown;
}

std::unique_ptr<PcmSource> OpenDecoder(Bytes file, FileKind kind, std::string* error) {
    std::string scratch;
    // err refers to the caller's string or a local, so the decoders always have somewhere to write
    // an error.
    std::string& err = error ? *error : scratch;
    if (!file || file->empty()) {
        err = "empty file";
        return nullptr;
    }
    // A known kind skips detection; the decoder still checks the header itself.
    if (kind == FileKind::Unknown) kind = DetectFileKind(file->data(), file->size());
    switch (kind) {
        case FileKind::Wav:
            return OpenWavDecoder(std::move(file), &err);
        case FileKind::OggVorbis:
            return OpenOggDecoder(std::move(file), &err);
        case FileKind::Unknown:
            break;
    }
    err = "unknown sound file format";
    return nullptr;
}

PcmBufferPtr DecodeWhole(PcmSource& source) {
    auto buffer = std::make_shared<PcmBuffer>();
    buffer->channels = source.Channels();
    buffer->sampleRate = source.SampleRate();
    // The reservation uses only the frames ahead of the read position; the loop reads until Read
    // returns 0, whatever the length claimed.
    const int64_t expected = source.LengthFrames() - source.Tell();
    if (expected > 0) buffer->samples.reserve(size_t(expected) * buffer->channels);
    const int kChunk = 4096;
    std::vector<int16_t> chunk(size_t(kChunk) * buffer->channels);
    for (;;) {
        const int n = source.Read(chunk.data(), kChunk);
        if (n <= 0) break;
        buffer->samples.insert(buffer->samples.end(), chunk.begin(),
                               chunk.begin() + size_t(n) * buffer->channels);
    }
    return buffer;
}

std::unique_ptr<PcmSource> MakeBufferSource(PcmBufferPtr buffer) {
    if (!buffer || buffer->channels < 1 || buffer->sampleRate < 1) return nullptr;
    return std::make_unique<BufferSource>(std::move(buffer));
}

bool ReadFileBytes(const std::string& name, Bytes* out) {
    if (name.empty()) return false;
    const std::string path = platform::ResolvePath(name);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;  // folders are no sounds
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg reports -1 when it fails.
    if (size < 0) return false;
    in.seekg(0, std::ios::beg);
    bytes->resize(size_t(size));
    // An empty file succeeds with an empty image, and OpenDecoder rejects it later.
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes->data()), size)) return false;
    *out = std::move(bytes);
    return true;
}

}  // namespace mixer
}  // namespace platform
