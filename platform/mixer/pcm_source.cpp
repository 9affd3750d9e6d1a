#include "platform/mixer/pcm_source.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "platform/mixer/decoders.h"

namespace platform {
namespace mixer {

namespace {

class BufferSource : public PcmSource {
public:
    explicit BufferSource(PcmBufferPtr buffer) : buffer_(std::move(buffer)) {}
    int Channels() const override { return buffer_->channels; }
    int SampleRate() const override { return buffer_->sampleRate; }
    int64_t LengthFrames() const override { return buffer_->Frames(); }
    int Read(int16_t* out, int frames) override {
        const int64_t left = buffer_->Frames() - pos_;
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

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Finds `name` in `dir` ignoring case; false when no entry matches.
bool FindIgnoringCase(const std::string& dir, const std::string& name, std::string* found) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    bool ok = false;
    while (struct dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0) {
            *found = e->d_name;
            ok = true;
            break;
        }
    }
    ::closedir(d);
    return ok;
}

// Backslashes become slashes; when the path does not exist as written, each
// component is matched against its folder ignoring case.
std::string ResolvePath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || FileExists(path)) return path;
    std::string resolved = path[0] == '/' ? "/" : "";
    size_t start = path[0] == '/' ? 1 : 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (!part.empty()) {
            std::string candidate = resolved + part;
            if (!FileExists(candidate) && part != "." && part != "..") {
                std::string match;
                if (!FindIgnoringCase(resolved, part, &match)) return path;
                candidate = resolved + match;
            }
            resolved = candidate;
            if (end < path.size()) resolved += '/';
        }
        start = end + 1;
    }
    return resolved;
}

}  // namespace

FileKind DetectFileKind(const uint8_t* data, size_t size) {
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0)
        return FileKind::Wav;
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) return FileKind::OggVorbis;
    return FileKind::Unknown;
}

std::unique_ptr<PcmSource> OpenDecoder(Bytes file, FileKind kind, std::string* error) {
    std::string scratch;
    std::string& err = error ? *error : scratch;
    if (!file || file->empty()) {
        err = "empty file";
        return nullptr;
    }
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
    std::ifstream in(ResolvePath(name), std::ios::binary);
    if (!in) return false;
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    in.seekg(0, std::ios::beg);
    bytes->resize(size_t(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes->data()), size)) return false;
    *out = std::move(bytes);
    return true;
}

}  // namespace mixer
}  // namespace platform
