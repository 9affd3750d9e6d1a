// Particle-system records, emission, lifecycle, physics and drawing.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "engine2d/tarnParticleSystem.h"
#include "support/FakeTarn.h"

namespace {

const float kPi = 3.14159265358979323846f;

// A particle-system file image built field by field, little-endian.
class Record {
public:
    Record() : bytes(128, '\0') {}
    Record& I32(int offset, int32_t v) { return Put(offset, reinterpret_cast<const uint8_t*>(&v)); }
    Record& F32(int offset, float v) { return Put(offset, reinterpret_cast<const uint8_t*>(&v)); }
    Record& Byte(int offset, uint8_t v)
    {
        bytes[offset] = static_cast<char>(v);
        return *this;
    }
    std::string bytes;

private:
    Record& Put(int offset, const uint8_t* le)
    {
        // The test machine is little-endian like the file; keep it explicit anyway.
        uint32_t u;
        std::memcpy(&u, le, 4);
        for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
        return *this;
    }
};

class ParticleTest : public DrawingTest {
protected:
    // A system that lives long, emits at the given rate and has all ranges flat.
    Record Steady(int rate, float lifetime = -1.0f)
    {
        Record r;
        r.I32(4, rate).F32(8, lifetime).F32(12, 100).F32(16, 100).F32(64, 1).F32(68, 1);
        r.F32(88, 1).F32(92, 1).F32(96, 1).F32(100, 1).F32(104, 1).F32(108, 1).F32(112, 1).F32(116, 1);
        return r;
    }
    tarnParticleSystem* Load(const Record& r, tarnSprite* spr = nullptr)
    {
        fake().AddFile("p.psi", r.bytes);
        return new tarnParticleSystem("p.psi", spr);
    }
};

TEST_F(ParticleTest, RecordIsReadFieldByFieldAtItsOffsets)
{
    Record r;
    r.I32(0, 0x7EADBEEF);  // the sprite slot: ignored
    r.I32(4, -7);
    for (int offset = 8; offset < 128; offset += 4)
        if (offset != 28) r.F32(offset, offset / 4.0f);
    r.Byte(28, 1).Byte(29, 0xAA).Byte(30, 0xBB).Byte(31, 0xCC);
    fake().AddFile("p.psi", r.bytes + "trailing bytes are not read");
    tarnSprite spr(0, 0, 0, 8, 8);
    tarnParticleSystem ps("p.psi", &spr);
    const tarnParticleSystemInfo& i = ps.info;
    EXPECT_EQ(i.sprite, &spr);
    EXPECT_EQ(i.nEmission, -7);
    const float fields[] = {i.fLifetime, i.fParticleLifeMin, i.fParticleLifeMax, i.fDirection, i.fSpread};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(fields[k], (8 + 4 * k) / 4.0f) << "offset " << 8 + 4 * k;
    EXPECT_TRUE(i.bRelative);
    const float rest[] = {i.fSpeedMin, i.fSpeedMax, i.fGravityMin, i.fGravityMax, i.fRadialAccelMin,
                          i.fRadialAccelMax, i.fTangentialAccelMin, i.fTangentialAccelMax, i.fSizeStart,
                          i.fSizeEnd, i.fSizeVar, i.fSpinStart, i.fSpinEnd, i.fSpinVar,
                          i.colColorStart.r, i.colColorStart.g, i.colColorStart.b, i.colColorStart.a,
                          i.colColorEnd.r, i.colColorEnd.g, i.colColorEnd.b, i.colColorEnd.a,
                          i.fColorVar, i.fAlphaVar};
    for (int k = 0; k < 24; ++k) EXPECT_EQ(rest[k], (32 + 4 * k) / 4.0f) << "offset " << 32 + 4 * k;
    EXPECT_EQ(ps.GetAge(), -2.0f);
    EXPECT_TRUE(fake().logLines.empty());
}

TEST_F(ParticleTest, ShortOrMissingFilesLeaveAQuietStoppedSystem)
{
    fake().AddFile("short.psi", Steady(100).bytes.substr(0, 127));
    const char* names[] = {"short.psi", "missing.psi"};
    const char* logs[] = {"Particle system short.psi has incorrect format.\n",
                          "Can't load resource: missing.psi\n"};
    for (int k = 0; k < 2; ++k) {
        fake().logLines.clear();
        tarnParticleSystem ps(names[k], nullptr);
        EXPECT_EQ(fake().Log(), logs[k]);
        EXPECT_EQ(ps.info.nEmission, 0);
        ps.Fire();
        ps.Update(1.0f);
        ps.Update(1.0f);
        EXPECT_EQ(ps.GetParticlesAlive(), 0);
        EXPECT_EQ(ps.GetAge(), -2.0f);
        ps.Render();  // no sprite: nothing drawn
        EXPECT_TRUE(fake().quads.empty());
    }
}

TEST_F(ParticleTest, EmissionCarriesItsFractionAndStopsAtTheLimit)
{
    std::unique_ptr<tarnParticleSystem> ps(Load(Steady(10)));
    ps->Fire();
    std::string born;
    int alive = 0;
    for (int k = 0; k < 6; ++k) {
        ps->Update(0.25f);
        born += std::to_string(ps->GetParticlesAlive() - alive);
        alive = ps->GetParticlesAlive();
    }
    EXPECT_EQ(born, "232323");

    // Rates no frame can honour are held to the limit at once and converted safely.
    std::unique_ptr<tarnParticleSystem> flood(Load(Steady(std::numeric_limits<int32_t>::max())));
    flood->Fire();
    flood->Update(1e30f);
    EXPECT_EQ(flood->GetParticlesAlive(), MAX_PARTICLES);
    size_t draws = fake().randomCalls.size();
    flood->Update(1.0f);
    EXPECT_EQ(fake().randomCalls.size(), draws) << "no particle is made while the system is full";
    flood->Update(std::numeric_limits<float>::infinity());
    flood->Update(std::nanf(""));
    EXPECT_LE(flood->GetParticlesAlive(), MAX_PARTICLES);
}

TEST_F(ParticleTest, LifecycleOfFiniteAndEndlessSystems)
{
    std::unique_ptr<tarnParticleSystem> finite(Load(Steady(4, 1.0f)));
    finite->Fire();
    EXPECT_EQ(finite->GetAge(), 0.0f);
    finite->Update(0.5f);
    EXPECT_EQ(finite->GetAge(), 0.5f);
    finite->Update(0.5f);
    EXPECT_EQ(finite->GetAge(), -2.0f) << "the lifetime is over";
    int alive = finite->GetParticlesAlive();
    EXPECT_EQ(alive, 2);
    finite->Update(0.5f);
    EXPECT_EQ(finite->GetParticlesAlive(), alive) << "stopped: no new particles, the old ones live on";
    finite->Stop(true);
    EXPECT_EQ(finite->GetParticlesAlive(), 0);

    std::unique_ptr<tarnParticleSystem> endless(Load(Steady(4)));
    endless->Fire();
    for (int k = 0; k < 5; ++k) endless->Update(1.0f);
    EXPECT_EQ(endless->GetAge(), -1.0f);
    EXPECT_EQ(endless->GetParticlesAlive(), 20);
    endless->Stop();
    endless->Update(1.0f);
    EXPECT_EQ(endless->GetParticlesAlive(), 20);

    // Particles die at their terminal age; the last one takes the free slot.
    Record shortLived = Steady(1);
    shortLived.F32(12, 1.5f).F32(16, 1.5f);
    std::unique_ptr<tarnParticleSystem> dying(Load(shortLived));
    dying->Fire();
    dying->Update(1.0f);  // one born
    dying->Update(1.0f);  // one more
    dying->Update(1.0f);  // the first dies at 2.0 >= 1.5, one more born
    EXPECT_EQ(dying->GetParticlesAlive(), 2);
}

TEST_F(ParticleTest, NewParticlesComeFromAlongTheEmittersPath)
{
    Record r = Steady(2);
    std::unique_ptr<tarnParticleSystem> ps(Load(r));
    tarnSprite spr(0, 0, 0, 1, 1);
    ps->info.sprite = &spr;

    // A stopped system jumps: everything starts at the new point.
    ps->MoveTo(100, 50);
    ps->Fire();
    fake().QueueRandom({0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0.5f});
    ps->Update(1.0f);
    fake().quads.clear();
    ps->Render();
    ASSERT_EQ(fake().quads.size(), 2u);
    EXPECT_EQ(fake().quads[0].v[0].x, 100);
    EXPECT_EQ(fake().quads[1].v[0].x, 100);

    // Moving while emitting spreads the next ones between the old and new point.
    ps->Stop(true);
    ps->FireAt(0, 0);
    ps->MoveTo(40, 0);
    fake().QueueRandom({0.5f, 0.0f});  // life, then t = 0: the old point
    for (int k = 0; k < 13; ++k) fake().QueueRandom({0.5f});  // fifteen draws a particle
    fake().QueueRandom({0.5f, 1.0f});  // second particle: t = 1, the new point
    ps->Update(1.0f);
    fake().quads.clear();
    ps->Render();
    ASSERT_EQ(fake().quads.size(), 2u);
    EXPECT_EQ(fake().quads[0].v[0].x, 0);
    EXPECT_EQ(fake().quads[1].v[0].x, 40);
}

TEST_F(ParticleTest, RandomDrawsInOrderGiveTheFieldsTheirExtremes)
{
    Record r;
    r.I32(4, 1).F32(8, -1);
    r.F32(12, 2).F32(16, 4);                 // particle life
    r.F32(20, kPi / 2).F32(24, 0.5f);        // direction, spread
    r.F32(32, 10).F32(36, 20);               // speed
    r.F32(40, 1).F32(44, 2);                 // gravity
    r.F32(48, 3).F32(52, 4);                 // radial
    r.F32(56, 5).F32(60, 6);                 // tangential
    r.F32(64, 1).F32(68, 3).F32(72, 0.5f);   // size: start, end, variation
    r.F32(76, 0).F32(80, 8).F32(84, 0.25f);  // spin
    r.F32(88, 0.0f).F32(92, 0.2f).F32(96, 0.4f).F32(100, 1.0f);
    r.F32(104, 1.0f).F32(108, 1.0f).F32(112, 1.0f).F32(116, 0.0f);
    r.F32(120, 0.5f).F32(124, 1.0f);
    std::unique_ptr<tarnParticleSystem> ps(Load(r));
    ps->Fire();
    ps->Update(1.0f);
    const FakeTarn::RandomCall expected[] = {
        {2, 4}, {0, 1}, {-2, 2}, {-2, 2}, {0, 0.5f}, {10, 20}, {1, 2}, {3, 4}, {5, 6},
        {1, 2}, {0, 2}, {0.0f, 0.5f}, {0.2f, 0.6f}, {0.4f, 0.7f}, {1.0f, 0.0f},
    };
    ASSERT_EQ(fake().randomCalls.size(), std::size(expected));
    for (size_t k = 0; k < std::size(expected); ++k) {
        EXPECT_FLOAT_EQ(fake().randomCalls[k].min, expected[k].min) << "draw " << k;
        EXPECT_FLOAT_EQ(fake().randomCalls[k].max, expected[k].max) << "draw " << k;
    }
}

TEST_F(ParticleTest, OneHandComputedPhysicsStep)
{
    Record r = Steady(1);
    r.F32(20, kPi / 2);                 // straight to the right
    r.F32(32, 100).F32(36, 100);        // speed
    r.F32(40, 10).F32(44, 10);          // gravity
    r.F32(48, 20).F32(52, 20);          // radial
    r.F32(56, 5).F32(60, 5);            // tangential
    std::unique_ptr<tarnParticleSystem> ps(Load(r));
    tarnSprite spr(0, 0, 0, 1, 1);
    ps->info.sprite = &spr;
    ps->Fire();
    fake().QueueRandom({0.5f, 0.5f, 1.0f, 0.5f});  // life, t, jitter x = +2, jitter y = 0
    ps->Update(1.0f);
    ps->Stop();
    ps->Update(0.5f);

    float ax = 2.0f * InvSqrt(4.0f);  // the normalised offset from the emitter
    float vx = 100.0f + 20.0f * ax * 0.5f;
    float vy = 5.0f * ax * 0.5f + 10.0f * 0.5f;
    fake().quads.clear();
    ps->Render();
    ASSERT_EQ(fake().quads.size(), 1u);
    EXPECT_FLOAT_EQ(fake().quads[0].v[0].x, 2.0f + vx * 0.5f);
    EXPECT_FLOAT_EQ(fake().quads[0].v[0].y, vy * 0.5f);
}

TEST_F(ParticleTest, DrawingColoursPositionsAndTheSpritesOwnColour)
{
    tarnSprite spr(0, 0, 0, 10, 10);
    spr.SetColor(0xFF123456);

    Record own = Steady(1);
    own.F32(88, -1).F32(100, 0.5f).F32(116, 0.5f);  // keep the sprite's RGB, alpha 0.5
    std::unique_ptr<tarnParticleSystem> ps(Load(own, &spr));
    ps->SetScale(2);
    ps->SetOffset(10, 20);
    ps->FireAt(5, 5);
    fake().QueueRandom({0.5f, 0.5f, 0.5f, 0.5f});  // no jitter
    ps->Update(1.0f);
    fake().quads.clear();
    ps->Render();
    ps->RenderWithOpacity(0.5f);
    ps->RenderWithOpacity(0.0f);
    ASSERT_EQ(fake().quads.size(), 3u);
    EXPECT_EQ(fake().quads[0].v[2].col, 0x7F123456u);
    EXPECT_EQ(fake().quads[1].v[2].col, 0x3F123456u);
    EXPECT_EQ(fake().quads[2].v[2].col, 0x00123456u);
    EXPECT_EQ(fake().quads[0].v[0].x, 5 * 2 + 10);
    EXPECT_EQ(fake().quads[0].v[0].y, 5 * 2 + 20);
    EXPECT_EQ(fake().quads[0].v[2].x, 5 * 2 + 10 + 10 * 2) << "size 1 times the drawing scale";
    EXPECT_EQ(spr.GetColor(0), 0xFF123456u) << "the sprite's colour comes back";

    // An alpha below 0 in the sprite's own colour draws transparent, not as a
    // wrapped-around opaque byte.
    Record faded = Steady(1);
    faded.F32(88, -1).F32(100, -0.5f).F32(116, -0.5f);
    std::unique_ptr<tarnParticleSystem> fs(Load(faded, &spr));
    fs->Fire();
    fs->Update(1.0f);
    fake().quads.clear();
    fs->Render();
    ASSERT_EQ(fake().quads.size(), 1u);
    EXPECT_EQ(fake().quads[0].v[0].col, 0x00123456u);

    Record coloured = Steady(1);
    coloured.F32(88, 1).F32(92, 0.5f).F32(96, 0).F32(100, 1);
    coloured.F32(104, 1).F32(108, 0.5f).F32(112, 0).F32(116, 1);
    std::unique_ptr<tarnParticleSystem> cs(Load(coloured, &spr));
    cs->Fire();
    cs->Update(1.0f);
    fake().quads.clear();
    cs->Render();
    cs->RenderWithOpacity(0.5f);
    EXPECT_EQ(fake().quads[0].v[0].col, 0xFFFF7F00u);
    EXPECT_EQ(fake().quads[1].v[0].col, 0x7FFF7F00u);
}

TEST_F(ParticleTest, DirectionFollowsTheRelativeFlagAndTheEmittersLastMove)
{
    // One particle a second, straight up at 100 pixels a second, born at the
    // start of the emitter's last move, from (0, 0) to (10, 0); where it is half
    // a second later.
    struct Case {
        const char* what;
        bool relative;
        bool updateBetween;  // an update after the move, then a new particle
        float x, y;
    } cases[] = {
        {"up", false, false, 0, -50},
        {"relative: turned by the emitter's move to the right, to the left", true, false, -50, 0},
        {"the next update's move starts where the last one ended", false, true, 10, -50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Record r = Steady(1);
        r.F32(32, 100).F32(36, 100).Byte(28, c.relative ? 1 : 0);
        std::unique_ptr<tarnParticleSystem> ps(Load(r));
        tarnSprite spr(0, 0, 0, 1, 1);
        ps->info.sprite = &spr;
        ps->FireAt(0, 0);
        ps->MoveTo(10, 0);
        if (c.updateBetween) {
            fake().QueueRandom({0.5f, 0.0f});  // life, then t = 0: the segment's start
            ps->Update(1.0f);
            ps->Stop(true);
            ps->Fire();
        }
        fake().QueueRandom({0.5f, 0.0f});
        ps->Update(1.0f);
        ps->Stop();
        ps->Update(0.5f);
        fake().quads.clear();
        ps->Render();
        ASSERT_EQ(fake().quads.size(), 1u);
        EXPECT_NEAR(fake().quads[0].v[0].x, c.x, 1e-3f);
        EXPECT_NEAR(fake().quads[0].v[0].y, c.y, 1e-3f);
    }
}

TEST_F(ParticleTest, ParticlesTurnBySpinTimesAge)
{
    Record r = Steady(1);
    r.F32(76, 2).F32(80, 2);  // 2 radians a second, all its life
    tarnSprite spr(0, 0, 0, 10, 4);
    std::unique_ptr<tarnParticleSystem> ps(Load(r, &spr));
    ps->FireAt(30, 40);
    ps->Update(1.0f);
    ps->Stop();
    ps->Update(0.25f);
    fake().quads.clear();
    ps->Render();
    spr.RenderEx(30, 40, 2 * 0.25f, 1);  // what a turn by spin times age draws
    ASSERT_EQ(fake().quads.size(), 2u);
    for (int v = 0; v < 4; ++v) {
        EXPECT_FLOAT_EQ(fake().quads[0].v[v].x, fake().quads[1].v[v].x) << "vertex " << v;
        EXPECT_FLOAT_EQ(fake().quads[0].v[v].y, fake().quads[1].v[v].y) << "vertex " << v;
    }
    EXPECT_NE(fake().quads[0].v[1].y, fake().quads[0].v[0].y) << "turned";
}

TEST_F(ParticleTest, BoundingBoxIsTrackedOnRequestAndScaled)
{
    std::unique_ptr<tarnParticleSystem> ps(Load(Steady(2)));
    ps->TrackBoundingBox(true);
    ps->FireAt(10, 20);
    fake().QueueRandom({0.5f, 0.5f, 0.0f, 0.0f});  // first particle at (8, 18)
    for (int k = 0; k < 11; ++k) fake().QueueRandom({0.5f});  // fifteen draws a particle
    fake().QueueRandom({0.5f, 0.5f, 1.0f, 1.0f});  // second at (12, 22)
    ps->Update(1.0f);
    ps->SetScale(2);
    tarnRect box;
    ps->GetBoundingBox(&box);
    EXPECT_FLOAT_EQ(box.x1, 16); EXPECT_FLOAT_EQ(box.y1, 36);
    EXPECT_FLOAT_EQ(box.x2, 24); EXPECT_FLOAT_EQ(box.y2, 44);

    // Each update starts the box afresh: it holds where the particles are now,
    // not where they were.
    Record moving = Steady(1);
    moving.F32(20, kPi / 2).F32(32, 100).F32(36, 100);  // to the right at 100 a second
    std::unique_ptr<tarnParticleSystem> mv(Load(moving));
    mv->TrackBoundingBox(true);
    mv->FireAt(10, 20);
    mv->Update(1.0f);
    mv->Stop();
    mv->Update(0.5f);
    mv->GetBoundingBox(&box);
    EXPECT_FLOAT_EQ(box.x1, 60); EXPECT_FLOAT_EQ(box.x2, 60);
    EXPECT_FLOAT_EQ(box.y1, 20); EXPECT_FLOAT_EQ(box.y2, 20);
}

}  // namespace
