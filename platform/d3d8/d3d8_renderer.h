// The back end of the Direct3D 8 device: where its pixels are made. The
// device (d3d8_device.h) keeps every rule of the interface (checks, counts,
// states, vertex transformation, the draw log) and hands a renderer the
// pixel work: clearing, drawing, presenting, and keeping the copy of a
// surface that locks see in step with the one it draws.
//
// Two renderers exist: the software rasterizer (software/), exact and
// deterministic, and OpenGL (opengl/).
#pragma once

#include <cstdint>
#include <vector>

#include "d3d8.h"

namespace platform {
namespace d3d8 {

class Surface;
class Texture;
struct DrawState;
struct RasterVertex;

class Renderer {
public:
    virtual ~Renderer() = default;
    // "software" or "opengl".
    virtual const char* Name() const = 0;
    // Fills r of the colour surface with argb (D3DCLEAR_TARGET) and of the
    // depth surface with depthValue (D3DCLEAR_ZBUFFER; r is within both).
    virtual void Clear(Surface* color, Surface* depth, const RECT& r, DWORD flags, D3DCOLOR argb,
                       uint16_t depthValue) = 0;
    // Draws count primitives of a checked type from the transformed vertices
    // v: vertex i is v[idx[i] - indexBase] when idx is given, else v[i]. For
    // a non-indexed draw raw holds the untransformed vertices (stride bytes
    // each), by which shared corners can be recognised.
    virtual void Draw(const DrawState& state, D3DPRIMITIVETYPE type, UINT count,
                      const std::vector<RasterVertex>& v, const uint32_t* idx, UINT indexBase,
                      const uint8_t* raw, UINT stride) = 0;
    // Shows the back buffer in the window; with vsync, at the display's retrace.
    virtual bool Present(HWND window, Surface* backBuffer, bool vsync) = 0;
    // The surface's pixels are about to be read or written through a lock.
    virtual void BeforeLock(Surface*) {}
    // They were written in rect.
    virtual void AfterWrite(Surface*, const RECT&) {}
    // The surface or texture is being destroyed.
    virtual void Forget(Surface*) {}
    virtual void Forget(Texture*) {}
    // Pixels shaded so far, where the renderer counts them (benchmarks).
    virtual unsigned long long PixelsShaded() const { return 0; }
    // Why the renderer cannot go on (the last call's pixels were not made),
    // or null while it works. The device then draws in software.
    virtual const char* Failure() const { return nullptr; }
    // After a failure: brings the CPU copy of every surface drawn since its
    // last lock up to date, as far as the renderer still can.
    virtual void Rescue() {}
};

}  // namespace d3d8
}  // namespace platform
