// The one mixer of the process. The audiere stand-in and our sound library put
// voices into it; it mixes them to 16-bit stereo at 44,100 Hz.
//
// Backends: the real one feeds an SDL2 audio device from SDL's audio thread;
// every voice operation takes the mixer's lock, so the main thread and the
// audio thread never see a voice half changed. The headless one (the process
// runs headless) has no device: each voice operation first mixes, into a
// scratch buffer, exactly as many frames as the manual clock
// (platform::ClockMs) has advanced since the device opened, so positions, ends
// and volumes follow the clock to the frame.
//
// Positions and lengths are in the source's own frames. A voice plays at its
// rate (the source's rate at first) and is resampled to the device rate by
// linear interpolation with a 32.32 fixed-point phase, so a 22,050 Hz source
// advances exactly one frame per two device frames.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/mixer/pcm_source.h"

namespace platform {
namespace mixer {

constexpr int kDeviceRate = 44100;
constexpr int kDeviceChannels = 2;

// Voices are paused and resumed together by group.
enum Group { kGroupAudiere = 0, kGroupSoundLib = 1, kGroupCount = 2 };

class MixerCore;

class Voice : public std::enable_shared_from_this<Voice> {
public:
    ~Voice();
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    // Starts or continues from the current position.
    void Play();
    // Halts; the position stays.
    void Stop();
    // True from Play until Stop or the end of the data is reached. At the end a
    // voice without repeat stops and goes back to the start; with repeat it
    // goes on from the start.
    bool IsPlaying();

    void SetRepeat(bool repeat);
    bool GetRepeat();
    void SetVolume(float volume);  // 0..1
    float GetVolume();
    void SetPan(float pan);  // -1 (left) .. 1 (right)
    float GetPan();
    void SetRate(int hz);  // playback rate in frames per second, 100..384000
    int GetRate();

    int64_t GetLength() const { return length_; }
    int64_t GetPosition();
    void SetPosition(int64_t frame);  // clamped to 0..length

    // Moves the chosen attributes in a straight line to their targets over
    // `ms` milliseconds of output; 0 ms sets them at once.
    struct SlideTargets {
        bool volume = false;
        float volumeTo = 0;
        bool pan = false;
        float panTo = 0;
        bool rate = false;
        int rateTo = 0;
    };
    void Slide(const SlideTargets& targets, uint32_t ms);
    bool IsSliding();

private:
    friend class MixerCore;
    Voice(std::unique_ptr<PcmSource> source, int group);

    bool ReadFrame(int16_t* frame);
    bool Prime();
    bool Advance();
    void ApplySlides();

    std::unique_ptr<PcmSource> source_;
    const int group_;
    const int channels_;
    const int64_t length_;

    // Guarded by the mixer lock.
    bool playing_ = false;
    bool repeat_ = false;
    float volume_ = 1.0f;
    float pan_ = 0.0f;
    int rate_;
    uint64_t step_;  // source frames per device frame, 32.32 fixed point
    int64_t pos_ = 0;
    uint32_t frac_ = 0;
    bool primed_ = false;
    bool nextIsEnd_ = false;
    int16_t a_[2] = {0, 0};  // the frame at pos_
    int16_t b_[2] = {0, 0};  // the frame after it
    std::vector<int16_t> chunk_;
    int chunkAt_ = 0;
    int chunkCount_ = 0;
    int64_t slideFrames_ = 0;
    double volumeStep_ = 0, panStep_ = 0, rateStep_ = 0, rateNow_ = 0;
    float volumeTo_ = 0, panTo_ = 0;
    int rateTo_ = 0;
    bool slideVolume_ = false, slidePan_ = false, slideRate_ = false;
};

using VoicePtr = std::shared_ptr<Voice>;

// Opens the output. Counted: every successful Open is matched by one Close,
// and the device closes with the last. False when no audio device exists.
bool Open();
void Close();
bool IsOpen();
// The name of the output in use ("headless" without a device window).
std::string DeviceName();

// A voice over `source`, stopped at frame 0, full volume, centred.
VoicePtr CreateVoice(std::unique_ptr<PcmSource> source, Group group);

// A paused group's voices keep their state but do not advance.
void SetGroupPaused(Group group, bool paused);

// Test controls for the headless backend: whether Open finds a device, and a
// record of every frame mixed (interleaved stereo) while capturing.
void SetHeadlessDeviceAvailable(bool available);
void StartCapture();
std::vector<int16_t> TakeCapture();

}  // namespace mixer
}  // namespace platform
