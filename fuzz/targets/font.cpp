// Bitmap font descriptions ("[TARNFONT]" files) read through the engine's
// resource loader beside (small stand-ins for) the sample game's font images,
// then used to draw, align, measure and word-wrap text.
#include "engine2d/tarnFont.h"
#include "support/FuzzSupport.h"

namespace {

const char kText[] = "Veilmark: 12/40 found\n\xC9t\xE9 \"quoted\" ~{|}\tand a longer line that has to wrap";

// Stand-ins for the sample game's font images, written beside the
// description under test so that its "Bitmap" line finds them. The real
// images (up to 512 x 512) would cost most of each run to decode and upload.
void WriteFontImages(TARN* tarn) {
    const std::string folder = "data\\Fonts\\";
    for (const fuzz::StandIn& image : fuzz::StandInImages(tarn))
        if (image.name.compare(0, folder.size(), folder) == 0)
            fuzz::WriteScratch(image.name.substr(folder.size()), image.png);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TARN* tarn = fuzz::Engine();
    static const bool written = (WriteFontImages(tarn), true);
    (void)written;
    const std::string path = fuzz::WriteScratch("font.fnt", data, size);
    tarnFont font(path.c_str());
    (void)font.GetStringWidth(kText);
    (void)font.GetStringWidth(kText, false);
    if (tarn->Gfx_BeginScene()) {
        for (int align : {TARNTEXT_LEFT, TARNTEXT_RIGHT, TARNTEXT_CENTER}) font.Render(32, 4, align, kText);
        font.SetScale(1.5f);
        font.SetTracking(2.0f);
        font.SetSpacing(1.25f);
        font.SetRotation(0.5f);
        font.printf(10, 10, TARNTEXT_LEFT, "%s %d", "score", 42);
        font.printfb(0, 0, 64, 48, TARNTEXT_CENTER | TARNTEXT_MIDDLE, "%s", kText);
        font.printfb(4, 4, 8, 8, TARNTEXT_RIGHT | TARNTEXT_BOTTOM, "%s", kText);
        tarn->Gfx_EndScene();
    }
    return 0;
}
