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
    // Plays it once, then calls the script object's method of that name with
    // the object itself (object:function()); script errors are reported and
    // swallowed, and nothing is called once the scripts are closed.
    void PlayMusic(bool fade, const std::string& function, const luabind::object& object);
    void StopMusic(bool fade) { StopTrack(fade); }
    void PauseMusic() { PauseTrack(); }
};

// Script function "CreateMusicEntity".
CMusicEntity* CreateMusicEntity(const std::string& trackName);

}  // namespace Tessarin
