// Particle files (128-byte records) read through the engine's resource
// loader, then fired, moved, updated and drawn for a few frames. The drawing
// is kept small (a 4 x 4 sprite, clipped to a 16 x 12 window): every
// particle is still drawn, but a full screen of pixels for each would cost
// the software device far more than the particle system's own work.
#include "engine2d/tarnParticleSystem.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TARN* tarn = fuzz::Engine();
    const std::string path = fuzz::WriteScratch("particle.psi", data, size);
    tarnSprite sprite(0, 0, 0, 4, 4);
    sprite.SetHotSpot(2, 2);
    tarnParticleSystem ps(path.c_str(), &sprite);
    ps.TrackBoundingBox(true);
    ps.FireAt(32, 24);
    for (int frame = 0; frame < 8; ++frame) {
        ps.MoveTo(32.0f + float(frame) * 3.0f, 24.0f - float(frame));
        ps.Update(frame == 4 ? 1.5f : 0.05f);
        if (tarn->Gfx_BeginScene()) {
            tarn->Gfx_SetClipping(24, 18, 16, 12);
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
