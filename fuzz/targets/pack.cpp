// ZIP packs attached to the engine (with the password PACK_PASSWORD when the
// target is built with one) and every entry they list loaded through the
// engine's resource loader, as the game loads its files from packs.
#include <unzip.h>

#include <string>
#include <vector>

#include "engine2d/TARN.h"
#include "support/FuzzSupport.h"

namespace {

#ifdef PACK_PASSWORD
const char* const kPassword = PACK_PASSWORD;
#else
const char* const kPassword = nullptr;
#endif

// The names of the pack's first entries, read with minizip directly; the
// engine is asked for each. Names the engine would look for on the disk
// instead (absolute ones) are left out.
std::vector<std::string> EntryNames(const std::string& path) {
    std::vector<std::string> names;
    unzFile zip = unzOpen(path.c_str());
    if (!zip) return names;
    for (int r = unzGoToFirstFile(zip); r == UNZ_OK && names.size() < 16; r = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info info;
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK) break;
        const bool absolute = name[0] == '/' || name[0] == '\\' || (name[0] && name[1] == ':');
        if (name[0] && !absolute) names.push_back(name);
    }
    unzClose(zip);
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TARN* tarn = fuzz::Engine();
    const std::string path = fuzz::WriteScratch("pack.zip", data, size);
    if (!tarn->Resource_AttachPack(path.c_str(), kPassword)) return 0;
    for (const std::string& name : EntryNames(path)) {
        uint32_t got = 0;
        if (void* bytes = tarn->Resource_Load(name.c_str(), &got)) {
            // Every byte the loader hands out is there to read.
            uint32_t sum = 0;
            for (uint32_t i = 0; i < got; ++i) sum += static_cast<const uint8_t*>(bytes)[i];
            volatile uint32_t keep = sum;
            (void)keep;
            tarn->Resource_Free(bytes);
        }
    }
    tarn->Resource_RemovePack(path.c_str());
    return 0;
}
