#include "Tessarin/Audio/Track.h"

#include <algorithm>
#include <cmath>

#include "Tessarin/Audio/AudioManager.h"

namespace EbrelFramework {

namespace {
int g_liveTracks = 0;

float Clamp(float v, float lo, float hi) { return std::isnan(v) ? lo : std::min(hi, std::max(lo, v)); }
}  // namespace

// ---------------------------------------------------------------- CTrack

CTrack::CTrack(const std::string& name, const audiere::OutputStreamPtr& stream, AudioManager* manager,
               int sampleRate)
    : name_(name), manager_(manager), stream_(stream), sampleRate_(sampleRate) {
    if (stream_ && sampleRate_ > 0) length_ = float(stream_->getLength()) / float(sampleRate_);
    ++g_liveTracks;
}

CTrack::~CTrack() { --g_liveTracks; }

int CTrack::GetLiveCount() { return g_liveTracks; }

void CTrack::SetVolume(float volume) { volume_ = Clamp(volume, 0.0f, 1.0f); }

void CTrack::SetFadeLevel(float level) { fadeLevel_ = Clamp(level, kFadeFloor, kFadeCeiling); }

void CTrack::SetFadingRate(float rate) { fadingRate_ = std::isnan(rate) ? 0.01f : std::max(rate, 0.01f); }

float CTrack::GetPosition() const {
    if (!stream_ || sampleRate_ <= 0) return 0.0f;
    return float(stream_->getPosition()) / float(sampleRate_);
}

void CTrack::Pause() {
    if (paused_) return;
    paused_ = true;
    if (stream_) stream_->stop();
}

void CTrack::Detach() {
    if (stream_) {
        stream_->stop();
        stream_->reset();
    }
    stream_ = nullptr;
    manager_ = nullptr;
}

float CTrack::MasterVolume(bool music) const {
    if (!manager_) return 0.0f;
    return music ? manager_->GetMusicVolume() : manager_->GetSoundVolume();
}

float CTrack::FadeSpeed() const { return (manager_ ? manager_->GetFadeSpeed() : 0.2f) * fadingRate_; }

void CTrack::ApplyVolumeWith(float master) {
    if (!stream_) return;
    stream_->setVolume(std::floor(volume_ * fadeLevel_ * master * 100.0f) / 100.0f);
}

bool CTrack::StepFades(float dt) {
    const float speed = FadeSpeed();
    if (fadeIn_ && fadeLevel_ < kFadeCeiling) fadeLevel_ = std::min(fadeLevel_ + speed * dt, kFadeCeiling);
    if (fadeLevel_ >= kFadeCeiling) fadeIn_ = false;
    if (fadeOut_) {
        if (fadeLevel_ > kFadeFloor) fadeLevel_ = std::max(fadeLevel_ - speed * dt, kFadeFloor);
        if (fadeLevel_ <= kFadeFloor) {
            if (stream_) {
                stream_->stop();
                stream_->reset();
            }
            fadeOut_ = false;
            ApplyVolume();
            return true;
        }
    }
    return false;
}

void CTrack::StartPlaying(bool setRepeat, bool repeat) {
    if (!paused_) {
        fadeIn_ = true;
        fadeOut_ = false;
    }
    // Repeat is set on every play, also when the stream still plays (a music
    // replayed while it fades out keeps the repeat its new play asks for).
    if (setRepeat && stream_) stream_->setRepeat(repeat);
    if (fading_) {
        if (StreamPlaying()) {
            // Already audible: a fade-out in progress turns into a fade-in from here.
        } else if (paused_) {
            if (stream_) stream_->play();
        } else {
            fadeLevel_ = kFadeFloor;
            ApplyVolume();
            if (stream_) stream_->play();
        }
    } else {
        ApplyVolume();
        if (stream_) stream_->play();
    }
    paused_ = false;
}

void CTrack::StartStopping() {
    // A paused stream is halted already: stopping it rewinds it at once, so
    // that neither a fade-out waits on the pause nor a later play resumes
    // mid-way into a fade-out.
    if (fading_ && !paused_) {
        fadeIn_ = false;
        fadeOut_ = true;
        return;
    }
    fadeIn_ = false;
    fadeOut_ = false;
    paused_ = false;
    if (stream_) {
        stream_->stop();
        stream_->reset();
    }
}

// ---------------------------------------------------------------- CSoundTrack

CSoundTrack::CSoundTrack(const std::string& name, const audiere::OutputStreamPtr& stream,
                         AudioManager* manager, int sampleRate)
    : CTrack(name, stream, manager, sampleRate) {}

void CSoundTrack::ApplyVolume() { ApplyVolumeWith(MasterVolume(false)); }

void CSoundTrack::Play(bool loop) {
    StartPlaying(false, false);
    loop_ = loop;
}

void CSoundTrack::Stop() {
    // The loop ends with the stop, or a fading stop could never finish.
    loop_ = false;
    StartStopping();
}

void CSoundTrack::Update(float dt) {
    if (paused_) return;
    // A loop starts its stream again where it ended, keeping its fade: a
    // looping sound fades in and out like any other.
    if (loop_ && stream_ && !stream_->isPlaying()) stream_->play();
    if (fading_ && StepFades(dt)) return;
    ApplyVolume();
}

// ---------------------------------------------------------------- CMusicTrack

CMusicTrack::CMusicTrack(const std::string& name, const audiere::OutputStreamPtr& stream,
                         AudioManager* manager, int sampleRate)
    : CTrack(name, stream, manager, sampleRate) {
    fading_ = true;
}

CMusicTrack::~CMusicTrack() { onEnd_.clear(); }

void CMusicTrack::ApplyVolume() { ApplyVolumeWith(MasterVolume(true)); }

void CAmbientSoundTrack::ApplyVolume() { ApplyVolumeWith(MasterVolume(false)); }

void CMusicTrack::Play() { Play(EndCallback()); }

void CMusicTrack::Play(const EndCallback& onEnd) {
    onEnd_ = onEnd;
    // Music without an end callback repeats; with one it plays once.
    StartPlaying(true, onEnd_.empty());
}

void CMusicTrack::Resume() {
    const EndCallback own = onEnd_;
    Play(own);
}

void CMusicTrack::Stop() {
    onEnd_.clear();
    StartStopping();
}

void CMusicTrack::Update(float dt) {
    if (!onEnd_.empty()) {
        // A stream that has ended by itself fires the callback whether or not
        // the track fades: with fading the time left may never be seen below
        // the fade time (a frame longer than that time, a low fading rate, or
        // a damaged file ending early), and an ended stream is back at its
        // start, so the callback would be lost.
        const bool ended = !paused_ && !StreamPlaying();
        bool fire = ended;
        if (ended) {
            if (stream_) stream_->reset();
        } else if (fading_) {
            fire = FadeSpeed() > GetLength() - GetPosition();
        }
        if (fire) {
            // Taken out before the call: it fires once, and it may play
            // another music (stopping this one) or replace this callback.
            EndCallback callback;
            callback.swap(onEnd_);
            callback();
        }
    } else if (paused_ || !StreamPlaying()) {
        return;
    }
    if (fading_ && StepFades(dt)) return;
    ApplyVolume();
}

}  // namespace EbrelFramework
