// The fuzz targets the replay program holds, by name (the name of the
// target's line in fuzz/CMakeLists.txt), with their entry points.
#pragma once

#include <cstddef>
#include <cstdint>

struct ReplayTarget {
    const char* name;
    int (*testOneInput)(const uint8_t* data, size_t size);
    int (*initialize)(int* argc, char*** argv);  // null when the target has none
};

extern const ReplayTarget kReplayTargets[];
extern const size_t kReplayTargetCount;
