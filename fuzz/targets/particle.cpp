// Particle files (128-byte records) read through the engine's resource
// loader, then fired, moved, updated and drawn for a few frames.
#include "engine2d/tarnParticleSystem.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TARN* tarn = fuzz::Engine();
    const std::string path = fuzz::WriteScratch("particle.psi", data, size);
    tarnSprite sprite(0, 0, 0, 16, 16);
    sprite.SetHotSpot(8, 8);
    tarnParticleSystem ps(path.c_str(), &sprite);
    ps.TrackBoundingBox(true);
    ps.FireAt(32, 24);
    for (int frame = 0; frame < 8; ++frame) {
        ps.MoveTo(32.0f + float(frame) * 3.0f, 24.0f - float(frame));
        ps.Update(frame == 4 ? 1.5f : 0.05f);
        if (tarn->Gfx_BeginScene()) {
            ps.Render();
            ps.RenderWithOpacity(0.5f);
            tarn->Gfx_EndScene();
        }
    }
    tarnRect box;
    ps.GetBoundingBox(&box);
    ps.Stop(true);
    return 0;
}
