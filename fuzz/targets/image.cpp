// Image files (PNG, JPEG, BMP, TGA, DDS) loaded as textures from memory by
// the engine, as the game loads every picture; a texture that loads is
// measured, read and drawn, and loaded once more with mipmaps.
#include "engine2d/TARN.h"
#include "support/FuzzSupport.h"

namespace {

void Check(TARN* tarn, HTEXTURE tex) {
    const int w = tarn->Texture_GetWidth(tex), h = tarn->Texture_GetHeight(tex);
    const int ow = tarn->Texture_GetWidth(tex, true), oh = tarn->Texture_GetHeight(tex, true);
    if (w <= 0 || h <= 0 || ow <= 0 || oh <= 0 || ow > w || oh > h)
        fuzz::Fail("a loaded texture has the sizes " + std::to_string(w) + "x" + std::to_string(h) +
                   " for an image of " + std::to_string(ow) + "x" + std::to_string(oh));
    // Only 32-bit textures lock; a DDS file may keep its own format.
    if (const uint32_t* pixels = tarn->Texture_Lock(tex, true)) {
        uint32_t sum = 0;
        for (int y = 0; y < oh; ++y)
            for (int x = 0; x < ow; ++x) sum += pixels[size_t(y) * size_t(w) + size_t(x)];
        tarn->Texture_Unlock(tex);
        volatile uint32_t keep = sum;
        (void)keep;
    }
    // Drawn over the screen, which samples it whatever its format.
    if (tarn->Gfx_BeginScene()) {
        tarnQuad quad = {};
        const float xs[4] = {0, 64, 64, 0}, ys[4] = {0, 0, 48, 48};
        for (int i = 0; i < 4; ++i) {
            quad.v[i].x = xs[i];
            quad.v[i].y = ys[i];
            quad.v[i].z = 0.5f;
            quad.v[i].col = 0xFFFFFFFF;
            quad.v[i].tx = xs[i] / 64.0f;
            quad.v[i].ty = ys[i] / 48.0f;
        }
        quad.tex = tex;
        quad.blend = TARN_BLEND_DEFAULT;
        tarn->Gfx_RenderQuad(&quad);
        tarn->Gfx_EndScene();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TARN* tarn = fuzz::Engine();
    if (size == 0) return 0;  // a size of 0 means a file name
    const char* bytes = reinterpret_cast<const char*>(data);
    HTEXTURE tex = tarn->Texture_Load(bytes, uint32_t(size));
    if (!tex) return 0;
    Check(tarn, tex);
    tarn->Texture_Free(tex);
    tex = tarn->Texture_Load(bytes, uint32_t(size), true);
    if (!tex) return 0;
    Check(tarn, tex);
    tarn->Texture_Free(tex);
    return 0;
}
