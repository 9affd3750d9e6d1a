// Helpers shared by the audio tests: fixture paths and the headless clock.
#pragma once

#include <cstdint>
#include <string>

#include "platform/common/clock.h"
#include "platform/mixer/mixer.h"

namespace audiotest {

inline std::string Fixture(const char* name) { return std::string(VEILMARK_FIXTURES) + "/audio/" + name; }

// Moves the headless clock on; the mixer catches up on its next call.
inline void AdvanceMs(uint32_t ms) { platform::AdvanceManualClock(ms); }

// Left and right sample of the last frame captured, after `ms` more of output.
struct Frame {
    int left = 0;
    int right = 0;
};
inline Frame CaptureAfter(uint32_t ms) {
    platform::mixer::StartCapture();
    AdvanceMs(ms);
    const auto samples = platform::mixer::TakeCapture();
    Frame f;
    if (samples.size() >= 2) {
        f.left = samples[samples.size() - 2];
        f.right = samples[samples.size() - 1];
    }
    return f;
}

}  // namespace audiotest
