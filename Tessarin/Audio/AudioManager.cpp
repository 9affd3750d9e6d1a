/*
 * Keeps every loaded sound, music and ambient track in three tables searched by name, over one
 * audiere device, and drives them. Load opens a file into a new track that holds a back pointer to
 * this manager. Find returns the first match in load order, and PlayCurrent and StopAll swap the
 * single current music or ambient track. Update advances the tracks each frame, and they read the
 * master volumes and fade speed through that pointer. Unload and ReleaseAll detach a track before
 * dropping it, and nearly every table operation does nothing without a device.
 */
#include "Tessarin/Audio/AudioManager.h"

#include <algorithm>
#include <boost/make_shared.hpp>
#include <cmath>

#include "Tessarin/System/GameLog.h"

using EbrelFramework::CAmbientSoundTrack;
using EbrelFramework::CMusicTrack;
using EbrelFramework::CSoundTrack;

namespace {
// Any NaN becomes 0 and other values are clamped into 0..1, so 1.7 gives 1 and -0.2 gives 0.
float Clamp01(float v) { return std::isnan(v) ? 0.0f : std::min(1.0f, std::max(0.0f, v)); }
}  // namespace

AudioManager::AudioManager() = default;

AudioManager::~AudioManager() {
    // ReleaseAll does nothing once device_ is empty, so the tracks must be released while the
    // device is still held.
    ReleaseAll();
    device_ = nullptr;
}

bool AudioManager::OpenDevice() {
    // The old device is released before the new one opens; if opening fails device_ stays empty
    // and the table operations become no-ops.
    device_ = nullptr;
    device_ = audiere::AdrOpenDevice(nullptr, "global=false");
    return bool(device_);
}

// ---------------------------------------------------------------- tables

template <class T>
bool AudioManager::Load(std::vector<boost::shared_ptr<T>>& table, const std::string& name,
                        const std::string& fileName, float volume, bool streaming) {
    // Without a device nothing is added, yet the load reports success.
    if (!device_) return true;
    audiere::SampleSourcePtr source(audiere::AdrOpenSampleSource(fileName.c_str(), audiere::FF_AUTODETECT));
    if (!source) {
        GameLog::GetInstance()->Warning("Can't open sound file: " + fileName);
        return false;
    }
    // Only the sample rate is used: the track divides the stream's frame counts by it to get
    // seconds.
    int channels = 0, sampleRate = 0;
    audiere::SampleFormat format;
    source->getFormat(channels, sampleRate, format);
    // With streaming false the file is decoded whole up front (sounds); with true it is read as it
    // plays (music and ambient).
    audiere::OutputStreamPtr stream(audiere::AdrOpenSound(device_.get(), source.get(), streaming));
    if (!stream) {
        GameLog::GetInstance()->Warning("Can't open sound file: " + fileName);
        return false;
    }
    // The track keeps a raw pointer to this manager for the master volumes and the fade speed,
    // which Detach clears before the track leaves a table.
    boost::shared_ptr<T> track = boost::make_shared<T>(name, stream, this, sampleRate);
    track->SetVolume(volume);
    // Names may repeat: Find returns the earliest entry, and Unload removes every entry of the
    // name.
    table.push_back(track);
    return true;
}

bool AudioManager::LoadSound(const std::string& name, const std::string& fileName, float volume) {
    return Load(sounds_, name, fileName, volume, false);
}

bool AudioManager::LoadMusic(const std::string& name, const std::string& fileName, float volume) {
    return Load(musics_, name, fileName, volume, true);
}

bool AudioManager::LoadAmbient(const std::string& name, const std::string& fileName, float volume) {
    return Load(ambients_, name, fileName, volume, true);
}

template <class T>
void AudioManager::Unload(std::vector<boost::shared_ptr<T>>& table, const std::string& name) {
    if (!device_) return;
    // The loop advances by hand because erase already returns the next element after a removed
    // match.
    for (auto it = table.begin(); it != table.end();) {
        if ((*it)->GetName() != name) {
            ++it;
            continue;
        }
        const EbrelFramework::CTrack* gone = it->get();
        // The current pointers are cleared first, so the current-name getters and
        // PauseMusic/ResumeMusic never reach an unloaded track.
        if (currentMusic_.get() == gone) currentMusic_.reset();
        if (currentAmbient_.get() == gone) currentAmbient_.reset();
        (*it)->Detach();
        it = table.erase(it);
    }
}

void AudioManager::UnloadSound(const std::string& name) { Unload(sounds_, name); }
void AudioManager::UnloadMusic(const std::string& name) { Unload(musics_, name); }
void AudioManager::UnloadAmbient(const std::string& name) { Unload(ambients_, name); }

template <class T>
boost::shared_ptr<T> AudioManager::Find(const std::vector<boost::shared_ptr<T>>& table,
                                        const std::string& name) const {
    if (!device_) return boost::shared_ptr<T>();
    for (const auto& track : table)
        if (track->GetName() == name) return track;
    return boost::shared_ptr<T>();
}

EbrelFramework::CSoundTrackPtr AudioManager::FindSound(const std::string& name) const {
    return Find(sounds_, name);
}
EbrelFramework::CMusicTrackPtr AudioManager::FindMusic(const std::string& name) const {
    return Find(musics_, name);
}
EbrelFramework::CAmbientSoundTrackPtr AudioManager::FindAmbient(const std::string& name) const {
    return Find(ambients_, name);
}

// ---------------------------------------------------------------- playing

void AudioManager::PlaySound(const std::string& name, bool loop) {
    if (auto track = FindSound(name)) track->Play(loop);
}

// Unlike PlaySound, which plays only the first match, this stops every sound of the name.
void AudioManager::StopSound(const std::string& name) {
    if (!device_) return;
    for (const auto& track : sounds_)
        if (track->GetName() == name) track->Stop();
}

template <class T, class Current>
void AudioManager::PlayCurrent(const std::vector<boost::shared_ptr<T>>& table, Current& current,
                               const std::string& name, bool fade, const CMusicTrack::EndCallback& onEnd) {
    boost::shared_ptr<T> track = Find(table, name);
    if (!track) return;  // the current one goes on
    // The old track gets the same fade flag as the new one, so with fade one fades out while the
    // other fades in. Replaying the current track stops and plays it again: with fade its fade-out
    // turns back into a fade-in; without fade it rewinds and restarts.
    if (current) {
        current->SetFading(fade);
        current->Stop();
    }
    track->SetFading(fade);
    track->Play(onEnd);
    current = track;
}

template <class T, class Current>
void AudioManager::StopAll(const std::vector<boost::shared_ptr<T>>& table, Current& current,
                           const std::string& name, bool fade) {
    if (!device_) return;
    for (const auto& track : table) {
        if (track->GetName() != name) continue;
        track->SetFading(fade);
        track->Stop();
        // Reset on any match; the current track itself is stopped only if it bears the name.
        current.reset();
    }
}

void AudioManager::PlayMusic(const std::string& name, bool fade) {
    PlayCurrent(musics_, currentMusic_, name, fade, CMusicTrack::EndCallback());
}

void AudioManager::PlayMusic(const std::string& name, bool fade, const CMusicTrack::EndCallback& onEnd) {
    PlayCurrent(musics_, currentMusic_, name, fade, onEnd);
}

void AudioManager::StopMusic(const std::string& name, bool fade) { StopAll(musics_, currentMusic_, name, fade); }

void AudioManager::StopMusic(const std::string& name) {
    if (auto track = FindMusic(name)) {
        // With fading off, Stop halts and rewinds at once instead of starting a fade-out, and the
        // flag stays off until a later PlayCurrent sets it again.
        track->SetFading(false);
        track->Stop();
    }
}

void AudioManager::PlayAmbient(const std::string& name, bool fade) {
    PlayCurrent(ambients_, currentAmbient_, name, fade, CMusicTrack::EndCallback());
}

void AudioManager::StopAmbient(const std::string& name, bool fade) {
    StopAll(ambients_, currentAmbient_, name, fade);
}

void AudioManager::StopAmbient(const std::string& name) {
    if (auto track = FindAmbient(name)) {
        track->SetFading(false);
        track->Stop();
    }
}

// Only a music that plays is paused, and only a paused one resumed: a current
// music that has ended or was stopped stays silent across a pause and resume
// (the window losing and regaining the focus) instead of starting over.
void AudioManager::PauseMusic() {
    if (!currentMusic_ || currentMusic_->IsPaused()) return;
    const audiere::OutputStreamPtr stream = currentMusic_->GetStream();
    // Pause sets the paused flag that ResumeMusic needs before it plays again.
    if (stream && stream->isPlaying()) currentMusic_->Pause();
}

void AudioManager::ResumeMusic() {
    // A paused track skips the new fade-in, so it continues from where it halted, at its level.
    if (currentMusic_ && currentMusic_->IsPaused()) currentMusic_->Resume();
}

std::string AudioManager::GetCurrentMusicName() const {
    // An empty name means there is no current music.
    return currentMusic_ ? currentMusic_->GetName() : std::string();
}

std::string AudioManager::GetCurrentAmbientName() const {
    return currentAmbient_ ? currentAmbient_->GetName() : std::string();
}

// ---------------------------------------------------------------- volumes and frames

void AudioManager::SetSoundVolume(float volume) { soundVolume_ = Clamp01(volume); }

void AudioManager::SetMusicVolume(float volume) { musicVolume_ = Clamp01(volume); }

// NaN falls back to the 0.01 floor. Tracks multiply this by their own fading rate: 0.2 × 1.0 moves
// the fade level from 0.001 to 0.999 in about 5 seconds.
void AudioManager::SetFadeSpeed(float speed) { fadeSpeed_ = std::isnan(speed) ? 0.01f : std::max(speed, 0.01f); }

void AudioManager::Update(float dt) {
    if (!device_) return;
    // Copies of the tables: an end callback may load, unload or replace
    // tracks, and every track updated here stays alive until its update ends.
    const std::vector<EbrelFramework::CMusicTrackPtr> musics = musics_;
    const std::vector<EbrelFramework::CAmbientSoundTrackPtr> ambients = ambients_;
    const std::vector<EbrelFramework::CSoundTrackPtr> sounds = sounds_;
    for (const auto& track : musics) track->Update(dt);
    for (const auto& track : ambients) track->Update(dt);
    for (const auto& track : sounds) track->Update(dt);
}

void AudioManager::ReleaseAll() {
    if (!device_) return;
    for (const auto& track : sounds_) {
        track->Stop();
        track->Detach();
    }
    for (const auto& track : musics_) {
        track->Stop();  // drops the end callback unheard
        track->Detach();
    }
    for (const auto& track : ambients_) {
        track->Stop();
        track->Detach();
    }
    // The tables are cleared only after every track is detached, so a track kept alive elsewhere
    // is already cut off.
    sounds_.clear();
    musics_.clear();
    ambients_.clear();
    // Otherwise the current pointers would keep detached tracks alive and still report their
    // names.
    currentMusic_.reset();
    currentAmbient_.reset();
}
