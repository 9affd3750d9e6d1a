// Resource scripts read by the resource manager, as the game reads its own:
// the script under test may include the sample game's scripts and name its
// files (its large images through small stand-ins). Every declared resource is then created and used once: drawn,
// played, looked up.
#include <zip.h>

#include <algorithm>

#include "engine2d/tarnAnimation.h"
#include "engine2d/tarnDistortionMesh.h"
#include "engine2d/tarnFont.h"
#include "engine2d/tarnParticleSystem.h"
#include "engine2d/tarnResourceManager.h"
#include "engine2d/tarnSprite.h"
#include "engine2d/tarnStringTable.h"
#include "support/FuzzSupport.h"

namespace {

// Declarations beyond these are read but not created: a few lines can
// declare many large render targets, which is heavy but no fault.
const int kMaxCreated = 32;

// A pack of stand-ins for the sample game's large images, under their own
// names, attached for the whole process: the engine looks in packs before
// the disk, so the names in the scripts find the small images. The real ones
// (up to 512 x 512, with their mipmaps) would cost most of each run to
// decode and upload.
void AttachStandIns(TARN* tarn) {
    const std::string path = fuzz::ScratchFolder() + "/standins.zip";
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) fuzz::Fail("the stand-in pack cannot be made");
    for (const fuzz::StandIn& image : fuzz::StandInImages(tarn)) {
        std::string entry = image.name;
        std::replace(entry.begin(), entry.end(), '\\', '/');
        if (zipOpenNewFileInZip(zip, entry.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0) != ZIP_OK ||
            zipWriteInFileInZip(zip, image.png.data(), unsigned(image.png.size())) != ZIP_OK ||
            zipCloseFileInZip(zip) != ZIP_OK)
            fuzz::Fail("the stand-in " + entry + " cannot be packed");
    }
    if (zipClose(zip, nullptr) != ZIP_OK) fuzz::Fail("the stand-in pack cannot be made");
    if (!tarn->Resource_AttachPack(path.c_str())) fuzz::Fail("the stand-in pack does not attach");
}

void Use(TARN* tarn, int kind, uintptr_t handle) {
    switch (kind) {
        case RES_SPRITE: reinterpret_cast<tarnSprite*>(handle)->RenderEx(20, 20, 0.3f, 1.5f); break;
        case RES_ANIMATION: {
            auto* anim = reinterpret_cast<tarnAnimation*>(handle);
            anim->Play();
            anim->Update(0.1f);
            anim->Render(30, 30);
            anim->Update(0.35f);
            break;
        }
        case RES_FONT: reinterpret_cast<tarnFont*>(handle)->Render(2, 2, TARNTEXT_LEFT, "Found 3/10"); break;
        case RES_PARTICLE: {
            auto* ps = reinterpret_cast<tarnParticleSystem*>(handle);
            ps->FireAt(32, 24);
            ps->Update(0.1f);
            ps->Render();
            break;
        }
        case RES_DISTORT: reinterpret_cast<tarnDistortionMesh*>(handle)->Render(0, 0); break;
        case RES_STRTABLE: (void)reinterpret_cast<tarnStringTable*>(handle)->GetString("DEMO_TITLE"); break;
        case RES_TARGET:
            if (tarn->Gfx_BeginScene(static_cast<HTARGET>(handle))) tarn->Gfx_EndScene();
            break;
        default: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TARN* tarn = fuzz::Engine();
    static const bool attached = (AttachStandIns(tarn), true);
    (void)attached;
    const std::string path = fuzz::WriteScratch("script.res", data, size);
    tarnResourceManager rm(path.c_str());
    int created = 0;
    for (int kind = 0; kind < RESTYPES; ++kind) {
        for (ResDesc* rc = rm.res[kind]; rc && created < kMaxCreated; rc = rc->next, ++created) {
            const uintptr_t handle = rc->Get(&rm);
            if (!handle) continue;
            if (kind == RES_TARGET) {
                Use(tarn, kind, handle);
            } else if (tarn->Gfx_BeginScene()) {
                Use(tarn, kind, handle);
                tarn->Gfx_EndScene();
            }
        }
    }
    rm.Purge();
    return 0;
}
