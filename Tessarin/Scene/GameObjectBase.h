// The base of the scene's game objects: a named scene object drawing one
// animation. The game-object factory makes them; the game derives its objects
// from this class.
#pragma once

namespace Tessarin {

class CGameObjectBase {
public:
    virtual ~CGameObjectBase() {}
};

}  // namespace Tessarin
