// The shared records are handed between the engine and the drawing classes
// and copied into vertex buffers as they are: their sizes and field offsets
// are fixed.
#include <cstddef>

#include <gtest/gtest.h>

#include "engine2d/TARN.h"

static_assert(sizeof(tarnVertex) == 32, "vertex is 32 bytes");
static_assert(sizeof(tarnQuad) == 160, "quad is 160 bytes");
static_assert(sizeof(tarnTriple) == 104, "triple is 104 bytes");
static_assert(sizeof(tarnInputEvent) == 28, "input event is seven 32-bit fields");
static_assert(offsetof(tarnVertex, col) == 12 && offsetof(tarnVertex, tx2) == 24, "vertex order");
static_assert(offsetof(tarnQuad, tex) == 128 && offsetof(tarnQuad, tex2) == 136 &&
                  offsetof(tarnQuad, tex2ScaleY) == 156,
              "quad order");
static_assert(offsetof(tarnInputEvent, x) == 20, "event order");

TEST(TarnLayout, StateNumbersShareOneSpace) {
    // Spot checks across the five enumerations; callers store these numbers.
    EXPECT_EQ(TARN_TEXTURECLAMP, 51);
    EXPECT_EQ(TARN_FRAMESMOOTHING, 52);
    EXPECT_EQ(TARN_MODECHANGINGFUNC, 53);
    EXPECT_EQ(TARN_HWNDPARENT, 16);
    EXPECT_EQ(TARN_POWERSTATUS, 25);
    EXPECT_EQ(TARN_LOGFILE, 29);
}
