// Our sound library over the process's one mixer: samples decoded whole with
// a number of playback channels each, streams decoded while they play or read
// by the caller, global volumes per kind, pause and stop of all output.
#include "platform/soundlib/soundlib.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mixer/mixer.h"

namespace {

namespace mx = platform::mixer;

// Handle types live in the top four bits, and NewHandle ORs one into the low 28 bits of a running
// counter. For example, id 5 made as a stream becomes 0x30000005. BASS_StreamFree tests this tag
// through kTypeMask.
constexpr SLDWORD kTypeSample = 0x10000000u;
constexpr SLDWORD kTypeChannel = 0x20000000u;
constexpr SLDWORD kTypeStream = 0x30000000u;
constexpr SLDWORD kTypeMask = 0xF0000000u;
// All bits set is the failure value of the 32-bit entry points; kErrorQ below is the same for the
// 64-bit ones.
constexpr SLDWORD kError = 0xFFFFFFFFu;
constexpr SLQWORD kErrorQ = ~SLQWORD(0);
// Upper bound (256 MiB) on the buffer BASS_SampleCreate hands out, checked before the zero-filled
// allocation is made.
constexpr SLDWORD kMaxCreateBytes = 256u * 1024u * 1024u;

// These values index Library::volume directly, so their order must match that array's: 0 for
// samples, 1 for streams.
enum Kind { kSampleKind = 0, kStreamKind = 1 };

// One decoded buffer shared by all playbacks of the sample; freq, volume, pan and flags are the
// defaults that BASS_SampleGetChannel copies into a channel each time it hands one out.
struct Sample {
    mx::PcmBufferPtr buffer;
    SLDWORD freq = 0;
    SLDWORD volume = 100;
    int pan = 0;
    SLDWORD flags = 0;
    // Clamped to 1..65535 by AddSample; channels below holds handles into Library::channels and
    // grows only while its size is under max.
    SLDWORD max = 1;
    std::vector<SLHANDLE> channels;
};

// A playback: of a sample (one of its channels) or of a stream.
struct Channel {
    // Selects which global volume scales this playback's gain in Library::Gain.
    Kind kind = kSampleKind;
    // The sample handle for a sample's playback; streams leave it 0.
    SLHANDLE owner = 0;
    mx::VoicePtr voice;  // none for decode-only streams
    std::unique_ptr<mx::PcmSource> decoder;  // decode-only streams
    // Channel count and rate of the data itself; FrameBytes uses the count to turn byte positions
    // into frames, so stereo 16-bit data is 4 bytes per frame.
    int channels = 1;
    int freq = 0;
    // The channel's own level, 0..100; the voice's real gain is this times the global volume of
    // its kind.
    SLDWORD volume = 100;
    SLDWORD flags = 0;
    // Tells a voice stopped by BASS_ChannelPause from one that ended or was stopped, for
    // BASS_ChannelIsActive and for channel reuse in BASS_SampleGetChannel.
    bool paused = false;
};

// The one buffer from BASS_SampleCreate, filled by the caller and turned into a sample by
// BASS_SampleCreateDone; a new BASS_SampleCreate replaces one not yet done.
struct Pending {
    std::vector<uint8_t> data;
    SLDWORD freq = 0, max = 1, flags = 0;
};

// All state of the library, reached through Lib(); the entry points that touch its maps take lock
// first.
struct Library {
    std::mutex lock;
    bool initialized = false;
    bool outputOpen = false;  // holds one mixer Open
    SLDWORD volume[2] = {100, 100};  // samples, streams
    // Only stored by BASS_SetConfig; no channel's gain reads it.
    SLDWORD musicVolume = 100;
    // Only its low 28 bits reach a handle, the top four being the type tag.
    SLDWORD nextId = 1;
    std::map<SLHANDLE, Sample> samples;
    std::map<SLHANDLE, Channel> channels;  // sample channels and streams
    std::unique_ptr<Pending> pending;
    std::string deviceName;

    SLHANDLE NewHandle(SLDWORD type) { return type | (nextId++ & ~kTypeMask); }

    Channel* FindChannel(SLHANDLE h) {
        auto it = channels.find(h);
        return it == channels.end() ? nullptr : &it->second;
    }

    // Product of two percentages: channel volume 50 with a global volume of 80 gives 0.5 × 0.8 =
    // 0.4.
    float Gain(const Channel& c, SLDWORD volume) const {
        return float(volume) / 100.0f * float(this->volume[c.kind]) / 100.0f;
    }
    // Decode-only streams have no voice, so a volume change has nothing to act on for them.
    void ApplyVolume(Channel& c) {
        if (c.voice) c.voice->SetVolume(Gain(c, c.volume));
    }
    // Stops the voice only; the caller erases the map entry, which drops the voice.
    void Release(Channel& c) {
        if (c.voice) c.voice->Stop();
    }
    // Each voice is stopped before the maps are cleared; pending is dropped too, so a buffer from
    // BASS_SampleCreate is no longer valid.
    void FreeAll() {
        for (auto& entry : channels) Release(entry.second);
        channels.clear();
        samples.clear();
        pending.reset();
    }
};

// A function-local static, built on the first call.
Library& Lib() {
    static Library lib;
    return lib;
}

// NaN maps to lo and other values are clamped, so 1.5 gives 1.
float Clamp(float v, float lo, float hi) { return std::isnan(v) ? lo : std::min(hi, std::max(lo, v)); }

// Bytes in one frame of 16-bit data, 2 per channel; mono 2, stereo 4.
SLDWORD FrameBytes(const Channel& c) { return SLDWORD(c.channels) * 2u; }

// The bytes of a file named or a memory block given, from offset, length 0
// meaning to the end.
bool ReadInput(SLBOOL mem, const void* file, SLQWORD offset, SLQWORD length, mx::Bytes* out) {
    if (!file) return false;
    if (mem) {
        // A memory block has no size of its own, so length 0 fails here instead of meaning "to the
        // end".
        if (length == 0) return false;
        const uint8_t* p = static_cast<const uint8_t*>(file);
        *out = std::make_shared<const std::vector<uint8_t>>(p, p + length);
        return true;
    }
    mx::Bytes whole;
    if (!mx::ReadFileBytes(static_cast<const char*>(file), &whole)) return false;
    // An offset equal to the size passes and gives an empty range.
    if (offset > whole->size()) return false;
    const SLQWORD left = whole->size() - offset;
    // Example: a 1000-byte file at offset 200 yields 800 bytes for length 0 or 5000, and 100 bytes
    // for length 100.
    const SLQWORD take = length == 0 ? left : std::min(length, left);
    // The whole file is handed on as read, sharing that buffer instead of copying a range of it.
    if (offset == 0 && take == whole->size()) {
        *out = whole;
    } else {
        *out = std::make_shared<const std::vector<uint8_t>>(whole->begin() + long(offset),
                                                            whole->begin() + long(offset + take));
    }
    return true;
}

// Called with lib.lock held; registers a decoded buffer and returns its new sample handle.
SLHANDLE AddSample(Library& lib, mx::PcmBufferPtr buffer, SLDWORD max, SLDWORD flags) {
    Sample s;
    s.freq = SLDWORD(buffer->sampleRate);
    s.buffer = std::move(buffer);
    // A max of 0 becomes 1, and 70000 becomes 65535.
    s.max = std::max<SLDWORD>(1, std::min<SLDWORD>(max, 65535));
    // The flags are made to describe the stored data. 8BITS is cleared, as buffers hold 16-bit
    // samples, and MONO is set exactly when the buffer has one channel, whatever the caller
    // passed.
    s.flags = (flags & ~SOUNDLIB_SAMPLE_8BITS & ~SOUNDLIB_SAMPLE_MONO) |
              (s.buffer->channels == 1 ? SOUNDLIB_SAMPLE_MONO : 0);
    const SLHANDLE h = lib.NewHandle(kTypeSample);
    lib.samples[h] = std::move(s);
    return h;
}

}  // namespace

extern "C" {

SLDWORD BASS_GetVersion(void) { return SOUNDLIB_VERSION; }

// Only devices 0 and 1 have a description; other numbers give null.
const char* BASS_GetDeviceDescription(SLDWORD device) {
    if (device == 0) return "No sound";
    if (device == 1) return "Default output";
    return nullptr;
}

// Only the device argument is used here.
SLBOOL BASS_Init(int device, SLDWORD /*freq*/, SLDWORD /*flags*/, void* /*window*/, const void* /*reserved*/) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> hold(lib.lock);
    // A second Init fails until BASS_Free has run.
    if (lib.initialized) return 0;
    // -1 (the default) becomes device 1; any other number than 0 or 1 then fails.
    if (device == SOUNDLIB_DEVICE_DEFAULT) device = 1;
    if (device != SOUNDLIB_DEVICE_NOSOUND && device != 1) return 0;
    if (device == 1) {
        if (!mx::Open()) return 0;
        lib.outputOpen = true;
        // Clears a group pause that BASS_Pause or BASS_Stop may have left before this Init.
        mx::SetGroupPaused(mx::kGroupSoundLib, false);
    }
    lib.initialized = true;
    return 1;
}

// Ends all samples and streams, so their handles stop working; Init may then be called again.
SLBOOL BASS_Free(void) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> hold(lib.lock);
    if (!lib.initialized) return 0;
    lib.FreeAll();
    if (lib.outputOpen) mx::Close();
    lib.outputOpen = false;
    lib.initialized = false;
    return 1;
}

// Acts on the mixer group without the lock and without checking initialization; the result only
// reports whether Init has run.
SLBOOL BASS_Start(void) {
    mx::SetGroupPaused(mx::kGroupSoundLib, false);
    return Lib().initialized ? 1 : 0;
}

SLBOOL BASS_Pause(void) {
    mx::SetGroupPaused(mx::kGroupSoundLib, true);
    return Lib().initialized ? 1 : 0;
}

// Stops every channel and the output; BASS_Start starts the output again.
SLBOOL BASS_Stop(void) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> hold(lib.lock);
    // Voices are rewound and unpaused, so a later BASS_ChannelPlay starts from the beginning and
    // IsActive reports stopped; decode-only streams have no voice and are skipped.
    for (auto& entry : lib.channels) {
        Channel& c = entry.second;
        if (!c.voice) continue;
        c.voice->Stop();
        c.voice->SetPosition(0);
        c.paused = false;
    }
    // Pausing the group stops the output too; BASS_Start resumes it, but the voices stopped above
    // stay stopped until they are played.
    mx::SetGroupPaused(mx::kGroupSoundLib, true);
    return lib.initialized ? 1 : 0;
}

SLDWORD BASS_SetConfig(SLDWORD option, SLDWORD value) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> hold(lib.lock);
    // Values above 100 become 100 and that clamped value is returned: 150 gives 100.
    value = std::min<SLDWORD>(value, 100);
    switch (option) {
        case SOUNDLIB_CONFIG_SAMPLE_VOLUME:
            lib.volume[kSampleKind] = value;
            break;
        case SOUNDLIB_CONFIG_STREAM_VOLUME:
            lib.volume[kStreamKind] = value;
            break;
        // Returns before the loop below, since no voice depends on the music volume.
        case SOUNDLIB_CONFIG_MUSIC_VOLUME:
            lib.musicVolume = value;
            return value;
        default:
            // An unknown option changes nothing.
            return kError;
    }
    // Existing voices take the new global volume at once.
    for (auto& entry : lib.channels) lib.ApplyVolume(entry.second);
    return value;
}

SLHANDLE BASS_SampleLoad(SLBOOL mem, const void* file, SLQWORD offset, SLDWORD length, SLDWORD max,
                         SLDWORD flags) {
    // The read and full decode run before the lock is taken, so they do not hold up the other
    // entry points.
    mx::Bytes bytes;
    if (!ReadInput(mem, file, offset, length, &bytes)) return 0;
    auto decoder = mx::OpenDecoder(bytes, mx::FileKind::Unknown, nullptr);
    if (!decoder) return 0;
    mx::PcmBufferPtr buffer = mx::DecodeWhole(*decoder);
    Library& lib = Lib();
    std::lock_guard<std::mutex> hold(lib.lock);
    // Checked only after decoding; if Init has not run, the decoded data is dropped.
    if (!lib.initialized) return 0;
    return AddSample(lib, std::move(buffer), max, flags);
}

void* BASS_SampleCreate(SLDWORD length, SLDWORD freq, SLDWORD max, SLDWORD flags) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> hold(lib.lock);
    // Accepts lengths of 1 byte up to kMaxCreateBytes and rates of 100 to 384000.
    if (!lib.initialized || length == 0 || length > kMaxCreateBytes || freq < 100 || freq > 384000) return nullptr;
    lib.pending.reset(new Pending());
    lib.pending->data.assign(length, 0);
    lib.pending->freq = freq;
    lib.pending->max = max;
    lib.pending->flags = flags;
    // Valid until BASS_SampleCreateDone, the next BASS_SampleCreate or BASS_Free.
    return lib.pending->data.data();
}

SLHANDLE BASS_SampleCreateDone(void) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> hold(lib.lock);
    // Done without a Create before it fails.
    if (!lib.pending) return 0;
    // Moved out first, so pending is cleared even when the conversion below yields nothing.
    std::unique_ptr<Pending> p = std::move(lib.pending);
    auto buffer = std::make_shared<mx::PcmBuffer>();
    // MONO selects one channel, anything else two.
    buffer->channels = (p->flags & SOUNDLIB_SAMPLE_MONO) ? 1 : 2;
    buffer->sampleRate = int(p->freq);
    if (p->flags & SOUNDLIB_SAMPLE_8BITS) {
        // Only whole frames are kept: 1001 stereo bytes give 1000 samples. Unsigned bytes are
        // centred on 128, so 0 maps to -32768, 128 to 0 and 255 to 32512.
        const size_t count = p->data.size() / size_t(buffer->channels) * size_t(buffer->channels);
        buffer->samples.resize(count);
        for (size_t i = 0; i < count; ++i) buffer->samples[i] = int16_t((int(p->data[i]) - 128) * 256);
    } else {
        // Two bytes per sample, again whole frames only: 1002 stereo bytes give 250 frames, or 500
        // samples, and the last 2 bytes are dropped.
        const size_t count = p->data.size() / (2 * size_t(buffer->channels)) * size_t(buffer->channels);
        buffer->samples.resize(count);
        for (size_t i = 0; i < count; ++i)
            buffer->samples[i] = int16_t(uint16_t(p->data[2 * i] | (p->data[2 * i + 1] << 8)));
    }
    // Data shorter than one frame makes no sample.
    if (buffer->samples.empty()) return 0;
    return AddSample(lib, std::move(buffer), p->max, p->flags & ~SOUNDLIB_SAMPLE_8BITS);
}

SLBOOL BASS_SampleGetInfo(SLHANDLE sample, SoundLibSampleInfo* info) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> hold(lib.lock);
    auto it = lib.samples.find(sample);
    if (it == lib.samples.end() || !info) return 0;
    const Sample& s = it->second;
    info->freq = s.freq;
    info->volume = s.volume;
    info->pan = s.pan;
    info->flags = s.flags;
    // Bytes of 16-bit data: the sample count times 2.
    info->length = SLDWORD(s.buffer->samples.size() * 2);
    info->max = s.max;
    return 1;
}

// Chooses a playback in this order: an idle one (unless onlyNew), a new one while under max, or
// the quietest one if OVERVOL is set. It then resets that playback to the sample's defaults,
// stopped at position 0, for BASS_ChannelPlay to start.
SLHANDLE BASS_SampleGetChannel(SLHANDLE sample, SLBOOL onlyNew) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> hold(lib.lock);
    auto it = lib.samples.find(sample);
    if (it == lib.samples.end()) return 0;
    Sample& s = it->second;
    SLHANDLE reuse = 0;
    if (!onlyNew) {
        for (SLHANDLE h : s.channels) {
            Channel& c = lib.channels[h];
            // Idle means neither playing nor paused, so a paused playback is never taken over
            // here.
            if (!c.voice->IsPlaying() && !c.paused) {
                reuse = h;
                break;
            }
        }
    }
    // onlyNew skips reuse but may still create a playback while under max.
    if (!reuse && s.channels.size() < s.max) {
        Channel c;
        c.kind = kSampleKind;
        c.owner = sample;
        c.voice = mx::CreateVoice(mx::MakeBufferSource(s.buffer), mx::kGroupSoundLib);
        if (!c.voice) return 0;
        c.channels = s.buffer->channels;
        c.freq = int(s.freq);
        const SLHANDLE h = lib.NewHandle(kTypeChannel);
        lib.channels[h] = std::move(c);
        s.channels.push_back(h);
        reuse = h;
    }
    // On equal volumes the earliest playback in the list is taken, as only a strictly lower volume
    // replaces reuse.
    if (!reuse && (s.flags & SOUNDLIB_SAMPLE_OVERVOL)) {
        // Every playback is busy: the quietest one gives way.
        reuse = s.channels.front();
        for (SLHANDLE h : s.channels)
            if (lib.channels[h].volume < lib.channels[reuse].volume) reuse = h;
    }
    if (!reuse) return 0;
    Channel& c = lib.channels[reuse];
    c.voice->Stop();
    c.voice->SetPosition(0);
    c.voice->SetRate(int(s.freq));
    // Pan -100..100 maps to the voice's -1..1.
    c.voice->SetPan(float(s.pan) / 100.0f);
    c.volume = s.volume;
    // Of the sample's flags, only LOOP is carried into the channel.
    c.flags = s.flags & SOUNDLIB_SAMPLE_LOOP;
    c.voice->SetRepeat(c.flags & SOUNDLIB_SAMPLE_LOOP);
    c.paused = false;
    lib.ApplyVolume(c);
    return reuse;
}

// The sample's playbacks are stopped and erased with it, so their handles stop working too.
SLBOOL BASS_SampleFree(SLHANDLE sample) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> hold(lib.lock);
    auto it = lib.samples.find(sample);
    if (it == lib.samples.end()) return 0;
    for (SLHANDLE h : it->second.channels) {
        lib.Release(lib.channels[h]);
        lib.channels.erase(h);
    }
    lib.samples.erase(it);
    return 1;
}

// Tracker modules are not decoded here.
SLHANDLE BASS_MusicLoad(SLBOOL, const void*, SLQWORD, SLDWORD, SLDWORD, SLDWORD) { return 0; }
// With no music handle ever made, these fail for any handle, giving 0 or kError.
SLBOOL BASS_MusicFree(SLHANDLE) { return 0; }
SLDWORD BASS_MusicGetOrders(SLHANDLE) { return kError; }
SLDWORD BASS_MusicGetOrderPosition(SLHANDLE) { return kError; }
SLDWORD BASS_MusicSetAttribute(SLHANDLE, SLDWORD, SLDWORD) { return kError; }
SLDWORD BASS_MusicGetAttribute(SLHANDLE, SLDWORD) { return kError; }

SLHANDLE BASS_StreamCreateFile(SLBOOL mem, const void* file, SLQWORD offset, SLQWORD length, SLDWORD flags) {
    mx::Bytes bytes;
    if (!ReadInput(mem, file, offset, length, &bytes)) return 0;
    auto decoder = mx::OpenDecoder(bytes, mx::FileKind::Unknown, nullptr);
    if (!decoder) return 0;
    Library& lib = Lib();
    std::lock_guard<std::mutex> hold(lib.lock);
    if (!lib.initialized) return 0;
    Channel c;
    c.kind = kStreamKind;
    c.channels = decoder->Channels();
    c.freq = decoder->SampleRate();
    // Only LOOP and DECODE come from the caller; MONO below comes from the data.
    c.flags = flags & (SOUNDLIB_SAMPLE_LOOP | SOUNDLIB_STREAM_DECODE);
    if (c.channels == 1) c.flags |= SOUNDLIB_SAMPLE_MONO;
    // A decode-only stream keeps the decoder itself for BASS_ChannelGetData; with no voice, play,
    // pause and attribute calls fail on it.
    if (flags & SOUNDLIB_STREAM_DECODE) {
        c.decoder = std::move(decoder);
    } else {
        c.voice = mx::CreateVoice(std::move(decoder), mx::kGroupSoundLib);
        if (!c.voice) return 0;
        c.voice->SetRepeat(flags & SOUNDLIB_SAMPLE_LOOP);
    }
    const SLHANDLE h = lib.NewHandle(kTypeStream);
    // Sets a playing stream's starting gain to 100 times the global stream volume; it is a no-op
    // for decode-only streams.
    lib.ApplyVolume(c);
    lib.channels[h] = std::move(c);
    return h;
}

SLBOOL BASS_StreamFree(SLHANDLE stream) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> hold(lib.lock);
    // A sample's playback lives in the same map, so its handle is refused by its tag here.
    if ((stream & kTypeMask) != kTypeStream) return 0;
    Channel* c = lib.FindChannel(stream);
    if (!c) return 0;
    lib.Release(*c);
    lib.channels.erase(stream);
    return 1;
}

SLBOOL BASS_ChannelGetInfo(SLHANDLE channel, SoundLibChannelInfo* info) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> hold(lib.lock);
    Channel* c = lib.FindChannel(channel);
    if (!c || !info) return 0;
    info->freq = SLDWORD(c->freq);
    info->chans = SLDWORD(c->channels);
    info->flags = c->flags | (c->channels == 1 ? SOUNDLIB_SAMPLE_MONO : 0);
    return 1;
}

SLBOOL BASS_ChannelGetAttributes(SLHANDLE channel, SLDWORD* freq, SLDWORD* volume, int* pan) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> hold(lib.lock);
    Channel* c = lib.FindChannel(channel);
    if (!c || !c->voice) return 0;
    if (freq) *freq = SLDWORD(c->voice->GetRate());
    if (volume) {
        // The volume is recovered from the voice's gain, so a slide in progress shows. A gain of
        // 0.4 with a global volume of 80 gives 0.4 / 0.8 × 100 = 50. With a global volume of 0 the
        // stored value is returned instead.
        const float unit = lib.Gain(*c, 100);
        *volume = unit > 0 ? SLDWORD(std::lround(c->voice->GetVolume() / unit * 100.0f)) : c->volume;
    }
    if (pan) *pan = int(std::lround(c->voice->GetPan() * 100.0f));
    return 1;
}

SLBOOL BASS_ChannelSetAttributes(SLHANDLE channel, int freq, int volume, int pan) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> hold(lib.lock);
    Channel* c = lib.FindChannel(channel);
    if (!c || !c->voice) return 0;
    // 0 restores the data's own rate; a negative value (KEEP_FREQ) leaves the rate as it is.
    if (freq == 0) c->voice->SetRate(c->freq);
    else if (freq > 0) c->voice->SetRate(freq);
    // Negative keeps the volume; values above 100 become 100.
    if (volume >= 0) {
        c->volume = SLDWORD(std::min(volume, 100));
        lib.ApplyVolume(*c);
    }
    // Values below -100 (KEEP_PAN is -101) keep the pan; values above 100 become 1.
    if (pan >= -100) c->voice->SetPan(Clamp(float(pan) / 100.0f, -1.0f, 1.0f));
    return 1;
}

SLBOOL BASS_ChannelSlideAttributes(SLHANDLE channel, int freq, int volume, int pan, SLDWORD timeMs) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> hold(lib.lock);
    Channel* c = lib.FindChannel(channel);
    if (!c || !c->voice) return 0;
    mx::Voice::SlideTargets to;
    // Unlike BASS_ChannelSetAttributes, 0 here leaves the rate as it is.
    if (freq > 0) {
        to.rate = true;
        to.rateTo = freq;
    }
    if (volume >= 0) {
        // The stored volume takes the target at once; the voice moves to it over timeMs.
        c->volume = SLDWORD(std::min(volume, 100));
        to.volume = true;
        to.volumeTo = lib.Gain(*c, c->volume);
    }
    if (pan >= -100) {
        to.pan = true;
        to.panTo = Clamp(float(pan) / 100.0f, -1.0f, 1.0f);
    }
    c->voice->Slide(to, timeMs);
    return 1;
}

SLDWORD BASS_ChannelIsSliding(SLHANDLE channel) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> hold(lib.lock);
    Channel* c = lib.FindChannel(channel);
    return c && c->voice && c->voice->IsSliding() ? 1 : 0;
}

SLBOOL BASS_ChannelSetFlags(SLHANDLE channel, SLDWORD flags) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> hold(lib.lock);
    Channel* c = lib.FindChannel(channel);
    if (!c) return 0;
    // Only LOOP is changed; other bits of flags are ignored.
    c->flags = (c->flags & ~SOUNDLIB_SAMPLE_LOOP) | (flags & SOUNDLIB_SAMPLE_LOOP);
    if (c->voice) c->voice->SetRepeat(c->flags & SOUNDLIB_SAMPLE_LOOP);
    return 1;
}

SLDWORD BASS_ChannelGetData(SLHANDLE channel, void* buffer, SLDWORD length) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> hold(lib.lock);
    Channel* c = lib.FindChannel(channel);
    // Decode-only streams only; the others have no decoder.
    if (!c || !c->decoder || !buffer) return kError;
    // length is rounded down to whole frames and capped at 2^28 frames: 1003 stereo bytes ask for
    // 250 frames. The result is the bytes written, fewer near the end.
    const int frames = int(std::min<SLDWORD>(length / FrameBytes(*c), 1u << 28));
    const int got = c->decoder->Read(static_cast<int16_t*>(buffer), frames);
    return SLDWORD(got) * FrameBytes(*c);
}

SLBOOL BASS_ChannelPlay(SLHANDLE channel, SLBOOL restart) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> hold(lib.lock);
    Channel* c = lib.FindChannel(channel);
    if (!c || !c->voice) return 0;
    // Without restart, a paused or stopped voice resumes from its current position.
    if (restart) c->voice->SetPosition(0);
    c->paused = false;
    c->voice->Play();
    return 1;
}

SLBOOL BASS_ChannelPause(SLHANDLE channel) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> hold(lib.lock);
    Channel* c = lib.FindChannel(channel);
    // Only a playing voice can be paused; otherwise 0 is returned and paused is unchanged.
    if (!c || !c->voice || !c->voice->IsPlaying()) return 0;
    c->voice->Stop();
    c->paused = true;
    return 1;
}

SLBOOL BASS_ChannelStop(SLHANDLE channel) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> hold(lib.lock);
    Channel* c = lib.FindChannel(channel);
    if (!c || !c->voice) return 0;
    c->voice->Stop();
    c->voice->SetPosition(0);
    c->paused = false;
    return 1;
}

SLDWORD BASS_ChannelIsActive(SLHANDLE channel) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> hold(lib.lock);
    Channel* c = lib.FindChannel(channel);
    // Unknown handles and decode-only streams report stopped.
    if (!c || !c->voice) return SOUNDLIB_ACTIVE_STOPPED;
    if (c->voice->IsPlaying()) return SOUNDLIB_ACTIVE_PLAYING;
    return c->paused ? SOUNDLIB_ACTIVE_PAUSED : SOUNDLIB_ACTIVE_STOPPED;
}

SLQWORD BASS_ChannelGetLength(SLHANDLE channel) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> hold(lib.lock);
    Channel* c = lib.FindChannel(channel);
    if (!c) return kErrorQ;
    // Voices and decoders count in frames; multiplying by FrameBytes gives bytes.
    const int64_t frames = c->voice ? c->voice->GetLength() : c->decoder->LengthFrames();
    return SLQWORD(frames) * FrameBytes(*c);
}

SLQWORD BASS_ChannelGetPosition(SLHANDLE channel) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> hold(lib.lock);
    Channel* c = lib.FindChannel(channel);
    if (!c) return kErrorQ;
    const int64_t frames = c->voice ? c->voice->GetPosition() : c->decoder->Tell();
    return SLQWORD(frames) * FrameBytes(*c);
}

SLBOOL BASS_ChannelSetPosition(SLHANDLE channel, SLQWORD position) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> hold(lib.lock);
    Channel* c = lib.FindChannel(channel);
    if (!c) return 0;
    // The position is rounded down to a whole frame.
    const int64_t frame = int64_t(std::min<SLQWORD>(position / FrameBytes(*c), SLQWORD(INT64_MAX)));
    if (c->voice) {
        // A frame equal to the length is accepted; past it fails. A decoder instead reports
        // through Seek.
        if (frame > c->voice->GetLength()) return 0;
        c->voice->SetPosition(frame);
        return 1;
    }
    return c->decoder->Seek(frame) ? 1 : 0;
}

SLQWORD BASS_ChannelSeconds2Bytes(SLHANDLE channel, float seconds) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> hold(lib.lock);
    Channel* c = lib.FindChannel(channel);
    if (!c || std::isnan(seconds) || seconds < 0) return kErrorQ;
    // Rounded down: 1.5 s at 44100 Hz is 66150 frames, or 264600 stereo bytes.
    const double frames = std::floor(double(seconds) * c->freq);
    // Frames above 9e15, infinity included, fail before the conversion to an integer.
    if (frames > 9.0e15) return kErrorQ;
    return SLQWORD(frames) * FrameBytes(*c);
}

float BASS_ChannelBytes2Seconds(SLHANDLE channel, SLQWORD position) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> hold(lib.lock);
    Channel* c = lib.FindChannel(channel);
    if (!c || c->freq <= 0) return -1.0f;
    // Bytes become whole frames first: 264602 stereo bytes give 66150 frames, or 1.5 s. A rate of
    // 0 or less returns -1.
    return float(double(position / FrameBytes(*c)) / c->freq);
}

}  // extern "C"
