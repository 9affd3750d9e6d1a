// Ogg Vorbis through libvorbisfile, reading a file image in memory. Chained
// streams are accepted when every link has the same channels and rate.
// The header's own stdio callbacks are not used; leaving them out avoids unused statics.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include "platform/mixer/decoders.h"

namespace platform {
namespace mixer {

namespace {

// Read state that libvorbisfile drives through the callbacks below; holding the Bytes keeps the
// file image alive as long as the decoder.
struct MemoryReader {
    Bytes file;
    size_t pos = 0;
};

size_t ReadCallback(void* out, size_t size, size_t count, void* source) {
    auto* r = static_cast<MemoryReader*>(source);
    // size 0 would divide by zero below.
    if (size == 0) return 0;
    const size_t left = r->file->size() - r->pos;
    // Only whole items are copied, as fread counts them: 10 bytes left with size 4 gives 2 items,
    // 8 bytes.
    const size_t n = std::min(count, left / size);
    std::memcpy(out, r->file->data() + r->pos, n * size);
    r->pos += n * size;
    return n;
}

int SeekCallback(void* source, ogg_int64_t offset, int whence) {
    auto* r = static_cast<MemoryReader*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR) base = ogg_int64_t(r->pos);
    else if (whence == SEEK_END) base = ogg_int64_t(r->file->size());
    else if (whence != SEEK_SET) return -1;
    const ogg_int64_t target = base + offset;
    // Seeking exactly to the end is allowed; any target beyond it or before the start returns -1
    // and leaves pos unchanged.
    if (target < 0 || target > ogg_int64_t(r->file->size())) return -1;
    r->pos = size_t(target);
    return 0;
}

long TellCallback(void* source) { return long(static_cast<MemoryReader*>(source)->pos); }

class OggDecoder : public PcmSource {
public:
    ~OggDecoder() override {
        if (open_) ov_clear(&vf_);
    }

    bool Open(Bytes file, std::string* error) {
        reader_.file = std::move(file);
        // There is no close callback, since reader_ owns the memory.
        const ov_callbacks callbacks = {ReadCallback, SeekCallback, nullptr, TellCallback};
        if (ov_open_callbacks(&reader_, &vf_, nullptr, 0, callbacks) != 0) {
            *error = "not a readable Ogg Vorbis stream";
            return false;
        }
        // Set before the format checks, so the destructor still clears a stream that is rejected
        // below.
        open_ = true;
        const vorbis_info* info = ov_info(&vf_, 0);
        if (!info || (info->channels != 1 && info->channels != 2) || info->rate < 1000 ||
            info->rate > 384000) {
            *error = "only mono or stereo Ogg Vorbis is supported";
            return false;
        }
        channels_ = info->channels;
        rate_ = int(info->rate);
        // Every later link must match link 0, because the decoder reports one format for the whole
        // stream.
        for (long link = 1; link < ov_streams(&vf_); ++link) {
            const vorbis_info* other = ov_info(&vf_, int(link));
            if (!other || other->channels != channels_ || other->rate != info->rate) {
                *error = "chained Ogg streams change format";
                return false;
            }
        }
        length_ = ov_pcm_total(&vf_, -1);
        if (length_ < 0) {
            *error = "Ogg Vorbis stream without a length";
            return false;
        }
        return true;
    }

    int Channels() const override { return channels_; }
    int SampleRate() const override { return rate_; }
    int64_t LengthFrames() const override { return length_; }
    int64_t Tell() const override { return pos_; }

    bool Seek(int64_t frame) override {
        if (frame < 0 || frame > length_) return false;
        if (ov_pcm_seek(&vf_, frame) != 0) return false;
        pos_ = frame;
        // A seek clears an earlier end, so a looping voice can read again.
        ended_ = false;
        return true;
    }

    int Read(int16_t* out, int frames) override {
        int done = 0;
        int holes = 0;
        while (done < frames && !ended_) {
            char* dst = reinterpret_cast<char*>(out + size_t(done) * channels_);
            const int want = (frames - done) * channels_ * 2;
            int link = 0;
            // Asks for little-endian (0), 16-bit (2), signed (1) samples; ov_read may return fewer
            // bytes than asked.
            const long got = ov_read(&vf_, dst, want, 0, 2, 1, &link);
            // Up to 63 holes are skipped in one Read; the 64th is treated like an error and ends
            // the stream.
            if (got == OV_HOLE && ++holes < 64) continue;  // a gap in the data: go on after it
            if (got <= 0) {
                // The end, or damage the decoder cannot pass: the stream ends here.
                ended_ = true;
                break;
            }
            // Bytes to frames: 4096 bytes of stereo are 1024 frames.
            done += int(got / (2 * channels_));
        }
        // pos_ counts the frames handed out, so Tell follows decoding without asking the library.
        pos_ += done;
        return done;
    }

private:
    MemoryReader reader_;
    OggVorbis_File vf_;
    bool open_ = false;
    bool ended_ = false;
    int channels_ = 0;
    int rate_ = 0;
    int64_t length_ = 0;
    int64_t pos_ = 0;
};

}  // namespace

std::unique_ptr<PcmSource> OpenOggDecoder(Bytes file, std::string* error) {
    auto decoder = std::make_unique<OggDecoder>();
    if (!decoder->Open(std::move(file), error)) return nullptr;
    return decoder;
}

}  // namespace mixer
}  // namespace platform
