// The software back end: clears fill the surfaces' memory, draws go through
// the rasterizer, presenting copies the back buffer into the window.
#include "sw_renderer.h"

#include <algorithm>
#include <cstring>

#include "d3d8_draw.h"
#include "platform_internal.h"
#include "sw_raster.h"

namespace platform {
namespace d3d8 {

namespace {

// Keeps one Rasterizer for the renderer's whole life, so its shaded-pixel count adds up across
// every Draw call.
class SoftwareRenderer final : public Renderer {
public:
    const char* Name() const override { return "software"; }

    void Clear(Surface* color, Surface* depth, const RECT& r, DWORD flags, D3DCOLOR argb,
               uint16_t depthValue) override {
        if (flags & D3DCLEAR_TARGET) color->image().FillArgb(argb, r);
        if ((flags & D3DCLEAR_ZBUFFER) && depth) {
            Image& d = depth->image();
            // Only the right and bottom edges are limited to the depth image's size, so a
            // rectangle sized for the colour target stops at the depth buffer's edge; left and top
            // are used as given.
            const LONG right = std::min<LONG>(r.right, d.width), bottom = std::min<LONG>(r.bottom, d.height);
            for (LONG y = r.top; y < bottom; ++y) {
                uint16_t* row = reinterpret_cast<uint16_t*>(d.Row(int(y)));
                std::fill(row + r.left, row + right, depthValue);
            }
        }
    }

    void Draw(const DrawState& state, D3DPRIMITIVETYPE type, UINT count,
              const std::vector<RasterVertex>& v, const uint32_t* idx, UINT indexBase,
              const uint8_t* raw, UINT stride) override {
        raster_.Begin(state);
        // With an index buffer, the vertex for position i is idx[i] shifted down by indexBase into
        // v (idx[i] = 105 with indexBase 100 reads v[5]); without one, v is read directly.
        auto at = [&](UINT i) -> const RasterVertex& { return v[idx ? idx[i] - indexBase : i]; };
        // Two positions count as the same vertex when their indices are equal or, without indices,
        // when their raw vertex bytes (stride each) are identical.
        auto same = [&](UINT i, UINT j) {
            if (idx) return idx[i] == idx[j];
            return std::memcmp(raw + size_t(i) * stride, raw + size_t(j) * stride, stride) == 0;
        };
        switch (type) {
        case D3DPT_TRIANGLELIST:
            for (UINT t = 0; t < count; ++t) {
                const UINT b = t * 3;
                // Two triangles (a, b, c) and (c, d, a) sharing a diagonal: a quad.
                if (t + 1 < count && same(b + 3, b + 2) && same(b + 5, b)) {
                    // The next triangle repeats c at b+3 and a at b+5, so b+4 is the fourth corner
                    // d; ++t consumes that triangle. Indices 0,1,2,2,3,0 become Quad(v0, v1, v2,
                    // v3).
                    raster_.Quad(at(b), at(b + 1), at(b + 2), at(b + 4));
                    ++t;
                } else {
                    raster_.Triangle(at(b), at(b + 1), at(b + 2));
                }
            }
            break;
        case D3DPT_TRIANGLESTRIP:
            for (UINT t = 0; t < count; ++t) {
                // Odd strip triangles swap their first two vertices, so every triangle winds like
                // the first: t = 1 draws (2, 1, 3).
                if (t & 1)
                    raster_.Triangle(at(t + 1), at(t), at(t + 2));
                else
                    raster_.Triangle(at(t), at(t + 1), at(t + 2));
            }
            break;
        case D3DPT_TRIANGLEFAN:
            // Every fan triangle shares vertex 0; triangle t adds vertices t+1 and t+2.
            for (UINT t = 0; t < count; ++t) raster_.Triangle(at(0), at(t + 1), at(t + 2));
            break;
        case D3DPT_LINELIST:
            for (UINT l = 0; l < count; ++l) raster_.Line(at(2 * l), at(2 * l + 1));
            break;
        case D3DPT_LINESTRIP:
            // Strip lines share endpoints: line l joins vertex l to vertex l+1.
            for (UINT l = 0; l < count; ++l) raster_.Line(at(l), at(l + 1));
            break;
        default:
            break;
        }
    }

    bool Present(HWND window, Surface* backBuffer, bool) override {
        const Image& img = backBuffer->image();
        return platform::PresentToWindow(window, img.storage.data(), img.width, img.height, img.pitch);
    }

    unsigned long long PixelsShaded() const override { return raster_.pixelsShaded(); }

private:
    Rasterizer raster_;
};

}  // namespace

std::unique_ptr<Renderer> CreateSoftwareRenderer() { return std::make_unique<SoftwareRenderer>(); }

}  // namespace d3d8
}  // namespace platform
