// Particle-system entities: when the emitter starts, where it stands, the
// entity's angle turning the emission and its opacity fading the particles,
// hidden entities standing still, and the script class.
#include "Tessarin/Scene/ParticleSystemEntity.h"

#include "tests/Tessarin/Scene/ParticleTestSupport.h"
#include "tests/Tessarin/Scene/SceneTestSupport.h"

using Tessarin::CParticleSystemEntity;

namespace {

class ParticleSystemEntityTest : public scenetest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        endless = File("endless.psi", scenetest::MakeParticleFile(100, -1.0f, 0.0f, 100.0f));
    }
    CParticleSystemEntity* Make()
    {
        CParticleSystemEntity* e = Tessarin::CreateParticleSystemEntity(endless, "");
        e->GetParticleSystem()->TrackBoundingBox(true);
        return e;
    }
    std::string endless;
};

}  // namespace

TEST_F(ParticleSystemEntityTest, StartsAtTheFirstUpdateAndEmitsFromTheNext)
{
    CParticleSystemEntity* e = Make();
    CParticleSystemEntity* held = Make();
    held->SetGeneration(false);  // decided before the first update: stays off
    Step();                      // admitted
    Step();                      // started, nothing emitted yet
    EXPECT_TRUE(e->IsStarted());
    EXPECT_EQ(0, e->GetParticleSystem()->GetParticlesAlive());
    Step();
    EXPECT_GT(e->GetParticleSystem()->GetParticlesAlive(), 0);
    EXPECT_EQ(0, held->GetParticleSystem()->GetParticlesAlive());

    // Hidden: the particles neither move nor multiply.
    e->Hide();
    const int alive = e->GetParticleSystem()->GetParticlesAlive();
    const float age = e->GetParticleSystem()->GetAge();
    Step();
    EXPECT_EQ(alive, e->GetParticleSystem()->GetParticlesAlive());
    EXPECT_EQ(age, e->GetParticleSystem()->GetAge());
    e->Destroy();
    held->Destroy();
    Step();
}

// The file shoots upwards; turned a quarter turn the entity shoots to the
// right, and the file's direction is the same afterwards.
TEST_F(ParticleSystemEntityTest, TheEntitysAngleTurnsTheEmission)
{
    CParticleSystemEntity* e = Make();
    e->AffectedByEntityAngle(true);
    e->SetAngle(1.5707963f);
    Step();
    Step();
    Step();  // born
    Step();  // moved 10 pixels
    tarnRect box;
    e->GetParticleSystem()->GetBoundingBox(&box);
    EXPECT_GT(box.x2, 8.0f);
    EXPECT_LT(box.y2, 5.0f);
    EXPECT_GT(box.y1, -5.0f);
    EXPECT_EQ(0.0f, e->GetParticleSystem()->info.fDirection);
    e->Destroy();
    Step();
}

// The emitter stands at the screen position times the larger screen scale.
TEST_F(ParticleSystemEntityTest, EmitterAtTheScaledScreenPosition)
{
    CParticleSystemEntity* e = Make();
    e->SetXY(100, 50);
    e->SetScaleX(2);
    Step();
    Draw();
    float x = 0, y = 0;
    e->GetParticleSystem()->GetPosition(&x, &y);
    EXPECT_EQ(200.0f, x);
    EXPECT_EQ(100.0f, y);
    e->Destroy();
    Step();
}

// One white particle born within two pixels of the emitter, drawn over
// black: following
// the opacity, its alpha is multiplied by the entity's screen opacity (its
// parent's opacity times its own), so it shows at half its brightness;
// otherwise it is drawn as the file says, whatever the opacity.
TEST_F(ParticleSystemEntityTest, FollowingTheOpacityFadesTheParticles)
{
    const HTEXTURE white =
        tarn->Texture_Load(File("white.tga", scenetest::MakeTga(4, 4, [](int, int) { return 0xFFFFFFFFu; })).c_str());
    ASSERT_NE(0u, white);
    tarnSprite sprite(white, 0, 0, 4, 4);
    sprite.SetHotSpot(2, 2);
    EbrelFramework::CEntity* parent = new EbrelFramework::CEntity();
    engine.Manager().AddEntity(parent);
    CParticleSystemEntity* e = new CParticleSystemEntity();
    e->SetParticleSystem(File("still.psi", scenetest::MakeParticleFile(10, -1.0f, 0.0f, 0.0f)), &sprite);
    engine.Manager().AddEntity(e);
    e->AttachTo(parent);
    e->SetXY(20, 20);
    Step();  // admitted
    Draw();  // the emitter moves to the entity
    Step();  // started
    Step();  // one particle born
    ASSERT_EQ(1, e->GetParticleSystem()->GetParticlesAlive());
    // The colour of the particle's pixels around the emitter, 0 for none.
    auto Ink = [&] {
        for (int y = 14; y < 27; ++y)
            for (int x = 14; x < 27; ++x)
                if (Pixel(x, y) != 0)
                    return Pixel(x, y);
        return 0u;
    };

    const struct {
        const char* what;
        bool follows;
        float parentOpacity, ownOpacity;
        uint32_t pixel;
    } cases[] = {
        {"not following: opaque", false, 0.5f, 0.5f, 0xFFFFFF},
        {"following, opaque entity", true, 1.0f, 1.0f, 0xFFFFFF},
        {"following its own opacity", true, 1.0f, 0.5f, 0x7F7F7F},
        {"following the parent's opacity", true, 0.5f, 1.0f, 0x7F7F7F},
        {"following, transparent", true, 1.0f, 0.0f, 0x000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        e->AffectedByOpacity(c.follows);
        parent->SetOpacity(c.parentOpacity);
        e->SetOpacity(c.ownOpacity);
        Draw();
        EXPECT_EQ(c.pixel, Ink());
        EXPECT_EQ(0xFFFFFFFFu, sprite.GetColor(0)) << "the sprite's colour is put back";
    }
    parent->Destroy();
    e->Destroy();
    Step();
    tarn->Texture_Free(white);
}

TEST_F(ParticleSystemEntityTest, ScriptsCreateAndSteerParticleEntities)
{
    const int32_t before = EbrelFramework::CCountBase::GetLiveCount();
    ASSERT_TRUE(scenetest::RunToEnd("file = [[" + endless + "]]\n" + R"(
        p = CreateParticleSystemEntity(file, "NoSuchSprite")
        p:AffectedByEntityAngle(false)
        p:AffectedByOpacity(true)
        p:SetGeneration(true)
        local system = p:GetParticleSystem()
        system.info.fDirection = 1.5
        direction = system.info.fDirection
        system:Stop(true)
        system:Fire()
        local own = CParticleSystemEntity()    -- the script's, without an emitter
        own:SetGeneration(false)
        assert(own:GetParticleSystem() == nil)
        own = nil
        collectgarbage()
    )"));
    lua_State* L = ScriptHost::GetInstance()->GetState();
    EXPECT_EQ(1.5f, luabind::object_cast<float>(luabind::globals(L)["direction"]));
    EXPECT_EQ(before + 1, EbrelFramework::CCountBase::GetLiveCount());
    Step();
    Step();
    Draw();
    Run("p:Destroy()");
    Step();
    EXPECT_EQ(before, EbrelFramework::CCountBase::GetLiveCount());
}

// A script's value of an entity's emitter is a script error once the entity
// replaced or deleted the emitter.
TEST_F(ParticleSystemEntityTest, AScriptsEmitterValueDiesWithTheEmitter)
{
    ASSERT_TRUE(scenetest::RunToEnd("file = [[" + endless + "]]\n" + R"(
        p = CreateParticleSystemEntity(file, "NoSuchSprite")
        system = p:GetParticleSystem()
        info = system.info                      -- a part of the emitter
        info.fDirection = 2.5
        assert(p:GetParticleSystem().info.fDirection == 2.5)
        system:Fire()
        assert(system == p:GetParticleSystem())
    )"));
    Step();  // admitted
    Run("p:Destroy()");
    Step();
    ASSERT_TRUE(scenetest::RunToEnd(R"(
        local ok
        ok, destroyed_error = pcall(function() system:Stop(true) end)
        assert(not ok)
        assert(tostring(system) == "tarnParticleSystem object: deleted" and system == system)
        ok, info_error = pcall(function() return info.fDirection end)
        assert(not ok)
        p, system, info = nil, nil, nil
    )"));
    lua_State* L = ScriptHost::GetInstance()->GetState();
    for (const char* name : {"destroyed_error", "info_error"}) {
        const std::string message = luabind::object_cast<std::string>(luabind::globals(L)[name]);
        EXPECT_NE(std::string::npos, message.find("attempt to use a deleted particle system")) << message;
    }
}
