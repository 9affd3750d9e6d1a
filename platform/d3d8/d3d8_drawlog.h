// Test access to the software Direct3D 8 device: its draw log and a way to
// make it lost. Engine code never includes this; tests and tools do.
//
// The draw log records, in order, every scene, clear, present and draw call
// of a device and every state it was given (render states, texture stage
// states, textures, transforms, viewport, render target, vertex format,
// streams and indices), whether or not the value changed. It is on by default
// when the process runs headless, and holds at most kDrawLogLimit entries
// (the oldest half is dropped when it fills up).
#pragma once

#include <cstddef>
#include <vector>

#include "d3d8.h"

namespace platform {
namespace d3d8 {

enum class DrawLogKind {
    BeginScene,
    EndScene,
    Clear,              // a = flags, b = colour, c = rectangle count
    Present,
    DrawPrimitive,      // a = primitive type, b = primitive count, c = start vertex
    DrawIndexedPrimitive,  // a = primitive type, b = primitive count, c = start index
    RenderState,        // a = D3DRENDERSTATETYPE, b = value
    TextureStageState,  // stage, a = D3DTEXTURESTAGESTATETYPE, b = value
    Texture,            // stage, object = the texture (null: none)
    Transform,          // a = D3DTRANSFORMSTATETYPE, matrix = the matrix
    Viewport,           // a = X, b = Y, c = Width, d = Height
    RenderTarget,       // object = colour surface, object2 = depth surface
    VertexShader,       // a = FVF
    StreamSource,       // object = vertex buffer, a = stride
    Indices,            // object = index buffer, a = base vertex index
    Reset,              // a = result
    Failure,            // a call refused with D3DERR_INVALIDCALL: a = which (DrawLogKind)
};

struct DrawLogEntry {
    DrawLogKind kind;
    DWORD stage = 0;
    DWORD a = 0, b = 0, c = 0, d = 0;
    const void* object = nullptr;
    const void* object2 = nullptr;
    D3DMATRIX matrix{};
};

constexpr size_t kDrawLogLimit = 1 << 18;

// The entries recorded since the device was created or the log cleared.
const std::vector<DrawLogEntry>& GetDrawLog(IDirect3DDevice8* device);
void ClearDrawLog(IDirect3DDevice8* device);
void EnableDrawLog(IDirect3DDevice8* device, bool enabled);
// Number of entries of one kind in the log.
size_t CountDrawLog(IDirect3DDevice8* device, DrawLogKind kind);

// Makes the device lost (TestCooperativeLevel answers D3DERR_DEVICELOST,
// Present fails, drawing does nothing) until RestoreDevice, after which it
// answers D3DERR_DEVICENOTRESET until Reset succeeds.
void LoseDevice(IDirect3DDevice8* device);
void RestoreDevice(IDirect3DDevice8* device);
// While set, vertex and index buffers cannot be created (out of video memory).
void FailBufferCreation(IDirect3DDevice8* device, bool fail);

// Pixels the device has shaded since it was created (for benchmarks; the
// software back end counts them, the OpenGL one reports 0).
unsigned long long PixelsShaded(IDirect3DDevice8* device);

// The back end drawing for the device: "software" or "opengl".
const char* DeviceBackend(IDirect3DDevice8* device);

// Makes the OpenGL back end meet a driver's failure at its next chance: a
// framebuffer object that is not complete, a shader that does not link,
// presenting that fails, or reading a drawn surface back for a lock that
// fails. Also forgets that an earlier failure sent this process to the
// software device.
enum class OpenGLFault { None, IncompleteFramebuffer, ShaderLink, Present, ReadBack };
void ForceOpenGLFault(OpenGLFault fault);
// Whether OpenGL devices made from now on let the driver turn rows over when
// they read the window back (where it offers GL_MESA_pack_invert), or turn
// them over themselves, as on drivers without it.
void UseDriverRowInversion(bool use);

}  // namespace d3d8
}  // namespace platform
