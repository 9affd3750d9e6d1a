#include "Tessarin/Scene/MovieEntity.h"

namespace EbrelFramework {

CMovieEntity::CMovieEntity() : m_moviePlaying(false) {}

CMovieEntity::~CMovieEntity()
{
    if (m_sound)
        m_sound->stop();
}

void CMovieEntity::Stop()
{
    CEntity::Stop();
    if (m_moviePlaying && m_sound)
        m_sound->stop();
}

void CMovieEntity::Go()
{
    CEntity::Go();
    if (m_moviePlaying && m_sound)
        m_sound->play();
}

}  // namespace EbrelFramework
