/*
 * Implements the audiere interface over the process's mixer. AdrOpenDevice opens the mixer and
 * Device closes it when its last reference goes. AdrOpenSampleSource reads the whole file, opens a
 * decoder on it and keeps the bytes and their kind in a Source. AdrOpenSound then opens a second
 * decoder from those bytes, decodes it whole unless streaming, and puts it on a mixer voice. The
 * Stream it returns holds references to its device and source, so both outlive it.
 */
#include "audiere.h"

#include <cstring>
#include <string>

#include "platform/mixer/mixer.h"

namespace audiere {

namespace {

namespace mx = platform::mixer;

// Frame counts beyond int's range are clamped rather than wrapped: 3,000,000,000 frames reads as
// 2147483647.
int ToInt(int64_t frames) { return frames > 0x7fffffff ? 0x7fffffff : int(frames); }

class Device : public RefImplementation<AudioDevice> {
public:
    Device() : name_(mx::DeviceName()) {}
    const char* getName() override { return name_.c_str(); }

protected:
    ~Device() override { mx::Close(); }

private:
    std::string name_;
};

class Source : public RefImplementation<SampleSource> {
public:
    Source(mx::Bytes file, mx::FileKind kind, std::unique_ptr<mx::PcmSource> decoder)
        : file_(std::move(file)), kind_(kind), decoder_(std::move(decoder)) {}

    void getFormat(int& channelCount, int& sampleRate, SampleFormat& sampleFormat) override {
        channelCount = decoder_->Channels();
        sampleRate = decoder_->SampleRate();
        sampleFormat = SF_S16;
    }
    int read(int frameCount, void* buffer) override {
        // A count of zero or less, or a null buffer, returns 0 without touching the decoder, which
        // callers read as the end of the sound.
        if (frameCount <= 0 || !buffer) return 0;
        return decoder_->Read(static_cast<int16_t*>(buffer), frameCount);
    }
    void reset() override { decoder_->Seek(0); }
    bool isSeekable() override { return true; }
    // Lengths and positions are the decoder's own frames, so seeking is always possible and
    // isSeekable is true.
    int getLength() override { return ToInt(decoder_->LengthFrames()); }
    void setPosition(int position) override { decoder_->Seek(position); }
    int getPosition() override { return ToInt(decoder_->Tell()); }

    // A decoder of its own for a stream, so that the stream and this source
    // never share a read position (or a thread).
    std::unique_ptr<mx::PcmSource> NewDecoder() const { return mx::OpenDecoder(file_, kind_, nullptr); }

protected:
    ~Source() override = default;

private:
    mx::Bytes file_;
    mx::FileKind kind_;
    std::unique_ptr<mx::PcmSource> decoder_;
};

// Each control call goes straight to the mixer voice, so positions and lengths are the voice's
// frames.
class Stream : public RefImplementation<OutputStream> {
public:
    Stream(AudioDevicePtr device, SampleSourcePtr source, mx::VoicePtr voice)
        : device_(std::move(device)), source_(std::move(source)), voice_(std::move(voice)) {}

    void play() override { voice_->Play(); }
    void stop() override { voice_->Stop(); }
    bool isPlaying() override { return voice_->IsPlaying(); }
    void reset() override { voice_->SetPosition(0); }
    void setRepeat(bool repeat) override { voice_->SetRepeat(repeat); }
    bool getRepeat() override { return voice_->GetRepeat(); }
    void setVolume(float volume) override { voice_->SetVolume(volume); }
    float getVolume() override { return voice_->GetVolume(); }
    void setPan(float pan) override { voice_->SetPan(pan); }
    float getPan() override { return voice_->GetPan(); }
    bool isSeekable() override { return true; }
    int getLength() override { return ToInt(voice_->GetLength()); }
    void setPosition(int position) override { voice_->SetPosition(position); }
    int getPosition() override { return ToInt(voice_->GetPosition()); }

protected:
    // The voice is stopped when the last reference goes, so it does not keep sounding once no
    // stream owns it.
    ~Stream() override { voice_->Stop(); }

private:
    // Holding this reference keeps the device alive, and with it the mixer it opened.
    AudioDevicePtr device_;  // the device stays open while a stream is alive
    SampleSourcePtr source_;
    mx::VoicePtr voice_;
};

}  // namespace

AudioDevice* AdrOpenDevice(const char* name, const char* /*parameters*/) {
    // Only null, empty or "autodetect" is accepted; any other name fails before the mixer is
    // opened.
    if (name && *name && std::strcmp(name, "autodetect") != 0) return nullptr;
    if (!mx::Open()) return nullptr;
    return new Device();
}

SampleSource* AdrOpenSampleSource(const char* filename, FileFormat format) {
    if (!filename) return nullptr;
    mx::Bytes file;
    if (!mx::ReadFileBytes(filename, &file)) return nullptr;
    mx::FileKind kind = mx::FileKind::Unknown;
    if (format == FF_WAV) kind = mx::FileKind::Wav;
    if (format == FF_OGG) kind = mx::FileKind::OggVorbis;
    auto decoder = mx::OpenDecoder(file, kind, nullptr);
    if (!decoder) return nullptr;
    // An auto-detected kind is worked out from the bytes and stored, so that NewDecoder later
    // opens the same format without detecting it again.
    if (kind == mx::FileKind::Unknown) kind = mx::DetectFileKind(file->data(), file->size());
    return new Source(std::move(file), kind, std::move(decoder));
}

OutputStream* AdrOpenSound(AudioDevice* device, SampleSource* source, bool streaming) {
    // Only sources made by AdrOpenSampleSource have the bytes needed for a new decoder; any other
    // source gives null.
    auto* ours = dynamic_cast<Source*>(source);
    if (!device || !ours) return nullptr;
    // Held by the stream, so a source passed without a reference of its own
    // lives exactly as long as the stream (and is released here on failure).
    SampleSourcePtr hold(source);
    // The stream's decoder is separate from the source's, so reads on the source never move the
    // stream's position.
    std::unique_ptr<mx::PcmSource> decoder = ours->NewDecoder();
    if (!decoder) return nullptr;
    // When not streaming, the whole file is decoded into memory now and the voice plays from that
    // buffer.
    if (!streaming) decoder = mx::MakeBufferSource(mx::DecodeWhole(*decoder));
    mx::VoicePtr voice = mx::CreateVoice(std::move(decoder), mx::kGroupAudiere);
    if (!voice) return nullptr;
    // The device gets a reference here as well, so it stays open for as long as the stream lives.
    return new Stream(AudioDevicePtr(device), std::move(hold), std::move(voice));
}

}  // namespace audiere
