// An invisible entity that plays one ambient track of the audio manager by
// name (TrackEntity.h). The ambient track is a music track mixed at the
// sound-effect volume: it repeats. Scripts have no function that loads
// ambient tracks, so only tracks that program code loaded are found.
#pragma once

#include "Tessarin/Scene/TrackEntity.h"

namespace Tessarin {

class CAmbientSoundEntity : public CMusicTrackEntity<EbrelFramework::CAmbientSoundTrack> {
public:
    explicit CAmbientSoundEntity(const std::string& trackName);

    void PlayAmbientSound(bool fade) { PlayTrack(fade, EbrelFramework::CMusicTrack::EndCallback()); }
    void StopAmbientSound(bool fade) { StopTrack(fade); }
    void PauseAmbientSound() { PauseTrack(); }
};

// Script function "CreateAmbientSoundEntity".
CAmbientSoundEntity* CreateAmbientSoundEntity(const std::string& trackName);

}  // namespace Tessarin
