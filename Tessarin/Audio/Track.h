// Audio tracks: one named, playable piece of audio owned by the audio manager,
// an audiere output stream with a per-track volume, a fade level that rises
// and falls over time, pause, and a loop or an end callback.
//
// The manager holds its tracks by shared pointers and hands out shared
// pointers, so a track that a sound entity still refers to outlives its
// unloading instead of dangling. An unloaded track is cut off: its stream is
// stopped and released and it no longer reads the manager, so it plays
// nothing from then on.
#pragma once

#include <audiere.h>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <string>

class AudioManager;

namespace EbrelFramework {

class CTrack {
public:
    // Fade levels stay within these bounds.
    static constexpr float kFadeFloor = 0.001f;
    static constexpr float kFadeCeiling = 0.999f;

    CTrack(const std::string& name, const audiere::OutputStreamPtr& stream, AudioManager* manager,
           int sampleRate);
    virtual ~CTrack();
    CTrack(const CTrack&) = delete;
    CTrack& operator=(const CTrack&) = delete;

    // Advances fades, loops and end callbacks by dt seconds.
    virtual void Update(float dt) = 0;
    // Hands volume × fade level × the master volume, truncated to steps of
    // 0.01, to the stream.
    virtual void ApplyVolume() = 0;

    std::string GetName() const { return name_; }
    void SetVolume(float volume);  // clamped to 0..1
    float GetVolume() const { return volume_; }
    void SetFadeLevel(float level);  // clamped to 0.001..0.999
    float GetFadeLevel() const { return fadeLevel_; }
    void SetFading(bool fading) { fading_ = fading; }
    bool IsFading() const { return fading_; }
    void SetFadingRate(float rate);  // at least 0.01
    float GetFadingRate() const { return fadingRate_; }
    void SetPaused(bool paused) { paused_ = paused; }
    bool IsPaused() const { return paused_; }
    bool IsFadingIn() const { return fadeIn_; }
    bool IsFadingOut() const { return fadeOut_; }

    // Seconds, from the stream's frames and the source's sample rate (0 when
    // the rate is unknown).
    float GetLength() const { return length_; }
    float GetPosition() const;
    // The stream, none when the track has none (or was unloaded).
    audiere::OutputStreamPtr GetStream() const { return stream_; }

    // Halts the stream where it is; the next play continues from there.
    void Pause();

    // Stops the stream at once, releases it and forgets the manager. The
    // manager does this to every track it unloads or releases.
    void Detach();

    // Tracks alive in the process.
    static int GetLiveCount();

protected:
    float MasterVolume(bool music) const;
    float FadeSpeed() const;
    void ApplyVolumeWith(float master);
    // The fade steps; true when a fade-out has just finished (the stream is
    // stopped and rewound).
    bool StepFades(float dt);
    // Play, the part shared by sounds and music: starts a fade-in unless
    // paused, then starts the stream as the fading flag says.
    void StartPlaying(bool setRepeat, bool repeat);
    // Stop, the part shared by sounds and music.
    void StartStopping();
    bool StreamPlaying() const { return stream_ && stream_->isPlaying(); }

    std::string name_;
    float fadeLevel_ = kFadeCeiling;
    float volume_ = 1.0f;
    bool fading_ = false;
    float fadingRate_ = 1.0f;
    AudioManager* manager_;
    audiere::OutputStreamPtr stream_;
    bool fadeIn_ = false;
    bool fadeOut_ = false;
    bool paused_ = false;
    int sampleRate_;
    float length_ = 0.0f;
};

// A short sound decoded whole, played at the sound volume.
class CSoundTrack : public CTrack {
public:
    CSoundTrack(const std::string& name, const audiere::OutputStreamPtr& stream, AudioManager* manager,
                int sampleRate);

    void Update(float dt) override;
    void ApplyVolume() override;

    void Play(bool loop);
    void Stop();
    bool IsLooping() const { return loop_; }

private:
    bool loop_ = false;
};

// Streamed music, played at the music volume; it repeats, or plays once and
// calls its end callback.
class CMusicTrack : public CTrack {
public:
    typedef boost::function<void()> EndCallback;

    CMusicTrack(const std::string& name, const audiere::OutputStreamPtr& stream, AudioManager* manager,
                int sampleRate);
    ~CMusicTrack() override;

    void Update(float dt) override;
    void ApplyVolume() override;

    void Play();
    void Play(const EndCallback& onEnd);
    void Stop();
    // Plays again with its own end callback.
    void Resume();
    bool HasEndCallback() const { return !onEnd_.empty(); }

protected:
    EndCallback onEnd_;
};

// A music track mixed at the sound volume.
class CAmbientSoundTrack : public CMusicTrack {
public:
    using CMusicTrack::CMusicTrack;
    void ApplyVolume() override;
};

typedef boost::shared_ptr<CTrack> CTrackPtr;
typedef boost::shared_ptr<CSoundTrack> CSoundTrackPtr;
typedef boost::shared_ptr<CMusicTrack> CMusicTrackPtr;
typedef boost::shared_ptr<CAmbientSoundTrack> CAmbientSoundTrackPtr;

}  // namespace EbrelFramework
