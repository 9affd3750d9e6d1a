// The Ogg/Theora movie entity. Handed to the entity manager like any entity;
// the application pauses and resumes it around focus changes.
#pragma once

#include "Tessarin/Entities/Entity.h"

#include <audiere.h>

namespace EbrelFramework {

class CMovieEntity : public CEntity {
public:
    CMovieEntity();
    ~CMovieEntity() override;

    // Pauses the entity and, while a movie plays with a sound stream, stops
    // that stream where it is.
    void Stop() override;
    // Resumes the entity and, while a movie plays with a sound stream, plays
    // that stream again.
    void Go() override;

    bool IsMoviePlaying() const { return m_moviePlaying; }

protected:
    bool m_moviePlaying;
    audiere::OutputStreamPtr m_sound;  // the movie's sound, none without one
};

}  // namespace EbrelFramework
