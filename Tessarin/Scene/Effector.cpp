/*
 * Effectors start hidden but active, and this class answers true to IsEffector.
 */
#include "Tessarin/Scene/Effector.h"

namespace EbrelFramework {

CEffector::CEffector()
{
    m_visible = false;
    m_active = true;
    UpdateActive();
}

bool CEffector::IsEffector() const
{
    return true;
}

}  // namespace EbrelFramework
