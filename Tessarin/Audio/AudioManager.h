// The audio manager: every sound the program can play, by name, in three
// tables (short sounds decoded whole, streamed music, streamed ambient loops),
// over one audiere device. It holds the master volumes and the fade speed,
// one current music and one current ambient track, and advances every track
// once a frame. Without a device every operation does nothing and the loads
// report success.
#pragma once

#include <audiere.h>

#include <string>
#include <vector>

#include "Tessarin/Audio/Track.h"

class AudioManager {
public:
    AudioManager();
    ~AudioManager();
    AudioManager(const AudioManager&) = delete;
    AudioManager& operator=(const AudioManager&) = delete;

    // Opens the system's default device (parameters "global=false"),
    // releasing any earlier one; true when a device is open.
    bool OpenDevice();
    // A new counted reference to the device, none without one.
    audiere::AudioDevicePtr GetDevice() const { return device_; }

    bool LoadSound(const std::string& name, const std::string& fileName, float volume);
    bool LoadMusic(const std::string& name, const std::string& fileName, float volume);
    bool LoadAmbient(const std::string& name, const std::string& fileName, float volume);
    void UnloadSound(const std::string& name);
    void UnloadMusic(const std::string& name);
    void UnloadAmbient(const std::string& name);

    // The first track of that name in load order; none without a device.
    EbrelFramework::CSoundTrackPtr FindSound(const std::string& name) const;
    EbrelFramework::CMusicTrackPtr FindMusic(const std::string& name) const;
    EbrelFramework::CAmbientSoundTrackPtr FindAmbient(const std::string& name) const;
    EbrelFramework::CMusicTrackPtr GetMusicTrack(const std::string& name) const { return FindMusic(name); }
    bool HasSound(const std::string& name) const { return bool(FindSound(name)); }
    bool HasMusic(const std::string& name) const { return bool(FindMusic(name)); }
    bool HasAmbient(const std::string& name) const { return bool(FindAmbient(name)); }

    void PlaySound(const std::string& name, bool loop);
    void StopSound(const std::string& name);

    void PlayMusic(const std::string& name, bool fade);
    void PlayMusic(const std::string& name, bool fade, const EbrelFramework::CMusicTrack::EndCallback& onEnd);
    // Stops every music of that name and leaves no current music, whether or
    // not the named one was current.
    void StopMusic(const std::string& name, bool fade);
    // Stops the first music of that name at once; the current music stays.
    void StopMusic(const std::string& name);
    void PlayAmbient(const std::string& name, bool fade);
    void StopAmbient(const std::string& name, bool fade);
    void StopAmbient(const std::string& name);

    // Pauses the current music while it plays; resumes it when paused, with
    // its own end callback.
    void PauseMusic();
    void ResumeMusic();
    std::string GetCurrentMusicName() const;
    std::string GetCurrentAmbientName() const;

    void SetSoundVolume(float volume);  // clamped to 0..1
    float GetSoundVolume() const { return soundVolume_; }
    void SetMusicVolume(float volume);  // clamped to 0..1
    float GetMusicVolume() const { return musicVolume_; }
    void SetFadeSpeed(float speed);  // at least 0.01
    float GetFadeSpeed() const { return fadeSpeed_; }

    // Advances the music, then the ambient, then the sound tracks.
    void Update(float dt);
    // Stops and removes every track.
    void ReleaseAll();

private:
    template <class T>
    bool Load(std::vector<boost::shared_ptr<T>>& table, const std::string& name, const std::string& fileName,
              float volume, bool streaming);
    template <class T>
    void Unload(std::vector<boost::shared_ptr<T>>& table, const std::string& name);
    template <class T>
    boost::shared_ptr<T> Find(const std::vector<boost::shared_ptr<T>>& table, const std::string& name) const;
    template <class T, class Current>
    void PlayCurrent(const std::vector<boost::shared_ptr<T>>& table, Current& current, const std::string& name,
                     bool fade, const EbrelFramework::CMusicTrack::EndCallback& onEnd);
    template <class T, class Current>
    void StopAll(const std::vector<boost::shared_ptr<T>>& table, Current& current, const std::string& name,
                 bool fade);

    audiere::AudioDevicePtr device_;
    std::vector<EbrelFramework::CSoundTrackPtr> sounds_;
    std::vector<EbrelFramework::CMusicTrackPtr> musics_;
    std::vector<EbrelFramework::CAmbientSoundTrackPtr> ambients_;
    float soundVolume_ = 1.0f;
    float musicVolume_ = 0.8f;
    float fadeSpeed_ = 0.2f;
    EbrelFramework::CMusicTrackPtr currentMusic_;
    EbrelFramework::CAmbientSoundTrackPtr currentAmbient_;
};
