// Small helpers of the saving tests: a fresh folder per test and whole-file
// reads and writes that bypass the code under test.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace savingtest {

class TempFolder {
public:
    TempFolder() {
        static const unsigned run = std::random_device()();
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("veilmark_saving_" + std::to_string(run) + "_" + std::to_string(++counter));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Elements nested depth deep: <e><e>...</e></e>.
inline std::string Nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += "<e>";
    for (int i = 0; i < depth; ++i)
        s += "</e>";
    return s;
}

inline std::string CrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

}  // namespace savingtest

#include "Tessarin/System/GameLog.h"

namespace savingtest {

// The game log of the saving tests goes to a file in a folder of their own
// (set up once for the test program, see XMLDocumentTest.cpp).
inline std::string GameLogText() { return ReadFile(GameLog::GetInstance()->GetPath()); }

inline size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

}  // namespace savingtest
