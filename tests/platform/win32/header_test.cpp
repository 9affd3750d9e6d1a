/*
 * Includes the Windows headers and checks that, headless, timeGetTime reads the manual clock that
 * Sleep advances.
 */
#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "clock.h"
#include "headless.h"

TEST(WindowsHeaders, TimeFollowsManualClockHeadless) {
    platform::headless::Enable();
    platform::SetManualClock(0xFFFFFFF0u);
    EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);
    // Starting 0x10 short of 2^32, a 0x20 ms sleep wraps the 32-bit count around to 0x10.
    Sleep(0x20);
    EXPECT_EQ(timeGetTime(), 0x10u);
}
