// The random generator's sequences and the frame-time smoother's arithmetic.
#include <gtest/gtest.h>

#include "engine_fixture.h"

TEST(TarnRandom, GoldenSequences) {
    tarnRandom::Seed(12345);
    const int ints[] = {0, 67, 40, 71, 76, 4};
    for (int want : ints) EXPECT_EQ(tarnRandom::Int(0, 99), want);

    tarnRandom::Seed(7);
    const int signedInts[] = {0, 3, -3, -3};
    for (int want : signedInts) EXPECT_EQ(tarnRandom::Int(-3, 3), want);

    tarnRandom::Seed(1);
    const float floats[] = {-0.998748779296875f, 0.5635919570922852f, -0.8066986799240112f,
                            0.8087434768676758f};
    for (float want : floats) EXPECT_EQ(tarnRandom::Float(-1.0f, 1.0f), want);
}

TEST(TarnRandom, DegenerateRangesStayDefinedAndInside) {
    tarnRandom::Seed(5);
    for (int i = 0; i < 20; i++) EXPECT_EQ(tarnRandom::Int(5, 5), 5);

    // The full 32-bit range: no division by zero, the whole draw is the offset.
    tarnRandom::Seed(99);
    const int full[] = {-2123764919, 1522695282, 1331612250};
    for (int want : full) EXPECT_EQ(tarnRandom::Int(INT32_MIN, INT32_MAX), want);

    // Swapped bounds draw from the same interval.
    tarnRandom::Seed(3);
    for (int i = 0; i < 200; i++) {
        int v = tarnRandom::Int(10, -10);
        EXPECT_GE(v, -10);
        EXPECT_LE(v, 10);
    }
}

TEST_F(EngineTest, RandomSeedZeroTakesTheClock) {
    platform::SetManualClockAutoStep(0);
    platform::SetManualClock(4242);
    engine->Random_Seed(0);
    EXPECT_EQ(tarnRandom::State(), 4242u);
    int a = engine->Random_Int(0, 1000000);
    engine->Random_Seed(0);
    EXPECT_EQ(engine->Random_Int(0, 1000000), a);
}

// The extra delay the smoother asks for when a frame costs what its average
// already is (the average then stays put).
static int SettledDelay(uint32_t cost, int fixedDelta) {
    TARN_Impl::FrameTimeSmoother s{float(cost)};
    return s.Update(cost, fixedDelta);
}

TEST(TarnFrameSmoother, HoldsFramesToAnEvenDivisionOfASecond) {
    struct Case {
        uint32_t cost;
        int fixedDelta;
        int delay;
    } cases[] = {
        {20, 16, 4},     // 1000 mod 20 = 0: n = 20
        {30, 0, 30},     // 30 / 0.99 truncated
        {300, 0, 333},   // 300 / 0.9
        {10, 16, 0},     // cheaper than the fixed delta: no extra delay
        {1500, 0, 1500}, // beyond a second: kept as it is, no division by zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cost);
        EXPECT_EQ(SettledDelay(c.cost, c.fixedDelta), c.delay);
    }
}

TEST(TarnFrameSmoother, RisesFastAfterASpikeAndFallsSlowly) {
    TARN_Impl::FrameTimeSmoother s(20.0f);
    s.Update(40, 0);  // above 110% of an average over 15: rate 0.4
    EXPECT_NEAR(s.Average(), 28.0f, 0.01f);
    s.Update(27, 0);  // just below the average: rate 0.001
    EXPECT_NEAR(s.Average(), 27.999f, 0.001f);
    s.Update(10, 0);  // well below: rate 0.05
    EXPECT_NEAR(s.Average(), 27.999f + (10 - 27.999f) * 0.05f, 0.001f);
}
