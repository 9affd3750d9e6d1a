/*
 * Provides shared helpers for the fuzz tests: a scratch folder in the system temp directory, file
 * writing and reading there, and small generated PNG images. StandInImages scans three folders of
 * the sample game for PNG files larger than 64 pixels on a side and pairs each name with a pattern
 * image a quarter its size. Engine starts one headless engine per process on first use, then on
 * every call turns off the draw log and empties the engine and game logs. Fail is the single way
 * out on any setup error: it prints and aborts.
 */
#include "support/FuzzSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <zlib.h>

#include "Tessarin/System/GameLog.h"
#include "engine2d/TARN_Impl.h"
#include "d3d8_drawlog.h"
#include "clock.h"
#include "headless.h"

namespace fuzz {

namespace {

namespace fs = std::filesystem;

// A folder whose name carries a random number; any leftover folder of that name is removed before
// it is created, and destruction removes it again, ignoring errors.
class Scratch {
public:
    Scratch() {
        path_ = (fs::temp_directory_path() / ("veilmark_fuzz_" + std::to_string(std::random_device()())))
                    .string();
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Most significant byte first, as PNG requires; 0x1A becomes the bytes 00 00 00 1A.
void PutBigEndian32(std::string* out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(char((v >> shift) & 0xff));
}

// The length counts only data, while the CRC covers the four kind bytes plus data; kind must point
// to at least four characters.
void PngChunk(std::string* out, const char* kind, const std::string& data) {
    const std::string body = std::string(kind, 4) + data;
    PutBigEndian32(out, uint32_t(data.size()));
    out->append(body);
    PutBigEndian32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// The width and height from a PNG image's header; false for anything else.
bool PngSize(const std::string& png, uint32_t* width, uint32_t* height) {
    // 24 bytes cover the 8-byte signature, the chunk length and kind, then width at offset 16 and
    // height at offset 20.
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) != 0 || png.compare(12, 4, "IHDR") != 0)
        return false;
    auto at = [&png](size_t i) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<uint8_t>(png[i + k]);
        return v;
    };
    *width = at(16);
    *height = at(20);
    return true;
}

}  // namespace

// A function-local static, so the folder is made on the first call and removed at program exit.
const std::string& ScratchFolder() {
    static Scratch scratch;
    return scratch.Path();
}

std::string WriteScratch(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = ScratchFolder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    out.close();
    // The stream is checked after close so that a failed write or a failed flush both abort.
    if (!out) Fail("cannot write the scratch file " + path);
    return path;
}

std::string WriteScratch(const std::string& name, const std::string& bytes) {
    return WriteScratch(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each row is a filter byte of 0 then four RGBA bytes per pixel, so a 2 by 2 image needs 2 * (2 *
// 4 + 1) = 18 bytes; channel values wrap at 256, so x = 40 gives red 320 - 256 = 64.
std::string PatternPng(uint32_t width, uint32_t height) {
    std::string rows;
    rows.reserve(size_t(height) * (size_t(width) * 4 + 1));
    for (uint32_t y = 0; y < height; ++y) {
        rows += '\0';  // the row is not filtered
        for (uint32_t x = 0; x < width; ++x) {
            rows += char(x * 8);
            rows += char(y * 8);
            rows += char((x + y) * 4);
            rows += char((x ^ y) & 1 ? 0xff : 0x60);
        }
    }
    // compressBound is the worst-case size; the buffer is cut to the real length afterwards.
    uLongf packed = compressBound(uLong(rows.size()));
    std::string idat(packed, '\0');
    if (compress(reinterpret_cast<Bytef*>(&idat[0]), &packed, reinterpret_cast<const Bytef*>(rows.data()),
                 uLong(rows.size())) != Z_OK)
        Fail("a pattern image cannot be compressed");
    idat.resize(packed);
    std::string header;
    PutBigEndian32(&header, width);
    PutBigEndian32(&header, height);
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no interlace
    std::string png("\x89PNG\r\n\x1a\n", 8);
    PngChunk(&png, "IHDR", header);
    PngChunk(&png, "IDAT", idat);
    PngChunk(&png, "IEND", "");
    return png;
}

// Built once, so only the tarn of the first call is used. A 200 by 50 image is listed because 200
// exceeds 64, and gets a 50 by 12 pattern; a side under 4 pixels becomes 1.
const std::vector<StandIn>& StandInImages(TARN* tarn) {
    static const std::vector<StandIn> images = [tarn] {
        std::vector<StandIn> found;
        for (const char* folder : {"data\\Font\\", "data\\Textures\\Interface\\", "data\\Textures\\Logos\\"}) {
            std::vector<std::string> names;
            for (char* name = tarn->Resource_EnumFiles((std::string(folder) + "*.png").c_str()); name;
                 name = tarn->Resource_EnumFiles())
                names.push_back(folder + std::string(name));
            for (const std::string& name : names) {
                uint32_t size = 0;
                void* bytes = tarn->Resource_Load(name.c_str(), &size);
                if (!bytes) Fail("the sample image " + name + " does not load");
                const std::string png(static_cast<const char*>(bytes), size);
                tarn->Resource_Free(bytes);
                uint32_t width = 0, height = 0;
                if (!PngSize(png, &width, &height)) Fail("the sample image " + name + " is no PNG image");
                if (width > 64 || height > 64)
                    found.push_back({name, PatternPng(std::max(1u, width / 4), std::max(1u, height / 4))});
            }
        }
        if (found.empty()) Fail("the sample game has no large images to stand in for");
        return found;
    }();
    return images;
}

void QuietGameLog() {
    GameLog* log = GameLog::GetInstance();
    static const bool once = [log] {
        log->SetClock([] {
            std::tm t = {};
            t.tm_year = 100;
            t.tm_mday = 1;
            return t;
        });
        log->SetSystemReportSource([] { return GameLog::SystemReport{"fuzz", "os", "C", "cpu", "none", "1 MB"}; });
        return true;
    }();
    (void)once;
    const std::string path = ScratchFolder() + "/Log.html";
    std::error_code ec;
    fs::remove(path, ec);
    log->SetPath(path);
}

// Startup runs once: headless mode, a manual clock stepping by 1, and a 64 by 48 window without
// sound; if the engine does not start, the run aborts with its error message.
TARN* Engine() {
    static TARN* tarn = [] {
        platform::headless::Enable();
        platform::SetManualClockAutoStep(1);
        TARN* t = tarnCreate(TARN_VERSION);
        t->System_SetStateBool(TARN_WINDOWED, true);
        t->System_SetStateBool(TARN_USESOUND, false);
        t->System_SetStateInt(TARN_SCREENWIDTH, 64);
        t->System_SetStateInt(TARN_SCREENHEIGHT, 48);
        t->System_SetStateString(TARN_LOGFILE, (ScratchFolder() + "/engine.log").c_str());
        if (!t->System_Initiate()) Fail(std::string("the engine does not start: ") + t->System_GetErrorMessage());
        return t;
    }();
    // The software device's draw log is for tests that read it back; kept
    // on, it grows with every input and costs a large copy when it fills.
    if (IDirect3DDevice8* device = static_cast<TARN_Impl*>(tarn)->pD3DDevice)
        platform::d3d8::EnableDrawLog(device, false);
    // Setting the log file again empties it.
    tarn->System_SetStateString(TARN_LOGFILE, (ScratchFolder() + "/engine.log").c_str());
    QuietGameLog();
    return tarn;
}

// stderr is flushed before abort so the message is not lost in a buffer.
void Fail(const std::string& what) {
    std::fprintf(stderr, "fuzz: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace fuzz
