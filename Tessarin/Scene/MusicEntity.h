// An invisible entity that plays one music track of the audio manager by
// name (TrackEntity.h).
#pragma once

#include "Tessarin/Scene/TrackEntity.h"

#include <luabind/object.hpp>

namespace Tessarin {

class CMusicEntity : public CMusicTrackEntity<EbrelFramework::CMusicTrack> {
public:
    explicit CMusicEntity(const std::string& trackName);

    // Plays the music, repeating without end.
    void PlayMusic(bool fade);
    // Plays it once, then calls the global script function of that name.
    void PlayMusic(bool fade, const std::string& function);
    void StopMusic(bool fade) { StopTrack(fade); }
    void PauseMusic() { PauseTrack(); }
};

// Script function "CreateMusicEntity".
CMusicEntity* CreateMusicEntity(const std::string& trackName);

}  // namespace Tessarin
