// Player preference files: the preferences read from a player's file and
// written back into it, as the game does. A file written once must read
// back to the same values and be written again to the same text.
#include "Tessarin/Saving/Player.h"
#include "support/FuzzSupport.h"

using Tessarin::SPlayerPreferences;

namespace {

bool Same(const SPlayerPreferences& a, const SPlayerPreferences& b) {
    auto same = [](float x, float y) { return x == y || (x != x && y != y); };
    return same(a.MusicVolume, b.MusicVolume) && same(a.SoundVolume, b.SoundVolume) &&
           a.Fullscreen == b.Fullscreen && a.CustomCursor == b.CustomCursor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Engine();
    const std::string path = fuzz::WriteScratch("player.xml", data, size);
    SPlayerPreferences prefs;
    prefs.LoadFromFile(path);
    prefs.SaveToFile(path);
    const std::string once = fuzz::ReadWhole(path);

    SPlayerPreferences reread;
    reread.LoadFromFile(path);
    reread.SaveToFile(path);
    if (fuzz::ReadWhole(path) != once) fuzz::Fail("preferences saved twice give two texts");
    SPlayerPreferences third;
    third.LoadFromFile(path);
    if (!Same(third, reread)) fuzz::Fail("saved preferences read back changed");
    return 0;
}
