// The OpenGL back end of the Direct3D 8 device (see gl_renderer.cpp).
#pragma once

#include <memory>

#include "d3d8_drawlog.h"
#include "d3d8_renderer.h"

namespace platform {
namespace d3d8 {

// The OpenGL renderer for a device on window, or null when the window was
// not opened for OpenGL or no suitable context can be made on it.
std::unique_ptr<Renderer> CreateOpenGLRenderer(HWND window);

namespace gl {
// Test access (d3d8_drawlog.h): the failure to meet next, and whether
// read-backs may use the driver's row inversion.
extern OpenGLFault forcedFault;
extern bool driverRowInversion;

// The context the back end asks SDL for: OpenGL 2.1, double-buffered, no
// depth buffer of its own (surfaces carry theirs).
void SetContextAttributes();
}  // namespace gl

}  // namespace d3d8
}  // namespace platform
