// The one invisible entity that follows the mouse: each update it reads the
// mouse position into its local position, so whatever is attached to it
// follows the cursor; when code or a script moves it, it moves the system
// cursor (while the window is active) and the engine's mouse position. The
// game creates it at start-up and publishes it as the script global
// "MouseHolder". The entity manager owns it.
#pragma once

#include "Tessarin/Entities/Entity.h"

namespace Tessarin {

class CMouseHolder : public EbrelFramework::CEntity {
public:
    // The holder: made and handed to the entity manager on the first call.
    // Null while the engine has no entity manager to hand it to.
    static CMouseHolder* GetInstance();

    // Leaves no pointer to itself behind: a later GetInstance makes a new
    // holder.
    ~CMouseHolder() override;

    void Update(float dt) override;
    void OnPositionChanged() override;

private:
    CMouseHolder();

    bool m_moveCursor = true;

    static inline CMouseHolder* s_instance = nullptr;
};

}  // namespace Tessarin
