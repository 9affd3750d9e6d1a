/*
 * Mixes every playing voice into 16-bit stereo at the device rate. The mix runs either from SDL's
 * audio thread through Callback or, when headless, on demand as the clock advances. A single
 * MixerCore, reached through Core(), holds the voice list, group pauses, capture buffer and device
 * state. Voice calls take its lock through SyncedLock, which first runs SyncLocked so that a
 * headless mix catches up to ClockMs before the call reads or changes anything. MixLocked sums
 * voices into a float accumulator through MixVoice, which steps each voice's 32.32 phase and pulls
 * frames through Voice::Prime, Advance and ReadFrame; Open and Close count opens under deviceLock
 * and call SDL without the mixer lock held.
 */
#include "platform/mixer/mixer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/common/clock.h"
#include "platform/common/platform_internal.h"

namespace platform {
namespace mixer {

namespace {
// Frames a voice pulls from its source per Read; each voice refills its one chunk when it runs
// out.
constexpr int kChunkFrames = 1024;
// Upper bound on frames per MixLocked call while a headless sync catches up, so scratch holds at
// most 2048 samples.
constexpr int kMixBlock = 1024;
// Limits every rate a voice takes, whether from its source, SetRate or a slide.
constexpr int kMinRate = 100;
constexpr int kMaxRate = 384000;

// Source frames per device frame in 32.32 fixed point: rate 22050 gives (22050 << 32) / 44100 =
// 0x80000000, half a frame, and 88200 gives 2 << 32.
uint64_t StepFor(int rate) { return (uint64_t(uint32_t(rate)) << 32) / kDeviceRate; }
// A NaN input yields lo: 0 for volume, -1 for pan.
float Clamp(float v, float lo, float hi) { return std::isnan(v) ? lo : std::min(hi, std::max(lo, v)); }
int ClampRate(int hz) { return std::min(kMaxRate, std::max(kMinRate, hz)); }
}  // namespace

// Shared state of the one mixer. As a friend of Voice it reads and writes voice internals
// directly, always with lock held.
class MixerCore {
public:
    ~MixerCore() {
        // A device still open at process exit: stop SDL's thread before the
        // voices it reads are destroyed.
        if (sdlDevice_) SDL_CloseAudioDevice(sdlDevice_);
    }

    std::mutex deviceLock;  // taken by Open and Close only, before `lock`
    std::mutex lock;        // the voices and the mix; the audio thread takes it
    // Successful Opens not yet matched by Close; at 0 the mixer is closed and SyncLocked does
    // nothing.
    int openCount = 0;
    // Set by each first Open to say which backend is in use.
    bool headless = true;
    // Tests clear this to make a headless Open fail.
    bool headlessAvailable = true;
    // Nonzero only while an SDL device is open; Close takes it and zeroes it under lock before
    // closing the device.
    SDL_AudioDeviceID sdlDevice_ = 0;
    std::string deviceName;
    // Voices MixLocked visits, each with playing_ set. The shared pointers keep a voice alive
    // while it plays, even if its caller drops its own pointer.
    std::vector<VoicePtr> playing;
    bool groupPaused[kGroupCount] = {false, false};
    bool capturing = false;
    std::vector<int16_t> capture;
    // Headless bookkeeping: the last ClockMs reading, then the milliseconds since Open and the
    // device frames already mixed for them.
    uint32_t lastClock = 0;
    uint64_t totalMs = 0;
    uint64_t mixedFrames = 0;
    // Interleaved float sum of all voices for one MixLocked call, so overlapping voices may exceed
    // 16 bits until the final clamp.
    std::vector<float> accum;
    // Headless output target; its samples are kept only through capture.
    std::vector<int16_t> scratch;

    // Mixes `frames` device frames of every playing voice into `out`.
    void MixLocked(int16_t* out, int frames) {
        // assign both resizes and zeroes, so each call starts from silence.
        accum.assign(size_t(frames) * 2, 0.0f);
        // i advances only when the voice is kept; erasing shifts the next voice into slot i.
        for (size_t i = 0; i < playing.size();) {
            if (MixVoice(*playing[i], frames)) {
                ++i;
            } else {
                playing.erase(playing.begin() + long(i));
            }
        }
        for (size_t i = 0; i < accum.size(); ++i) {
            // Clamp before rounding: two full-scale voices summing to 65534 give 32767 instead of
            // wrapping.
            const float s = std::min(32767.0f, std::max(-32768.0f, accum[i]));
            out[i] = int16_t(std::lrintf(s));
        }
        // Capture records the clamped output, whichever backend is in use.
        if (capturing) capture.insert(capture.end(), out, out + size_t(frames) * 2);
    }

    // Mixes the frames the headless clock has advanced by since the last sync.
    void SyncLocked() {
        if (!headless || openCount == 0) return;
        const uint32_t now = ClockMs();
        // Unsigned subtraction stays correct across a ClockMs wrap: a reading of 5 after
        // 0xFFFFFFFB gives 10.
        const uint32_t delta = now - lastClock;
        lastClock = now;
        if (delta >= 0x80000000u) return;  // the manual clock was set back: restart from here
        totalMs += delta;
        // Frames owed are derived from the running total, so rounding does not build up: ten 1 ms
        // steps give 441 frames, where summing 44 per step would give 440.
        const uint64_t due = totalMs * kDeviceRate / 1000;
        while (mixedFrames < due) {
            // With nothing to hear or record, the owed frames are skipped at once instead of
            // mixing silence.
            if (playing.empty() && !capturing) {
                mixedFrames = due;
                break;
            }
            // A long gap is mixed in blocks: 1000 ms owes 44100 frames, mixed as 43 blocks of 1024
            // and one of 68.
            const int n = int(std::min<uint64_t>(due - mixedFrames, kMixBlock));
            scratch.resize(size_t(n) * 2);
            MixLocked(scratch.data(), n);
            mixedFrames += uint64_t(n);
        }
    }

    // Runs on SDL's audio thread. len is in bytes, so 4096 bytes are 1024 stereo 16-bit frames.
    static void SDLCALL Callback(void* user, Uint8* stream, int len) {
        auto* core = static_cast<MixerCore*>(user);
        std::lock_guard<std::mutex> hold(core->lock);
        core->MixLocked(reinterpret_cast<int16_t*>(stream), len / int(sizeof(int16_t) * 2));
    }

    // Adds one voice's frames to accum; false when it stopped at its end.
    bool MixVoice(Voice& v, int frames) {
        // A voice in a paused group stays in the list unchanged and adds nothing.
        if (groupPaused[v.group_]) return true;
        // Priming after SetPosition or a loop seeks the source and loads a_ and b_. A voice that
        // cannot read even one frame ends.
        if (!v.primed_ && !v.Prime()) return EndVoice(v);
        for (int i = 0; i < frames; ++i) {
            if (v.slideFrames_ > 0) v.ApplySlides();
            // frac_ as a fraction of the way from a_ to b_: 0x80000000 gives t = 0.5.
            const float t = float(v.frac_) * (1.0f / 4294967296.0f);
            float left = float(v.a_[0]) + float(v.b_[0] - v.a_[0]) * t;
            // Mono sources feed their one sample to both sides.
            float right = left;
            if (v.channels_ == 2) right = float(v.a_[1]) + float(v.b_[1] - v.a_[1]) * t;
            // Pan only attenuates the far side: pan 0.25 leaves the right at full volume and the
            // left at 0.75 of it.
            const float gainLeft = v.volume_ * (v.pan_ > 0 ? 1.0f - v.pan_ : 1.0f);
            const float gainRight = v.volume_ * (v.pan_ < 0 ? 1.0f + v.pan_ : 1.0f);
            accum[size_t(i) * 2] += left * gainLeft;
            accum[size_t(i) * 2 + 1] += right * gainRight;

            // The step is added in 64 bits so that the carry above bit 32 counts source frames to
            // pass. A step of 1.5 (0x180000000) from frac 0x80000000 moves two frames and leaves
            // frac 0.
            const uint64_t phase = uint64_t(v.frac_) + v.step_;
            v.frac_ = uint32_t(phase);
            for (uint64_t n = phase >> 32; n > 0; --n) {
                // Each frame crossed shifts b_ into a_; Advance reports false only past the last
                // frame.
                if (v.Advance()) continue;
                // A repeating voice restarts from frame 0 unless its source has no frames.
                if (!v.repeat_ || v.length_ == 0) return EndVoice(v);
                v.pos_ = 0;
                v.primed_ = false;
                // Re-primes at once so that the rest of this block plays from the start.
                if (!v.Prime()) return EndVoice(v);
            }
        }
        return true;
    }

    // Voice's constructor is private, and CreateVoice reaches it only through this friend.
    static VoicePtr NewVoice(std::unique_ptr<PcmSource> source, int group) {
        return VoicePtr(new Voice(std::move(source), group));
    }
    // Close uses this because it empties playing itself; unlike EndVoice it keeps the position.
    static void MarkStopped(Voice& v) { v.playing_ = false; }

    // Not playing, back at frame 0 and unprimed. Returning false makes MixLocked drop the voice
    // from the list.
    static bool EndVoice(Voice& v) {
        v.playing_ = false;
        v.pos_ = 0;
        v.frac_ = 0;
        v.primed_ = false;
        return false;
    }
};

namespace {
// A function-local static: built on first use and destroyed at exit, when its destructor closes
// any open device.
MixerCore& Core() {
    static MixerCore core;
    return core;
}

// Holds the mixer lock, having first brought a headless mix up to the clock.
class SyncedLock {
public:
    // The sync runs inside the lock, so the headless mix and the caller's change see one state;
    // with a device, or while closed, it does nothing.
    SyncedLock() : hold_(Core().lock) { Core().SyncLocked(); }

private:
    std::lock_guard<std::mutex> hold_;
};
}  // namespace

// ---------------------------------------------------------------- Voice

Voice::Voice(std::unique_ptr<PcmSource> source, int group)
    : source_(std::move(source)),
      group_(group),
      channels_(source_->Channels()),
      length_(std::max<int64_t>(0, source_->LengthFrames())),
      rate_(ClampRate(source_->SampleRate())),
      step_(StepFor(rate_)) {}

Voice::~Voice() = default;

bool Voice::ReadFrame(int16_t* frame) {
    // Refills once the chunk is used up; Prime's zeroing of both counters forces a fresh read at
    // the source's current position.
    if (chunkAt_ >= chunkCount_) {
        chunk_.resize(size_t(kChunkFrames) * channels_);
        chunkCount_ = source_->Read(chunk_.data(), kChunkFrames);
        chunkAt_ = 0;
        if (chunkCount_ <= 0) {
            chunkCount_ = 0;
            return false;
        }
    }
    const int16_t* f = chunk_.data() + size_t(chunkAt_) * channels_;
    frame[0] = f[0];
    // Mono frames are stored as two equal samples, so a_ and b_ are always two wide.
    frame[1] = channels_ == 2 ? f[1] : f[0];
    ++chunkAt_;
    return true;
}

bool Voice::Prime() {
    chunkAt_ = chunkCount_ = 0;
    // The source may be ahead of pos_ by the buffered chunk, so it is seeked unless it is exactly
    // there; a failed seek fails Prime.
    if (source_->Tell() != pos_ && !source_->Seek(pos_)) return false;
    if (!ReadFrame(a_)) return false;
    // At a one-frame end, b_ duplicates a_, so the interpolation weight has no effect.
    nextIsEnd_ = !ReadFrame(b_);
    if (nextIsEnd_) std::copy(a_, a_ + 2, b_);
    primed_ = true;
    return true;
}

bool Voice::Advance() {
    // pos_ moves even when this call reports the end; the caller then resets it to 0.
    ++pos_;
    if (nextIsEnd_) return false;
    std::copy(b_, b_ + 2, a_);
    nextIsEnd_ = !ReadFrame(b_);
    if (nextIsEnd_) std::copy(a_, a_ + 2, b_);
    return true;
}

void Voice::ApplySlides() {
    // Counts down once per device frame, and the last frame snaps to the exact targets. A 10-frame
    // volume slide from 0 to 1 steps by 0.1 nine times, then sets exactly 1.
    if (--slideFrames_ > 0) {
        if (slideVolume_) volume_ = Clamp(float(volume_ + volumeStep_), 0.0f, 1.0f);
        if (slidePan_) pan_ = Clamp(float(pan_ + panStep_), -1.0f, 1.0f);
        if (slideRate_) {
            // The rate is tracked in a double so that slides of under one hertz per frame still
            // move; rate_ is its clamped integer.
            rateNow_ += rateStep_;
            rate_ = ClampRate(int(rateNow_));
            step_ = StepFor(rate_);
        }
        return;
    }
    if (slideVolume_) volume_ = volumeTo_;
    if (slidePan_) pan_ = panTo_;
    if (slideRate_) {
        rate_ = rateTo_;
        step_ = StepFor(rate_);
    }
    slideVolume_ = slidePan_ = slideRate_ = false;
}

void Voice::Play() {
    SyncedLock hold;
    MixerCore& c = Core();
    // Returning early keeps the voice from entering the list twice.
    if (playing_) return;
    playing_ = true;
    c.playing.push_back(shared_from_this());
}

void Voice::Stop() {
    SyncedLock hold;
    MixerCore& c = Core();
    if (!playing_) return;
    playing_ = false;
    auto it = std::find(c.playing.begin(), c.playing.end(), shared_from_this());
    // pos_ and primed_ are left as they are, so a later Play resumes where the voice stopped.
    if (it != c.playing.end()) c.playing.erase(it);
}

bool Voice::IsPlaying() {
    SyncedLock hold;
    return playing_;
}

void Voice::SetRepeat(bool repeat) {
    SyncedLock hold;
    repeat_ = repeat;
}

bool Voice::GetRepeat() {
    std::lock_guard<std::mutex> hold(Core().lock);
    return repeat_;
}

void Voice::SetVolume(float volume) {
    SyncedLock hold;
    volume_ = Clamp(volume, 0.0f, 1.0f);
    // A direct set cancels a volume slide in progress; pan and rate slides go on.
    slideVolume_ = false;
}

float Voice::GetVolume() {
    SyncedLock hold;
    return volume_;
}

void Voice::SetPan(float pan) {
    SyncedLock hold;
    pan_ = Clamp(pan, -1.0f, 1.0f);
    slidePan_ = false;
}

float Voice::GetPan() {
    SyncedLock hold;
    return pan_;
}

void Voice::SetRate(int hz) {
    SyncedLock hold;
    rate_ = ClampRate(hz);
    step_ = StepFor(rate_);
    // Cancels only a rate slide in progress.
    slideRate_ = false;
}

int Voice::GetRate() {
    SyncedLock hold;
    return rate_;
}

int64_t Voice::GetPosition() {
    SyncedLock hold;
    return pos_;
}

void Voice::SetPosition(int64_t frame) {
    SyncedLock hold;
    // -5 becomes 0 and length + 10 becomes length; the next mix re-primes from there.
    pos_ = std::min(std::max<int64_t>(frame, 0), length_);
    frac_ = 0;
    primed_ = false;
}

void Voice::Slide(const SlideTargets& to, uint32_t ms) {
    SyncedLock hold;
    // Slide length in device frames: 250 ms gives 11025.
    const int64_t frames = int64_t(ms) * kDeviceRate / 1000;
    slideVolume_ = to.volume;
    slidePan_ = to.pan;
    slideRate_ = to.rate;
    volumeTo_ = Clamp(to.volumeTo, 0.0f, 1.0f);
    panTo_ = Clamp(to.panTo, -1.0f, 1.0f);
    rateTo_ = ClampRate(to.rateTo);
    // A rate slide starts from the current integer rate.
    rateNow_ = rate_;
    // Only ms = 0 lands here; slideFrames_ = 1 makes ApplySlides take its final branch at once.
    if (frames <= 0) {
        slideFrames_ = 1;
        ApplySlides();
        return;
    }
    slideFrames_ = frames;
    // Steps are computed for all three attributes, but only those whose flag is set move.
    volumeStep_ = (double(volumeTo_) - volume_) / double(frames);
    panStep_ = (double(panTo_) - pan_) / double(frames);
    rateStep_ = (double(rateTo_) - rate_) / double(frames);
}

bool Voice::IsSliding() {
    SyncedLock hold;
    return slideFrames_ > 0 && (slideVolume_ || slidePan_ || slideRate_);
}

// ---------------------------------------------------------------- device

bool Open() {
    MixerCore& c = Core();
    // The device lock orders Open and Close; SDL is called under it alone, so
    // the audio thread, which takes the mixer lock inside SDL's own, never
    // waits on a thread that holds the mixer lock and waits on SDL.
    std::lock_guard<std::mutex> device(c.deviceLock);
    const bool headless = IsHeadless();
    {
        std::lock_guard<std::mutex> hold(c.lock);
        // Later Opens only count; the backend chosen by the first one stays.
        if (c.openCount > 0) {
            ++c.openCount;
            return true;
        }
        if (headless) {
            if (!c.headlessAvailable) return false;
            c.headless = true;
            // Headless time starts at this reading.
            c.lastClock = ClockMs();
            c.totalMs = 0;
            c.mixedFrames = 0;
            c.deviceName = "headless";
            c.openCount = 1;
            return true;
        }
    }
    // The audio subsystem is started for each device Open; Close quits it to match, and a failed
    // device open undoes it here.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = kDeviceRate;
    want.format = AUDIO_S16SYS;
    want.channels = kDeviceChannels;
    want.samples = 1024;
    want.callback = &MixerCore::Callback;
    want.userdata = &c;
    SDL_AudioSpec have;
    // No changes allowed: SDL converts to whatever the hardware takes. The
    // device opens paused, so the callback does not run before it is set up.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    {
        // Set under the lock because voice calls on other threads read this state.
        std::lock_guard<std::mutex> hold(c.lock);
        c.headless = false;
        c.sdlDevice_ = id;
        c.deviceName = driver ? driver : "SDL";
        c.openCount = 1;
    }
    // Unpausing comes last, after the state above is set, and only then can the callback run.
    SDL_PauseAudioDevice(id, 0);
    return true;
}

void Close() {
    MixerCore& c = Core();
    std::lock_guard<std::mutex> device(c.deviceLock);
    // Voices leave the list under the lock but are released at the end of Close, after the lock
    // and the device are gone.
    std::vector<VoicePtr> stopped;
    SDL_AudioDeviceID id = 0;
    {
        std::lock_guard<std::mutex> hold(c.lock);
        // A Close without an Open does nothing; only the last Close tears down.
        if (c.openCount == 0 || --c.openCount > 0) return;
        // Voices stopped here keep their positions, so a later Play resumes them.
        for (auto& v : c.playing) MixerCore::MarkStopped(*v);
        stopped.swap(c.playing);
        // When headless, sdlDevice_ is 0, so the SDL calls below are skipped.
        id = c.sdlDevice_;
        c.sdlDevice_ = 0;
    }
    // Closing waits for the audio thread, which takes the mixer lock: not held here.
    if (id) {
        SDL_CloseAudioDevice(id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool IsOpen() {
    std::lock_guard<std::mutex> hold(Core().lock);
    return Core().openCount > 0;
}

std::string DeviceName() {
    std::lock_guard<std::mutex> hold(Core().lock);
    // A closed mixer reports an empty name even after a device was used.
    return Core().openCount > 0 ? Core().deviceName : std::string();
}

VoicePtr CreateVoice(std::unique_ptr<PcmSource> source, Group group) {
    // Rejects anything the mixer cannot play: no source, channels other than 1 or 2, or no rate.
    if (!source || source->Channels() < 1 || source->Channels() > 2 || source->SampleRate() < 1)
        return nullptr;
    return MixerCore::NewVoice(std::move(source), int(group));
}

void SetGroupPaused(Group group, bool paused) {
    SyncedLock hold;
    // The sync first brings a headless mix up to now, so the group's voices advance until this
    // moment.
    Core().groupPaused[group] = paused;
}

void SetHeadlessDeviceAvailable(bool available) {
    std::lock_guard<std::mutex> hold(Core().lock);
    Core().headlessAvailable = available;
}

void StartCapture() {
    SyncedLock hold;
    MixerCore& c = Core();
    // Starting again discards any earlier recording.
    c.capture.clear();
    c.capturing = true;
}

std::vector<int16_t> TakeCapture() {
    // The sync first puts every frame due up to now into the recording.
    SyncedLock hold;
    MixerCore& c = Core();
    c.capturing = false;
    std::vector<int16_t> out;
    // The swap hands over the samples and leaves capture empty.
    out.swap(c.capture);
    return out;
}

}  // namespace mixer
}  // namespace platform
