// Windows multimedia timer subset (winmm).
#pragma once

#include "windows.h"

#define TIMERR_NOERROR 0
#define TIMERR_NOCANDO 97

typedef struct timecaps_tag {
    UINT wPeriodMin;
    UINT wPeriodMax;
} TIMECAPS, *PTIMECAPS, *LPTIMECAPS;

// Milliseconds of the process clock as a wrapping 32-bit value: a monotonic
// clock, or headless the manual clock of platform/common/clock.h.
DWORD timeGetTime();
// Not a winmm function (a Windows program builds it from a high-resolution
// waitable timer): sleeps until timeGetTime() reads time or later, waking at
// the moment the count turns rather than up to a millisecond after it. A time
// already reached returns at once. Headless, the manual clock moves to time.
void timeSleepUntil(DWORD time);
// The clock already has millisecond resolution: periods of 1 ms or more are
// accepted (and must be paired as on Windows), 0 gives TIMERR_NOCANDO.
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);
MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT size);
