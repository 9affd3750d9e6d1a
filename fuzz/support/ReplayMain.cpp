// Runs a fuzz target once over every input it is given, without libFuzzer:
// the test build's regression run over the seeds and the inputs that once
// failed. The first argument names the target; the others are files or
// folders (their files, in name order; names beginning with a dot are
// skipped). A fault aborts through the sanitizers.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/ReplayTargets.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const ReplayTarget* target = nullptr;
    for (size_t i = 0; argc > 1 && i < kReplayTargetCount; ++i)
        if (std::string(argv[1]) == kReplayTargets[i].name) target = &kReplayTargets[i];
    if (!target) {
        std::fprintf(stderr, "usage: %s <target> <file or folder>...\ntargets:", argv[0]);
        for (size_t i = 0; i < kReplayTargetCount; ++i) std::fprintf(stderr, " %s", kReplayTargets[i].name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    // The target sees its inputs as its only arguments, as libFuzzer would
    // pass them.
    argv[1] = argv[0];
    --argc;
    ++argv;
    if (target->initialize) target->initialize(&argc, &argv);
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const fs::path arg = argv[i];
        if (fs::is_directory(arg)) {
            std::vector<std::string> found;
            for (const auto& entry : fs::directory_iterator(arg))
                if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                    found.push_back(entry.path().string());
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else if (fs::is_regular_file(arg)) {
            files.push_back(arg.string());
        } else {
            std::fprintf(stderr, "%s: no such input: %s\n", argv[0], argv[i]);
            return 2;
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "%s: no inputs\n", argv[0]);
        return 2;
    }
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::fprintf(stderr, "%s\n", file.c_str());
        target->testOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%zu inputs ran\n", files.size());
    return 0;
}
