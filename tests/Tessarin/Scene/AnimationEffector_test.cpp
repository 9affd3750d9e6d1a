// The keyed effector: channel values along the keys forwards and backwards,
// key preparation, the ends of a run, and the spline keys.
#include "Tessarin/Scene/AnimationEffector.h"

#include "tests/Tessarin/Entities/EntityTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using EbrelFramework::CAnimationEffector;
using EbrelFramework::CEntity;

namespace {

// Counts the notifications the effector's setters send.
class Target : public CEntity {
public:
    void OnPositionChanged() override
    {
        ++positionChanges;
        CEntity::OnPositionChanged();
    }
    void OnScaleChanged() override
    {
        ++scaleChanges;
        CEntity::OnScaleChanged();
    }
    int positionChanges = 0;
    int scaleChanges = 0;
};

// The effector's mode and destroy flag are set by the scripts' class; the
// bare one is driven here through a thin subclass.
class Effector : public CAnimationEffector {
public:
    void SetMode(int mode) { m_mode = mode; }
    void SetDestroyOnEnd(bool on) { m_destroyOnEnd = on; }
};

struct Keyed {
    Target target;
    Effector effector;
    Keyed() { effector.AttachTo(&target); }
};

typedef std::vector<CAnimationEffector::Key> Keys;

struct ChannelCase {
    const char* name;
    int channel;
    float first, last;            // keys (0, first) and (1, last)
    float (*read)(const CEntity&);
    float atStart;                // after Play
    float expected[4];            // after frames of 0.25 s
    int positionChanges, scaleChanges;  // per applied value
};

float ReadX(const CEntity& e) { return e.GetX(); }
float ReadY(const CEntity& e) { return e.GetY(); }
float ReadAngle(const CEntity& e) { return e.GetAngle(); }
float ReadOpacity(const CEntity& e) { return e.GetOpacity(); }
float ReadScaleX(const CEntity& e) { return e.GetScaleX(); }
float ReadScaleY(const CEntity& e) { return e.GetScaleY(); }
float ReadBothScales(const CEntity& e) { return e.GetScaleX() == e.GetScaleY() ? e.GetScaleX() : -99.0f; }

}  // namespace

// Each channel writes its own property of the target, interpolated linearly
// between the keys, and sends the notification that property calls for.
TEST(AnimationEffector, ChannelsInterpolateIntoTheirTargetProperty)
{
    const ChannelCase cases[] = {
        {"x", 1, 0.0f, 8.0f, ReadX, 0.0f, {2.0f, 4.0f, 6.0f, 8.0f}, 1, 0},
        {"y", 2, 4.0f, -4.0f, ReadY, 4.0f, {2.0f, 0.0f, -2.0f, -4.0f}, 1, 0},
        {"angle", 3, 0.0f, 2.0f, ReadAngle, 0.0f, {0.5f, 1.0f, 1.5f, 2.0f}, 0, 0},
        // Opacity is clamped to [0, 1] as it is applied.
        {"opacity", 4, -0.5f, 1.5f, ReadOpacity, 0.0f, {0.0f, 0.5f, 1.0f, 1.0f}, 0, 0},
        {"scale", 5, 1.0f, 3.0f, ReadBothScales, 1.0f, {1.5f, 2.0f, 2.5f, 3.0f}, 0, 1},
        {"scale x", 6, 1.0f, 0.0f, ReadScaleX, 1.0f, {0.75f, 0.5f, 0.25f, 0.0f}, 0, 1},
        {"scale y", 7, 1.0f, 0.0f, ReadScaleY, 1.0f, {0.75f, 0.5f, 0.25f, 0.0f}, 0, 1},
    };
    for (const ChannelCase& c : cases) {
        SCOPED_TRACE(c.name);
        Keyed k;
        k.effector.SetKey(c.channel, 0.0f, c.first);
        k.effector.SetKey(c.channel, 1.0f, c.last);
        k.effector.Play();
        EXPECT_FALSE(k.effector.IsPaused());
        EXPECT_EQ(c.atStart, c.read(k.target));
        const int positionBefore = k.target.positionChanges;
        const int scaleBefore = k.target.scaleChanges;
        for (int frame = 0; frame < 4; ++frame) {
            k.effector.Update(0.25f);
            EXPECT_EQ(c.expected[frame], c.read(k.target)) << "frame " << frame;
        }
        // Three frames apply one value each; the fourth reaches the last key
        // and applies the span's value and then the key's.
        EXPECT_EQ(5 * c.positionChanges, k.target.positionChanges - positionBefore);
        EXPECT_EQ(5 * c.scaleChanges, k.target.scaleChanges - scaleBefore);
        // The other properties stay as they were.
        if (c.channel != 1) {
            EXPECT_EQ(0.0f, k.target.GetX());
        }
        if (c.channel != 4) {
            EXPECT_EQ(1.0f, k.target.GetOpacity());
        }
        if (c.channel < 5) {
            EXPECT_EQ(1.0f, k.target.GetScaleX());
        }
    }
}

// A step channel holds the key it has passed: the earlier one forwards, the
// later one backwards. A channel whose first key lies ahead is left alone
// until the time reaches that key.
TEST(AnimationEffector, StepChannelsHoldEachKeyAndLateKeysWaitTheirTime)
{
    const struct {
        const char* name;
        int mode;
        bool smooth;
        Keys keys;
        float expected[4];   // after frames of 0.25 s
    } cases[] = {
        {"step forwards", 2, false, {{0.0f, 0.0f}, {0.5f, 4.0f}, {1.0f, 8.0f}}, {0.0f, 4.0f, 4.0f, 8.0f}},
        {"step backwards", CAnimationEffector::ModeReverse, false, {{0.0f, 0.0f}, {0.5f, 4.0f}, {1.0f, 8.0f}},
         {8.0f, 4.0f, 4.0f, 0.0f}},
        {"late first key", 2, true, {{0.5f, 2.0f}, {1.0f, 4.0f}}, {-1.0f, 2.0f, 3.0f, 4.0f}},
        {"early last key backwards", CAnimationEffector::ModeReverse, true, {{0.0f, 2.0f}, {0.5f, 4.0f}},
         {-1.0f, 4.0f, 3.0f, 2.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Keyed k;
        // Duration 1 on every case, whatever the keys.
        k.effector.SetKey(2, 1.0f, 0.0f);
        k.effector.SetMode(c.mode);
        for (const CAnimationEffector::Key& key : c.keys)
            k.effector.SetKey(1, key.time, key.value);
        k.effector.SetSmoothMode(1, c.smooth);
        EXPECT_EQ(c.smooth, k.effector.IsSmoothMode(1));
        EXPECT_TRUE(k.effector.IsSmoothMode(2));
        k.effector.Play();
        k.target.SetX(-1.0f);   // shows which frames leave the channel alone
        for (float value : c.expected) {
            k.effector.Update(0.25f);
            EXPECT_EQ(value, k.target.GetX()) << "time " << k.effector.GetCurrentTime();
        }
    }
}

TEST(AnimationEffector, ReversedRunMirrorsTheForwardOne)
{
    Keyed k;
    k.effector.SetMode(CAnimationEffector::ModeReverse);
    k.effector.SetKey(1, 0.0f, 0.0f);
    k.effector.SetKey(1, 1.0f, 8.0f);
    k.effector.Play();
    EXPECT_EQ(8.0f, k.target.GetX());
    EXPECT_EQ(1.0f, k.effector.GetCurrentTime());
    const float expected[] = {6.0f, 4.0f, 2.0f, 0.0f};
    for (float value : expected) {
        k.effector.Update(0.25f);
        EXPECT_EQ(value, k.target.GetX());
    }
    EXPECT_FALSE(k.effector.IsPaused());
    k.target.SetX(-1.0f);
    k.effector.Update(0.25f);   // below 0: the first key's value, stopped at 0
    EXPECT_EQ(0.0f, k.target.GetX());
    EXPECT_EQ(0.0f, k.effector.GetCurrentTime());
    EXPECT_TRUE(k.effector.IsPaused());
}

// A time that is not a number ends a run in either direction on the keys of
// that end, stopped, and writes no such number into the target.
TEST(AnimationEffector, ATimeThatIsNotANumberEndsTheRun)
{
    const struct {
        int mode;
        float value, time;   // at the end the run reaches
    } cases[] = {{0, 8.0f, 1.0f}, {CAnimationEffector::ModeReverse, 0.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Keyed k;
        k.effector.SetMode(c.mode);
        k.effector.SetKey(1, 0.0f, 0.0f);
        k.effector.SetKey(1, 1.0f, 8.0f);
        k.effector.Play();
        k.effector.Update(0.25f);
        k.effector.SetCurrentTime(std::nanf(""));
        k.effector.Update(0.25f);
        EXPECT_EQ(c.value, k.target.GetX());
        EXPECT_EQ(c.time, k.effector.GetCurrentTime());
        EXPECT_TRUE(k.effector.IsPaused());
    }
}

// Play sorts the keys and cuts a channel that starts before 0 at 0 without a
// jump; the first key's value is applied at once.
TEST(AnimationEffector, PlayPreparesTheKeys)
{
    struct Case {
        const char* name;
        Keys given;
        Keys prepared;
    } cases[] = {
        {"cut between keys", {{-0.5f, 0.0f}, {0.5f, 10.0f}}, {{0.0f, 5.0f}, {0.5f, 10.0f}}},
        {"all before 0", {{-0.5f, 2.0f}, {-1.0f, 0.0f}}, {{-1.0f, 0.0f}, {-0.5f, 2.0f}}},
        {"a key at 0", {{1.0f, 4.0f}, {-1.0f, 0.0f}, {0.0f, 3.0f}}, {{0.0f, 3.0f}, {1.0f, 4.0f}}},
        {"unsorted, two before 0",
         {{0.5f, 1.0f}, {-1.0f, 0.0f}, {1.0f, 4.0f}, {-0.5f, 2.0f}},
         {{0.0f, 1.5f}, {0.5f, 1.0f}, {1.0f, 4.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Keyed k;
        for (const CAnimationEffector::Key& key : c.given)
            k.effector.SetKey(1, key.time, key.value);
        k.effector.Play();
        const Keys& keys = k.effector.GetKeys(1);
        ASSERT_EQ(c.prepared.size(), keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(c.prepared[i].time, keys[i].time) << i;
            EXPECT_EQ(c.prepared[i].value, keys[i].value) << i;
        }
        EXPECT_EQ(c.prepared[0].value, k.target.GetX());
    }
}

TEST(AnimationEffector, SetKeyReplacesATimeAndRaisesTheDuration)
{
    Keyed k;
    k.effector.SetKey(1, 0.5f, 1.0f);
    k.effector.SetKey(1, 0.5f, 2.0f);
    k.effector.SetKey(2, 0.25f, 7.0f);
    ASSERT_EQ(1u, k.effector.GetKeys(1).size());
    EXPECT_EQ(2.0f, k.effector.GetKeys(1)[0].value);
    EXPECT_EQ(0.5f, k.effector.GetDuration());

    // Channels outside 1 to 7 and times that are not numbers are refused.
    k.effector.SetKey(0, 3.0f, 1.0f);
    k.effector.SetKey(8, 3.0f, 1.0f);
    k.effector.SetKey(1, std::nanf(""), 1.0f);
    k.effector.SetSmoothMode(-1, false);
    EXPECT_FALSE(k.effector.IsSmoothMode(9));
    EXPECT_EQ(1u, k.effector.GetKeys(1).size());
    EXPECT_EQ(0.5f, k.effector.GetDuration());
}

// A frame that passes several keys moves the channel by one key: it ends on
// the first key passed, and the later frames catch up one key each.
TEST(AnimationEffector, AFrameAdvancesAChannelByOneKeyAtMost)
{
    Keyed k;
    k.effector.SetKey(1, 0.0f, 0.0f);
    k.effector.SetKey(1, 0.25f, 10.0f);
    k.effector.SetKey(1, 0.5f, 20.0f);
    k.effector.SetKey(1, 1.0f, 100.0f);
    k.effector.Play();
    k.effector.Update(0.75f);
    EXPECT_EQ(10.0f, k.target.GetX());
    EXPECT_EQ(1, k.effector.GetCurrentKey(1));
    k.effector.Update(0.125f);
    EXPECT_EQ(20.0f, k.target.GetX());
    k.effector.Update(0.0f);   // now inside the span 0.5 to 1 at 0.875
    EXPECT_EQ(80.0f, k.target.GetX());
}

TEST(AnimationEffector, PlainEndAppliesTheLastValuesAndStops)
{
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroys itself" : "stops");
        Keyed k;
        k.effector.SetDestroyOnEnd(destroy);
        k.effector.SetKey(1, 0.0f, 0.0f);
        k.effector.SetKey(1, 1.85f, 10.0f);
        k.effector.SetKey(4, 0.5f, 0.5f);
        k.effector.Play();
        k.effector.Update(0.95f);
        k.target.SetX(-1.0f);
        k.effector.Update(0.95f);   // 1.9: past the end
        EXPECT_EQ(10.0f, k.target.GetX());
        EXPECT_EQ(0.5f, k.target.GetOpacity());
        EXPECT_EQ(1.85f, k.effector.GetCurrentTime());
        EXPECT_TRUE(k.effector.IsPaused());
        EXPECT_EQ(destroy, k.effector.IsDestroyed());
        EXPECT_FALSE(k.target.IsDestroyed());
    }
}

TEST(AnimationEffector, LoopRestartsAndPingPongTurnsRoundForEver)
{
    Keyed loop;
    loop.effector.SetMode(CAnimationEffector::ModeLoop);
    loop.effector.SetKey(1, 0.0f, 0.0f);
    loop.effector.SetKey(1, 1.0f, 8.0f);
    loop.effector.Play();
    loop.effector.Update(0.75f);
    loop.effector.Update(0.5f);   // 1.25: back to the start, running
    EXPECT_EQ(0.0f, loop.target.GetX());
    EXPECT_EQ(0.0f, loop.effector.GetCurrentTime());
    EXPECT_FALSE(loop.effector.IsPaused());
    loop.effector.Update(0.5f);
    EXPECT_EQ(4.0f, loop.target.GetX());

    Keyed pong;
    pong.effector.SetMode(CAnimationEffector::ModePingPong | CAnimationEffector::ModeLoop | 2);
    pong.effector.SetKey(1, 0.0f, 0.0f);
    pong.effector.SetKey(1, 1.0f, 8.0f);
    pong.effector.Play();
    for (int round = 0; round < 3; ++round) {
        pong.effector.Update(1.5f);   // past the end: turned round at the finish
        EXPECT_EQ(CAnimationEffector::ModePingPong | CAnimationEffector::ModeReverse, pong.effector.GetMode());
        EXPECT_EQ(8.0f, pong.target.GetX());
        EXPECT_EQ(1.0f, pong.effector.GetCurrentTime());
        pong.effector.Update(0.25f);
        EXPECT_EQ(6.0f, pong.target.GetX());
        pong.effector.Update(1.5f);   // below 0: forwards again from the start
        EXPECT_EQ(CAnimationEffector::ModePingPong, pong.effector.GetMode());
        EXPECT_EQ(0.0f, pong.target.GetX());
        EXPECT_FALSE(pong.effector.IsPaused());
    }
}

TEST(AnimationEffector, WithoutATargetNothingRuns)
{
    Effector effector;
    effector.SetKey(1, 0.0f, 0.0f);
    effector.SetKey(1, 1.0f, 8.0f);
    effector.Play();
    EXPECT_TRUE(effector.IsPaused());
    effector.Resume();
    EXPECT_TRUE(effector.IsPaused());
    effector.Update(0.5f);
    EXPECT_EQ(0.0f, effector.GetCurrentTime());
    EXPECT_FALSE(effector.IsVisible());
}

TEST(AnimationEffector, ErasedKeysKeepTheOldDurationAndResetTheCurrentKeys)
{
    Keyed k;
    k.effector.SetKey(1, 0.0f, 0.0f);
    k.effector.SetKey(1, 2.0f, 1.0f);
    k.effector.Play();
    k.effector.Update(1.0f);
    ASSERT_EQ(0, k.effector.GetCurrentKey(1));
    k.effector.EraseAllKeys();
    EXPECT_TRUE(k.effector.GetKeys(1).empty());
    EXPECT_EQ(-1, k.effector.GetCurrentKey(1));
    k.effector.Stop();
    k.effector.SetKey(1, 0.0f, 0.0f);
    k.effector.SetKey(1, 0.5f, 4.0f);
    k.effector.Play();
    k.effector.Update(1.0f);
    EXPECT_EQ(4.0f, k.target.GetX());
    EXPECT_FALSE(k.effector.IsPaused());
    k.effector.Update(1.5f);
    EXPECT_TRUE(k.effector.IsPaused());
    EXPECT_EQ(2.0f, k.effector.GetCurrentTime());
}

// Resume runs on from where the time stands; a frame passing a channel's
// only key gives it no value.
TEST(AnimationEffector, ResumeKeepsTheTimeAndASingleKeyIsOnlyAppliedByPositioning)
{
    Keyed k;
    k.effector.SetKey(1, 0.0f, 0.0f);
    k.effector.SetKey(1, 1.0f, 8.0f);
    k.effector.SetKey(3, 0.5f, 2.0f);
    k.effector.Play();
    EXPECT_EQ(2.0f, k.target.GetAngle());
    k.target.SetAngle(0.0f);
    k.effector.Update(0.75f);
    EXPECT_EQ(0.0f, k.target.GetAngle());
    k.effector.Stop();
    k.effector.Resume();
    EXPECT_FALSE(k.effector.IsPaused());
    EXPECT_EQ(0.75f, k.effector.GetCurrentTime());
    k.effector.Update(0.125f);
    EXPECT_EQ(7.0f, k.target.GetX());
}

TEST(MakePositionKeysBySpline, SamplesTheCurveEvenlyInTime)
{
    Keyed k;
    // The end point comes before the second control point.
    MakePositionKeysBySpline(&k.effector, tarnVector(0, 0), tarnVector(0, 8), tarnVector(8, 8),
                             tarnVector(8, 0), 2, 2.0f, 1.0f);
    const Keys xs = k.effector.GetKeys(1);
    const Keys ys = k.effector.GetKeys(2);
    const Keys expectedX = {{1.0f, 0.0f}, {2.0f, 4.0f}, {3.0f, 8.0f}};
    const Keys expectedY = {{1.0f, 0.0f}, {2.0f, 4.0f}, {3.0f, 8.0f}};
    ASSERT_EQ(3u, xs.size());
    ASSERT_EQ(3u, ys.size());
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(expectedX[i].time, xs[i].time);
        EXPECT_EQ(expectedX[i].value, xs[i].value);
        EXPECT_EQ(expectedY[i].value, ys[i].value);
    }
    EXPECT_EQ(3.0f, k.effector.GetDuration());

    Keyed twenty;
    MakePositionKeysBySpline(&twenty.effector, tarnVector(0, 0), tarnVector(0, 8), tarnVector(8, 8),
                             tarnVector(8, 0), 20, 1.0f, 0.0f);
    EXPECT_EQ(21u, twenty.effector.GetKeys(1).size());
    EXPECT_NEAR(8.0f, twenty.effector.GetKeys(2).back().value, 1e-4f);

    Keyed none;
    MakePositionKeysBySpline(&none.effector, tarnVector(3, 4), tarnVector(0, 8), tarnVector(8, 8),
                             tarnVector(8, 0), 0, 1.0f, 0.5f);
    ASSERT_EQ(1u, none.effector.GetKeys(1).size());
    EXPECT_EQ(0.5f, none.effector.GetKeys(1)[0].time);
    EXPECT_EQ(3.0f, none.effector.GetKeys(1)[0].value);
    EXPECT_EQ(4.0f, none.effector.GetKeys(2)[0].value);

    MakePositionKeysBySpline(nullptr, tarnVector(), tarnVector(), tarnVector(), tarnVector(), 3, 1.0f, 0.0f);
}

// Keys given together land as SetKey one at a time would leave them: other
// times kept in order, a time given twice once (its last value, where it last
// went in), times that are not numbers left out. A curve of a million keys
// takes no longer than its keys' count (one key at a time, each looked
// through the channel: hours).
TEST(MakePositionKeysBySpline, KeysGoInTogetherAsOneAtATimeWouldLeaveThem)
{
    Keyed one, together;
    const Keys existing = {{0.0f, 1.0f}, {0.5f, 2.0f}, {1.0f, 3.0f}};
    const Keys added = {{0.5f, 9.0f}, {2.0f, 4.0f}, {std::nanf(""), 5.0f}, {0.5f, 6.0f}, {1.5f, 7.0f}};
    for (const auto& key : existing) {
        one.effector.SetKey(1, key.time, key.value);
        together.effector.SetKey(1, key.time, key.value);
    }
    for (const auto& key : added)
        one.effector.SetKey(1, key.time, key.value);
    together.effector.SetKeys(1, added);
    const Keys& a = one.effector.GetKeys(1);
    const Keys& b = together.effector.GetKeys(1);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].time, b[i].time) << i;
        EXPECT_EQ(a[i].value, b[i].value) << i;
    }
    EXPECT_EQ(one.effector.GetDuration(), together.effector.GetDuration());

    Keyed many;
    MakePositionKeysBySpline(&many.effector, tarnVector(0, 0), tarnVector(0, 8), tarnVector(8, 8),
                             tarnVector(8, 0), 1000000, 10.0f, 0.0f);
    EXPECT_EQ(1000001u, many.effector.GetKeys(1).size());
    EXPECT_EQ(1000001u, many.effector.GetKeys(2).size());
}

// The entity's own vocabulary: effectors are children that are never drawn,
// found by DestroyEffectors and destroyed with their target.
TEST(AnimationEffector, IsAnUndrawnChildDestroyedWithItsTarget)
{
    entitytest::EntityEngine engine;
    const int32_t before = EbrelFramework::CCountBase::GetLiveCount();
    Target* target = new Target;
    Effector* effector = new Effector;
    Effector* other = new Effector;
    CEntity* plain = new CEntity;
    ASSERT_TRUE(engine.Manager().AddEntity(target));
    ASSERT_TRUE(engine.Manager().AddEntity(effector));
    ASSERT_TRUE(engine.Manager().AddEntity(other));
    ASSERT_TRUE(engine.Manager().AddEntity(plain));
    effector->AttachTo(target);
    other->AttachTo(target);
    plain->AttachTo(target);
    effector->SetKey(1, 0.0f, 0.0f);
    effector->SetKey(1, 1.0f, 8.0f);
    effector->Play();
    engine.Manager().Update(0.0f);
    EXPECT_FALSE(effector->IsInRenderList());
    EXPECT_TRUE(target->IsInRenderList());
    engine.Manager().Update(0.5f);
    EXPECT_EQ(4.0f, target->GetX());

    // Stopping the target holds the effector back.
    target->Stop();
    engine.Manager().Update(0.25f);
    EXPECT_EQ(4.0f, target->GetX());
    target->Go();

    other->Detach();
    other->AttachTo(target);
    target->DestroyEffectors();
    EXPECT_TRUE(effector->IsDestroyed());
    EXPECT_TRUE(other->IsDestroyed());
    EXPECT_FALSE(plain->IsDestroyed());
    EXPECT_EQ(1u, target->GetChildren().size());

    Effector* late = new Effector;
    ASSERT_TRUE(engine.Manager().AddEntity(late));
    late->AttachTo(target);
    target->Destroy();
    EXPECT_TRUE(late->IsDestroyed());
    engine.Manager().Update(0.25f);
    engine.Manager().Update(0.25f);   // the late one was still pending
    EXPECT_EQ(before, EbrelFramework::CCountBase::GetLiveCount());
}
