// The scene classes' animation record: what a game object is created with.
// The game-object factory takes one; the record's contents belong to the
// scene classes.
#pragma once

namespace Tessarin {

class CAnimation {};

}  // namespace Tessarin
