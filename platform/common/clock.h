// The process clock behind timeGetTime. On a real run it is a monotonic clock
// in milliseconds; headless it is a manual clock that tests set and advance
// (optionally advancing a fixed step on every read so pacing loops terminate).
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds as a wrapping 32-bit value (what timeGetTime returns).
uint32_t ClockMs();

// Sleeps until ClockMs() reads ms or later (a wrapping comparison: a time up
// to 2^31 ms in the past returns at once). The sleep ends at the moment the
// clock turns to ms, not up to a millisecond after it as a sleep of whole
// milliseconds begun in the middle of one would. Headless, the manual clock
// is moved forward to ms instead.
void SleepUntilMs(uint32_t ms);

// Manual clock control; effective while headless.
void SetManualClock(uint32_t ms);
void AdvanceManualClock(uint32_t ms);
// Every ClockMs() read advances the manual clock by stepMs first (0: off).
void SetManualClockAutoStep(uint32_t stepMs);

}  // namespace platform
