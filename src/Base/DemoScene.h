// The drawing classes at work until the game takes over the program: a row of
// sprites with flips and rotation, two animations, a paragraph of wrapped text,
// a particle fountain with bursts and a waving mesh, all created by name from
// the resource script "data\Resource\main.res".
#pragma once

class tarnResourceManager;

namespace DemoScene {

// After the engine has started: takes its resources by name from the
// manager, which stays the caller's. False when it has nothing to draw with
// (the reason is in the engine's log).
bool Start(tarnResourceManager* resources);
// Once a frame with the frame's time in seconds.
void Frame(float dt);
// Inside a scene: draws everything over the whole screen.
void Render();
// Before the engine shuts down: frees what Start made.
void Stop();

}  // namespace DemoScene
