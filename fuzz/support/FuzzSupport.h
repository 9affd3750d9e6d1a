// What the fuzz targets share: a private scratch folder, the headless engine
// started once per process, and logs kept from growing over millions of runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TARN;

namespace fuzz {

// A folder of this process's own under the system's temporary folder,
// removed when the process ends.
const std::string& ScratchFolder();

// Writes the bytes to the named file in the scratch folder (replacing it)
// and returns the file's full path.
std::string WriteScratch(const std::string& name, const uint8_t* data, size_t size);
std::string WriteScratch(const std::string& name, const std::string& bytes);
std::string ReadWhole(const std::string& path);

// The engine as the game starts it, headless: windowed on the software
// device, no sound, its log in the scratch folder. Started on first use and
// kept for the process; every call empties the engine log and the game log
// again, so that files written by earlier inputs stay small.
TARN* Engine();

// A PNG image (8-bit RGBA, like the sample game's images) of the given size
// holding a fixed pattern.
std::string PatternPng(uint32_t width, uint32_t height);

// The sample game's images larger than 64 x 64, by resource name
// ("data\Font\comics.png"), each with a stand-in: a pattern PNG of a quarter
// of its width and height. Targets that load these images for every input
// load the stand-ins instead: the pixels are not what they test, and a
// full-size image costs more than the rest of such an input together.
struct StandIn {
    std::string name;
    std::string png;
};
const std::vector<StandIn>& StandInImages(TARN* tarn);

// The game log ("Log.html") in the scratch folder with a fixed clock and
// system report, emptied again on every call.
void QuietGameLog();

// Stops the process with a message naming the broken expectation: the
// fuzzer records it as a crash with the input that caused it.
[[noreturn]] void Fail(const std::string& what);

}  // namespace fuzz
