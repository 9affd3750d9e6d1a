// An invisible entity that plays one sound track of the audio manager by
// name (see TrackEntity.h for what it shares with the music entities). It
// suspends its sound when a screen or the play field stops it, resumes it
// when they let it go on, and restarts a sound that is to repeat.
#pragma once

#include "Tessarin/Scene/TrackEntity.h"

namespace Tessarin {

class CSoundEntity : public CTrackEntity<EbrelFramework::CSoundTrack> {
public:
    explicit CSoundEntity(const std::string& trackName);
    // Stops the track (with its fading flag on, a fade-out).
    ~CSoundEntity() override;

    // Restarts a repeating sound that has ended, unless stopped or suspended.
    void Update(float dt) override;
    // Halts a playing sound where it is; the entity itself keeps updating.
    void Stop() override;
    // Goes on with a sound that Stop halted, unless the script stopped it.
    void Go() override;

    // Script methods.
    void PlaySound(bool cyclic);
    void StopSound();
    void PauseSound();
    // Stores the volume clamped to [0.001, 0.999] and gives the track that
    // times the sound-effect volume; the same value again does nothing.
    void SetVolume(float volume);
    void SetCyclic(bool cyclic) { m_cyclic = cyclic; }
    void SetFading(bool fading);

    bool IsCyclic() const { return m_cyclic; }
    bool IsSuspended() const { return m_suspended; }
    bool IsStopped() const { return m_stopped; }
    float GetVolume() const { return m_volume; }

private:
    bool m_cyclic = false;
    bool m_suspended = false;   // halted by Stop, waiting for Go
    bool m_stopped = true;      // stopped or paused by the script
    float m_volume = 1.0f;
};

// Script function "CreateSoundEntity": a new sound entity handed to the
// entity manager.
CSoundEntity* CreateSoundEntity(const std::string& trackName);

}  // namespace Tessarin
