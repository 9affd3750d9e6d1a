#include "support/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "Tessarin/System/GameLog.h"
#include "engine2d/TARN.h"
#include "clock.h"
#include "headless.h"

namespace fuzz {

namespace {

namespace fs = std::filesystem;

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

}  // namespace

const std::string& ScratchFolder() {
    static Scratch scratch;
    return scratch.Path();
}

std::string WriteScratch(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = ScratchFolder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    out.close();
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
    // Setting the log file again empties it.
    tarn->System_SetStateString(TARN_LOGFILE, (ScratchFolder() + "/engine.log").c_str());
    QuietGameLog();
    return tarn;
}

void Fail(const std::string& what) {
    std::fprintf(stderr, "fuzz: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace fuzz
