// Movie files played as the movie entity plays them: Ogg pages read in
// blocks, the Theora stream found among the others, its pictures decoded and
// converted with the chroma key and soft edges, and drawn.
#include "Tessarin/Core/Engine.h"
#include "Tessarin/Scene/MovieEntity.h"
#include "engine2d/TARN.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TARN* tarn = fuzz::Engine();
    // The engine object the entity finds its engine interface through.
    static EbrelFramework::CEngine* engine = new EbrelFramework::CEngine();
    (void)engine;
    const std::string path = fuzz::WriteScratch("movie.ogv", data, size);

    EbrelFramework::CMovieEntity movie;
    movie.SetAlpha(true, size % 3);
    movie.SetSoftEdges(true);
    movie.SetSoftSizeXY(int(size % 9) - 2, int(size % 5) - 1);
    const int result = movie.PlayMovie(path, "");
    if (result != 0 && result != 1) fuzz::Fail("PlayMovie gave " + std::to_string(result));
    if (result == 0 && (movie.IsPlaying() || movie.GetSprite()))
        fuzz::Fail("a movie that did not start holds a picture");
    if (result == 1 && !movie.GetSprite()) fuzz::Fail("a started movie has no picture");
    for (int i = 0; i < 40 && movie.IsPlaying(); ++i) {
        movie.Update(0.25f);
        if (tarn->Gfx_BeginScene()) {
            movie.Render();
            tarn->Gfx_EndScene();
        }
    }
    movie.StopMovie();
    return 0;
}
