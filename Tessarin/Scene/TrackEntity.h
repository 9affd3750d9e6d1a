// What the sound, music and ambient-sound entities share: an invisible entity
// that refers by name to one track of the audio manager. The track belongs to
// the audio manager; entities made with the same name share it and all of its
// settings. The entity keeps its track alive while it refers to it (the
// manager hands out shared tracks), so a track unloaded meanwhile is a silent
// one for the entity, never a dangling one. Without a track (empty name, no
// track of that name, no audio device) the entity works as an entity and
// every sound operation does nothing.
#pragma once

#include "Tessarin/Audio/AudioManager.h"
#include "Tessarin/Audio/Track.h"
#include "Tessarin/Core/Engine.h"
#include "Tessarin/Entities/Entity.h"

#include <string>

namespace Tessarin {

// The running engine's audio manager; none before start-up.
inline AudioManager* RunningAudioManager()
{
    EbrelFramework::CEngine* engine = EbrelFramework::CEngine::GetInstance();
    return engine ? engine->GetAudioManager() : nullptr;
}

template <class Track>
class CTrackEntity : public EbrelFramework::CEntity {
public:
    typedef boost::shared_ptr<Track> (AudioManager::*Finder)(const std::string&) const;

    bool IsPlaying() const
    {
        if (!m_track)
            return false;
        audiere::OutputStreamPtr stream = m_track->GetStream();
        return stream && stream->isPlaying();
    }
    bool IsFading() const { return m_track && m_track->IsFading(); }
    float GetFadingRate() const { return m_track ? m_track->GetFadingRate() : 1.0f; }
    // At least 0.01.
    void SetFadingRate(float rate)
    {
        if (m_track)
            m_track->SetFadingRate(rate);
    }

    const std::string& GetTrackName() const { return m_trackName; }
    Track* GetTrack() const { return m_track.get(); }

protected:
    // Never drawn: the entity stays off the render list.
    CTrackEntity(const std::string& trackName, Finder find) : m_trackName(trackName)
    {
        SetVisible(false);
        if (!m_trackName.empty())
            if (AudioManager* audio = RunningAudioManager())
                m_track = (audio->*find)(m_trackName);
    }

    std::string m_trackName;
    boost::shared_ptr<Track> m_track;
};

// The music and ambient entities: they play their music track directly, so
// the audio manager's current music and ambient are neither changed nor
// stopped by them. The fade argument of play and stop is stored in the shared
// track's fading flag and stays in force for every later play and stop of it.
template <class Track>
class CMusicTrackEntity : public CTrackEntity<Track> {
public:
    // Stops the track at once, dropping its end callback uncalled; its
    // fading flag is left off.
    ~CMusicTrackEntity() override
    {
        if (!m_track)
            return;
        m_track->SetFading(false);
        m_track->Stop();
    }

    void StopTrack(bool fade)
    {
        if (!m_track)
            return;
        m_track->SetFading(fade);
        m_track->Stop();
    }
    void PauseTrack()
    {
        if (m_track)
            m_track->Pause();
    }
    // Clamped to [0, 1]; no master volume is applied here.
    void SetVolume(float volume)
    {
        if (m_track)
            m_track->SetVolume(volume);
    }

protected:
    using CTrackEntity<Track>::CTrackEntity;
    using CTrackEntity<Track>::m_track;

    // Without a callback the stream repeats; with one it plays once and the
    // track calls it at the end.
    void PlayTrack(bool fade, const EbrelFramework::CMusicTrack::EndCallback& onEnd)
    {
        if (!m_track)
            return;
        m_track->SetFading(fade);
        m_track->Play(onEnd);
    }
};

}  // namespace Tessarin
