// How the Direct3D 8 stand-in tells the program about a failure of its own
// that the interface has no result for: the OpenGL back end giving up (a
// framebuffer object that is not complete, a shader that does not link,
// presenting that fails), after which every device of the process draws in
// software. Reported once a process.
#pragma once

namespace platform {
namespace d3d8 {

// report receives each such text (null: standard error).
void SetDeviceProblemReport(void (*report)(const char* text));

}  // namespace d3d8
}  // namespace platform
