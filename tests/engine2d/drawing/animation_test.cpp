// Animation frame stepping, strip layout and refused inputs.
#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "engine2d/tarnAnimation.h"
#include "support/FakeTarn.h"

namespace {

class AnimationTest : public DrawingTest {
protected:
    // The stage-0 top-left corner of the frame shown, in texture pixels.
    std::pair<float, float> FrameOrigin(tarnAnimation& anim, float surfaceW, float surfaceH)
    {
        anim.Render(0, 0);
        const tarnQuad& q = fake().quads.back();
        return {std::round(std::min(q.v[0].tx, q.v[1].tx) * surfaceW),
                std::round(std::min(q.v[0].ty, q.v[3].ty) * surfaceH)};
    }
};

TEST_F(AnimationTest, ModeTableOnThreeFrames)
{
    struct Case {
        int mode;
        std::string shown;  // frame after Play, then after each step; '.' once stopped
    } cases[] = {
        {0, "012......"},       {1, "210......"},       {2, "01210...."},       {3, "21012...."},
        {4, "012012012"},       {5, "210210210"},       {6, "012101210"},       {7, "210121012"},
    };
    for (const Case& c : cases) {
        tarnAnimation anim(0, 3, 4.0f, 0, 0, 10, 10);
        anim.SetMode(c.mode);
        anim.Play();
        anim.Update(0.25f);  // only clears the start marker
        std::string shown = std::to_string(anim.GetFrame());
        int stopFrame = -1;
        for (int i = 1; i < static_cast<int>(c.shown.size()); ++i) {
            anim.Update(0.25f);
            if (anim.IsPlaying()) {
                shown += std::to_string(anim.GetFrame());
            } else {
                if (stopFrame < 0) stopFrame = anim.GetFrame();
                shown += '.';
            }
        }
        EXPECT_EQ(shown, c.shown) << "mode " << c.mode;
        if (c.shown.find('.') != std::string::npos) {
            // A stopped animation keeps showing the frame it ended on.
            size_t last = c.shown.find('.') - 1;
            EXPECT_EQ(stopFrame, c.shown[last] - '0') << "mode " << c.mode;
        }
    }
}

TEST_F(AnimationTest, FirstUpdateAfterPlayIsDroppedThenTimeAccumulates)
{
    tarnAnimation anim(0, 4, 4.0f, 0, 0, 10, 10);
    anim.Play();
    std::string shown;
    for (int i = 0; i < 10; ++i) {
        anim.Update(0.125f);
        shown += std::to_string(anim.GetFrame());
    }
    EXPECT_EQ(shown, "0011223300");

    // Rewinding a playing animation to its end keeps it going forward.
    anim.Rewind(true);
    EXPECT_EQ(anim.GetFrame(), 3);
    anim.Update(0.25f);
    EXPECT_EQ(anim.GetFrame(), 0);
    EXPECT_TRUE(anim.IsPlaying());
}

TEST_F(AnimationTest, StripWrapsToFollowingRowsOnAnImageOfAnyWidth)
{
    // A 400-pixel-wide image on a 512-pixel surface; frames 64 wide from x = 192:
    // three on the first row, then rows of 400 / 64 = 6 frames from x = 0.
    HTEXTURE tex = fake().MakeTexture(512, 256, 400, 240);
    tarnAnimation anim(tex, 10, 10.0f, 192, 64, 64, 64);
    const std::pair<float, float> origins[10] = {
        {192, 64}, {256, 64}, {320, 64}, {0, 128}, {64, 128}, {128, 128},
        {192, 128}, {256, 128}, {320, 128}, {0, 192},
    };
    for (int n = 0; n < 10; ++n) {
        anim.SetFrame(n);
        EXPECT_EQ(FrameOrigin(anim, 512, 256), origins[n]) << "frame " << n;
    }
    // A new rectangle is the new origin and size of the strip, and the current
    // frame is shown on it at once.
    anim.SetFrame(2);
    anim.SetTextureRect(0, 0, 32, 32);
    EXPECT_EQ(FrameOrigin(anim, 512, 256), std::make_pair(64.0f, 0.0f));
    // Frame numbers wrap both ways.
    anim.SetFrames(5);
    anim.SetFrame(-1);
    EXPECT_EQ(anim.GetFrame(), 4);
    anim.SetFrame(7);
    EXPECT_EQ(anim.GetFrame(), 2);
    fake().Texture_Free(tex);
}

TEST_F(AnimationTest, TexturesWithoutAWholeFrameAcrossDoNotWrap)
{
    HTEXTURE created = fake().MakeTexture(256, 256, 0, 0);  // no image size, like a render target
    HTEXTURE narrow = fake().MakeTexture(64, 64, 50, 64);   // narrower than one frame
    struct Case {
        const char* what;
        HTEXTURE tex;
        float surface;
    } cases[] = {{"no texture", 0, 1}, {"created texture", created, 256}, {"narrow image", narrow, 64}};
    for (const Case& c : cases) {
        tarnAnimation anim(c.tex, 4, 10.0f, 0, 0, 60, 20);
        anim.SetFrame(3);
        EXPECT_EQ(FrameOrigin(anim, c.surface, c.surface).first, 180.0f) << c.what;
    }
    // Frames under one pixel wide, and no frames at all.
    tarnAnimation thin(narrow, 4, 10.0f, 0, 0, 0.5f, 20);
    thin.SetFrame(3);
    tarnAnimation none(narrow, 0, 10.0f, 0, 0, 8, 8);
    none.SetFrame(5);
    none.Play();
    none.Update(0.0f);
    none.Update(10.0f);
    EXPECT_EQ(none.GetFrame(), 0);

    // Rectangles far off the image, as a script may give them, step safely.
    for (float x : {3e9f, -3e9f, 1e30f}) {
        tarnAnimation far(narrow, 4, 10.0f, x, 0, 1, 1);
        far.SetFrame(3);
        EXPECT_EQ(far.GetFrame(), 3);
    }
    tarnAnimation wide(narrow, 4, 10.0f, 0, 0, 1e30f, 1);
    wide.SetFrame(2);
    fake().Texture_Free(created);
    fake().Texture_Free(narrow);
}

TEST_F(AnimationTest, BadFrameRatesAreRefusedAndUpdatesAlwaysEnd)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float rates[] = {0.0f, -5.0f, std::nanf(""), inf, 1e9f};
    for (float rate : rates) {
        fake().logLines.clear();
        tarnAnimation anim(0, 3, rate, 0, 0, 10, 10);
        ASSERT_EQ(fake().logLines.size(), 1u) << rate;
        EXPECT_EQ(fake().logLines[0].rfind("Animation: frame rate ", 0), 0u) << fake().logLines[0];
        EXPECT_EQ(anim.GetSpeed(), 0.0f);
        anim.Play();
        anim.Update(0.0f);
        anim.Update(100.0f);
        EXPECT_EQ(anim.GetFrame(), 0) << "no valid rate, no step";

        // A valid rate later starts it; a refused one keeps that rate.
        anim.SetSpeed(4.0f);
        anim.SetSpeed(-1.0f);
        EXPECT_EQ(anim.GetSpeed(), 4.0f);
        anim.Update(0.25f);
        EXPECT_EQ(anim.GetFrame(), 1);
    }

    // Enormous or broken elapsed times end at once and land where stepping would.
    tarnAnimation anim(0, 3, 4.0f, 0, 0, 10, 10);
    anim.Play();
    anim.Update(0.0f);
    anim.Update(1000.25f);  // 4001 steps
    EXPECT_EQ(anim.GetFrame(), 4001 % 3);
    anim.Update(1e30f);
    anim.Update(inf);
    anim.Update(std::nanf(""));
    EXPECT_TRUE(anim.IsPlaying());

    anim.SetMode(TARNANIM_PINGPONG | TARNANIM_LOOP);
    anim.Update(0.75f * 1000);  // 3000 steps, a whole number of 0-1-2-1 rounds
    EXPECT_EQ(anim.GetFrame(), 0);

    // One long update lands where as many short ones do, whatever the mode word
    // (a word outside the table wraps at both ends, even with the ping-pong bit).
    for (int mode : {TARNANIM_PINGPONG | TARNANIM_LOOP, TARNANIM_REV | TARNANIM_LOOP, 8 | TARNANIM_PINGPONG, -1}) {
        tarnAnimation stepped(0, 3, 4.0f, 0, 0, 10, 10), jumped(stepped);
        for (tarnAnimation* a : {&stepped, &jumped}) {
            a->SetMode(mode);
            a->Play();
            a->Update(0.0f);
        }
        for (int k = 0; k < 1003; ++k) stepped.Update(0.25f);
        jumped.Update(0.25f * 1003);
        EXPECT_EQ(jumped.GetFrame(), stepped.GetFrame()) << "mode " << mode;
    }
}

TEST_F(AnimationTest, FrameCountsBelowOneAreRefused)
{
    for (int count : {0, -1, INT_MIN}) {
        fake().logLines.clear();
        tarnAnimation anim(0, count, 4.0f, 0, 0, 10, 10);
        EXPECT_EQ(fake().Log(), "Animation: frame count " + std::to_string(count) + " refused\n");
        EXPECT_EQ(anim.GetFrames(), 1) << "made with a refused count: a single frame";

        // A valid count later is taken; a refused one leaves it.
        anim.SetFrames(3);
        anim.SetFrames(count);
        EXPECT_EQ(anim.GetFrames(), 3) << count;
        anim.SetMode(TARNANIM_REV);
        EXPECT_EQ(anim.GetFrame(), 2);
        anim.Rewind(true);
        anim.Play();
        anim.Update(0.0f);
        anim.Update(0.5f);
        EXPECT_EQ(anim.GetFrame(), 0);
    }
}

// One step at a time, as the frame loop at the frame rate would go.
std::string StepByStep(tarnAnimation anim, int steps)
{
    std::string shown;
    for (int i = 0; i < steps; ++i) anim.Update(0.25f);
    shown += std::to_string(anim.GetFrame()) + (anim.IsPlaying() ? "+" : ".");
    return shown;
}

TEST_F(AnimationTest, OneLongUpdateLandsWhereStepByStepDoesInEveryMode)
{
    // Every mode word of the table and two outside it, on strips of one to
    // five frames, from each frame and direction a strip can be in (also
    // beyond a strip shortened while playing), over up to three rounds.
    for (int mode = -1; mode <= 8; ++mode) {
        for (int frames = 1; frames <= 5; ++frames) {
            for (int start = 0; start < frames + 2; ++start) {
                tarnAnimation anim(0, frames + 2, 4.0f, 0, 0, 10, 10);
                anim.SetMode(mode);
                anim.Play();
                anim.Update(0.0f);
                anim.SetFrame(start);
                anim.SetFrames(frames);
                for (int lead = 0; lead < 2; ++lead) {
                    if (lead) anim.Update(0.25f);  // the other direction too, where it turns
                    for (int steps = 1; steps <= 6 * frames + 3; ++steps) {
                        tarnAnimation jumped(anim);
                        jumped.Update(0.25f * steps);
                        std::string landed = std::to_string(jumped.GetFrame()) + (jumped.IsPlaying() ? "+" : ".");
                        ASSERT_EQ(landed, StepByStep(anim, steps))
                            << "mode " << mode << ", " << frames << " frames from " << start << ", lead " << lead
                            << ", " << steps << " steps";
                    }
                }
            }
        }
    }
}

TEST_F(AnimationTest, LongUpdatesOfLongStripsAreWorkedOutDirectly)
{
    // A strip of nearly 2^31 frames, 2^40 frames due in one update (2^31
    // seconds): where each mode lands, without stepping through them.
    const long long n = INT_MAX - 18;
    const long long due = 1LL << 40;
    const long long period = 2 * (n - 1);
    auto bounce = [&](long long s) { return s % period <= n - 1 ? s % period : period - s % period; };
    struct Case {
        int mode;
        long long frame;
        bool playing;
    } cases[] = {
        {TARNANIM_FWD | TARNANIM_LOOP, due % n, true},
        {TARNANIM_REV | TARNANIM_LOOP, n - 1 - due % n, true},
        {TARNANIM_FWD, n - 1, false},
        {TARNANIM_REV, 0, false},
        {TARNANIM_FWD | TARNANIM_PINGPONG, 0, false},
        {TARNANIM_REV | TARNANIM_PINGPONG, n - 1, false},
        {TARNANIM_FWD | TARNANIM_PINGPONG | TARNANIM_LOOP, bounce(due), true},
        {TARNANIM_REV | TARNANIM_PINGPONG | TARNANIM_LOOP, n - 1 - bounce(due), true},
    };
    for (const Case& c : cases) {
        tarnAnimation anim(0, int(n), 512.0f, 0, 0, 1, 1);  // 1/512 s a frame: exact in float
        anim.SetMode(c.mode);
        anim.Play();
        anim.Update(0.0f);
        anim.Update(float(due) / 512.0f);
        EXPECT_EQ(anim.GetFrame(), c.frame) << "mode " << c.mode;
        EXPECT_EQ(anim.IsPlaying(), c.playing) << "mode " << c.mode;
    }
}

TEST_F(AnimationTest, FlipsAndHotSpotSurviveFrameChanges)
{
    HTEXTURE tex = fake().MakeTexture(256, 64, 256, 64);
    tarnAnimation anim(tex, 4, 10.0f, 0, 0, 64, 64);
    anim.SetHotSpot(10, 20);
    anim.SetFlip(true, false, true);
    float hotX = anim.hotX;
    for (int n = 0; n < 4; ++n) {
        anim.SetFrame(n);
        anim.Render(0, 0);
        const tarnQuad& q = fake().quads.back();
        EXPECT_FLOAT_EQ(q.v[0].tx * 256, 64.0f * n + 64) << "frame " << n;
        EXPECT_FLOAT_EQ(q.v[1].tx * 256, 64.0f * n) << "frame " << n;
        EXPECT_EQ(anim.hotX, hotX);
    }
    fake().Texture_Free(tex);
}

}  // namespace
