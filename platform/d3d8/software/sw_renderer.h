// The software back end of the Direct3D 8 device: the rasterizer draws into
// the surfaces' own memory, so locks see the pixels as they are.
#pragma once

#include <memory>

#include "d3d8_renderer.h"

namespace platform {
namespace d3d8 {

std::unique_ptr<Renderer> CreateSoftwareRenderer();

}  // namespace d3d8
}  // namespace platform
