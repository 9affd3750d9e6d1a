// Game objects: construction from the animation's colour and speed, hidden
// objects standing still, the particle trail, the owner told of the end,
// and the overlap of opaque pixels on one atlas, flips included, with frames
// apart told by their corners alone.
#include "Tessarin/Scene/GameObjectBase.h"

#include "Tessarin/Scene/HitTest.h"
#include "Tessarin/Scene/ParticleSystemEntity.h"
#include "tests/Tessarin/Scene/ParticleTestSupport.h"
#include "tests/Tessarin/Scene/SceneTestSupport.h"

#include <cmath>

using Tessarin::CAnimation;
using Tessarin::CGameObjectBase;

namespace {

// A 16 x 8 atlas of two 8 x 8 frames. The first is opaque on its left half,
// the second opaque only in its top-left texel, with alpha 100.
uint32_t AtlasTexel(int x, int y)
{
    if (x < 4)
        return 0xFF808080;
    if (x == 8 && y == 0)
        return 0x64808080;
    return 0x00808080;
}

class GameObjectBaseTest : public scenetest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        Tessarin::CResourceManager::GetInstance()->GetTexture(atlas, File("atlas.tga", scenetest::MakeTga(16, 8, AtlasTexel)), false);
        ASSERT_NE(0u, atlas.Get());
    }
    // An object showing a frame of the atlas, hot spot in its middle.
    CGameObjectBase* Object(const char* name, int frame, float x, float y, float fps = 0.0f)
    {
        CAnimation* a = new CAnimation(atlas, 2, fps, 0, 0, 8, 8);
        a->SetHotSpot(4, 4);
        a->SetFrame(frame);
        return new CGameObjectBase(name, a, x, y, 0, 0, 1, 1);
    }
    void Finish()
    {
        for (EbrelFramework::CEntity* e : engine.Manager().GetEntities())
            e->Destroy();
        for (EbrelFramework::CEntity* e : engine.Manager().GetPending())
            e->Destroy();
        Step();
    }
    CAnimation::TextureHandle atlas;
};

class FakeOwner : public EbrelFramework::CEntity, public Tessarin::CGameObjectOwner {
public:
    void UnregisterGameObject(CGameObjectBase* object) override { told = object; }
    CGameObjectBase* told = nullptr;
};

}  // namespace

TEST_F(GameObjectBaseTest, ConstructionFollowsTheAnimationsColourAndSpeed)
{
    CAnimation* clear = new CAnimation(atlas, 2, 0.0f, 0, 0, 8, 8);
    clear->SetColor(0x00FFFFFF, -1);
    CGameObjectBase* hiddenObject = new CGameObjectBase("clear", clear, 1, 2, 3, 0.5f, 2, 3);
    EXPECT_EQ(0.0f, hiddenObject->GetOpacity());
    EXPECT_FALSE(hiddenObject->GetAnimation().IsPlaying());
    EXPECT_EQ(3.0f, hiddenObject->GetScaleY());
    EXPECT_EQ("clear", hiddenObject->GetName());

    CGameObjectBase* moving = Object("moving", 0, 10, 10, 10.0f);
    EXPECT_EQ(1.0f, moving->GetOpacity());
    EXPECT_TRUE(moving->GetAnimation().IsPlaying());
    Step();  // admitted
    Step();  // the clock starts
    Step();
    EXPECT_EQ(1, moving->GetAnimation().GetFrame());
    moving->Hide();
    Step();
    EXPECT_EQ(1, moving->GetAnimation().GetFrame());
    moving->Show();
    Step();
    EXPECT_EQ(0, moving->GetAnimation().GetFrame());  // two frames, looping

    // The screen that adopted an object hears of its end.
    FakeOwner owner;
    moving->SetOwner(&owner);
    moving->Destroy();
    Step();
    EXPECT_EQ(moving, owner.told);
    Finish();
}

TEST_F(GameObjectBaseTest, ParticleTrail)
{
    const std::string file = File("trail.psi", scenetest::MakeParticleFile(50, -1.0f, 0.0f, 10.0f));
    EbrelFramework::CEntity* parent = new Tessarin::CAutoRegisterEntity;
    CGameObjectBase* object = Object("o", 0, 30, 20);
    object->AttachTo(parent);
    object->SetZ(2);
    object->SetScale(2);

    object->AddParticleSystem(file, "", false);
    Tessarin::CParticleSystemEntity* still = object->GetParticleSystem();
    ASSERT_NE(nullptr, still);
    EXPECT_EQ(parent, still->GetParent());
    object->AddParticleSystem(file, "", true);  // the first one stays, unfollowed
    Tessarin::CParticleSystemEntity* trail = object->GetParticleSystem();
    Step();
    for (int i = 0; i < 20; ++i) {
        Step();
        EXPECT_FLOAT_EQ(2.1f, trail->GetZ());
        // A random texel of the 8 x 8 frame around its hot spot, scaled by 2.
        EXPECT_GE(trail->GetX(), 30 - 8);
        EXPECT_LE(trail->GetX(), 30 + 8);
        EXPECT_GE(trail->GetY(), 20 - 8);
        EXPECT_LE(trail->GetY(), 20 + 8);
        EXPECT_EQ(0.0f, std::fmod(trail->GetX() - 30, 2.0f));
    }
    EXPECT_EQ(0.0f, still->GetX());
    EXPECT_FLOAT_EQ(0.001f, still->GetZ());

    // A script destroys the trail: the object lets go of it.
    trail->Destroy();
    Step();
    EXPECT_FALSE(object->HasParticleSystem());
    object->ResetParticleSystem();  // nothing held: nothing happens
    object->AddParticleSystem(file, "", true);
    Tessarin::CParticleSystemEntity* again = object->GetParticleSystem();
    object->ResetParticleSystem();
    EXPECT_FALSE(object->HasParticleSystem());
    EXPECT_TRUE(again->IsDestroyed());
    Finish();
}

// A hot spot or a frame size that a script made no number (0/0), infinite
// or far beyond any texture: the trail still follows, to a finite place
// near the object, and the overlap test and a click's pixel test answer,
// rather than converting such a value to a whole number. Each bound of the
// trail's offset is held within 65536 texels, and one that is no number
// counts as 0.
TEST_F(GameObjectBaseTest, AFollowingTrailTakesAnyHotSpotAndFrameSize)
{
    const std::string file = File("trail.psi", scenetest::MakeParticleFile(50, -1.0f, 0.0f, 10.0f));
    const float nan = std::nanf(""), inf = INFINITY;
    struct Case {
        const char* what;
        float hotX, hotY, width, height;
        float minX, maxX, minY, maxY;  // the trail's offset from the object
    };
    const Case cases[] = {
        {"hot spot 0/0", nan, nan, 8, 8, 0, 0, 0, 0},
        {"infinite hot spot", inf, -inf, 8, 8, -65536, -65536, 65536, 65536},
        {"huge hot spot", 1e30f, -1e30f, 8, 8, -65536, -65536, 65536, 65536},
        {"huge frame", 4, 4, 1e30f, 1e30f, -4, 65536, -4, 65536},
        {"frame 0/0", 4, 4, nan, nan, -4, 0, -4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGameObjectBase* object = Object("o", 0, 30, 20);
        object->AttachTo(new Tessarin::CAutoRegisterEntity);  // updated every frame
        object->GetAnimation().SetTextureRect(0, 0, c.width, c.height);
        object->GetAnimation().SetHotSpot(c.hotX, c.hotY);
        object->AddParticleSystem(file, "", true);
        Tessarin::CParticleSystemEntity* trail = object->GetParticleSystem();
        Step();  // the new entities admitted
        for (int i = 0; i < 4; ++i) {
            Step();
            EXPECT_TRUE(std::isfinite(trail->GetX()));
            EXPECT_TRUE(std::isfinite(trail->GetY()));
            EXPECT_LE(std::fabs(trail->GetX() - 30), 65536.0f);
            EXPECT_LE(std::fabs(trail->GetY() - 20), 65536.0f);
            EXPECT_GE(trail->GetX() - 30, c.minX);
            EXPECT_LE(trail->GetX() - 30, c.maxX);
            EXPECT_GE(trail->GetY() - 20, c.minY);
            EXPECT_LE(trail->GetY() - 20, c.maxY);
        }
        CGameObjectBase* other = Object("other", 0, 30, 20);
        for (bool flip : {false, true}) {
            object->GetAnimation().SetFlip(flip, flip, false);
            Tessarin::IsIntersect(object, other, 0);
            Tessarin::IsIntersect(other, object, 0);
            for (const tarnVector& point : {tarnVector(30, 20), tarnVector(1e20f, -1e20f), tarnVector(nan, nan)})
                Tessarin::HitTestAnimationPixel(*object, object->GetAnimation(), point);
        }
        Finish();
    }
}

// Frame 0 is opaque on its left half, frame 1 only at its corner (alpha 100).
// Both objects draw from one atlas texture.
TEST_F(GameObjectBaseTest, OverlapOfOpaqueTexelsOnOneAtlas)
{
    struct Case {
        const char* what;
        int frameA;
        float ax;
        bool flipA;
        int frameB;
        float bx;
        uint32_t threshold;
        bool overlap;
    };
    // b stands at x 20, covering 16 to 24; its opaque half is 16 to 20.
    const Case cases[] = {
        {"opaque halves overlap", 0, 18, false, 0, 20, 0, true},
        {"frames overlap in b's transparent half only", 0, 26, false, 0, 20, 0, false},
        {"a's opaque half left of b's", 0, 14, false, 0, 20, 0, false},
        {"flipped, a's opaque half is on its right and meets b's", 0, 14, true, 0, 20, 0, true},
        {"far apart", 0, 100, false, 0, 20, 0, false},
        {"alpha 100 is above 99", 1, 20, false, 0, 20, 99, true},
        {"alpha 100 is not above 100", 1, 20, false, 0, 20, 100, false},
        {"threshold 255: never", 0, 20, false, 0, 20, 255, false},
    };
    for (const Case& c : cases) {
        CGameObjectBase* a = Object("a", c.frameA, c.ax, 10);
        CGameObjectBase* b = Object("b", c.frameB, c.bx, 10);
        a->GetAnimation().SetFlip(c.flipA, false, false);
        EXPECT_EQ(c.overlap, Tessarin::IsIntersect(a, b, c.threshold)) << c.what;
        EXPECT_EQ(c.overlap, Tessarin::IsIntersect(b, a, c.threshold)) << c.what << " (swapped)";
        a->Destroy();
        b->Destroy();
    }
    Step();
    EXPECT_EQ(std::string::npos, LogText().find("lock"));
}

// Frames whose corners all lie on one side outside the other frame are apart
// without a texel read: with the atlas held locked by the test, any lock
// the overlap test takes fails and leaves "Can't lock texture" as the
// engine's last error. a covers 16 to 24 across and 6 to 14 down.
TEST_F(GameObjectBaseTest, FramesApartAreToldWithoutReadingATexel)
{
    const struct {
        const char* what;
        float bx, by;
        bool reads;
    } cases[] = {
        {"far to the right", 100, 10, false},
        {"far below", 20, 100, false},
        {"a's last column just left of b", 28, 10, false},
        {"a's last column on b's first", 27, 10, true},
    };
    ASSERT_NE(nullptr, tarn->Texture_Lock(atlas.Get(), true, 0, 0, 0, 0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CGameObjectBase* a = Object("a", 0, 20, 10);
        CGameObjectBase* b = Object("b", 0, c.bx, c.by);
        for (bool swapped : {false, true}) {
            tarn->Resource_Load("no such resource");  // another error is the last one
            EXPECT_FALSE(swapped ? Tessarin::IsIntersect(b, a, 0) : Tessarin::IsIntersect(a, b, 0));
            EXPECT_EQ(c.reads, std::string(tarn->System_GetErrorMessage()) == "Can't lock texture") << swapped;
        }
        a->Destroy();
        b->Destroy();
    }
    tarn->Texture_Unlock(atlas.Get());
    Step();
}

// Scripts receive objects from the program (the factory makes them) and use
// every bound operation, the clipper base included.
TEST_F(GameObjectBaseTest, ScriptsUseTheObjectsTheyAreGiven)
{
    const std::string file = File("trail.psi", scenetest::MakeParticleFile(50, -1.0f, 0.0f, 10.0f));
    CGameObjectBase* a = Object("a", 0, 18, 10);
    CGameObjectBase* b = Object("b", 1, 20, 10);
    ScriptHost::GetInstance()->SetGlobal("a", a);
    ScriptHost::GetInstance()->SetGlobal("b", b);
    ASSERT_TRUE(scenetest::RunToEnd("file = [[" + file + "]]\n" + R"(
        assert(a:GetName() == "a")
        assert(IsIntersect(a, b, 100) == false) -- b shows its nearly clear frame
        b:SetAnimation(a:GetAnimation())        -- a copy of a's
        assert(b:GetAnimation():GetFrame() == 0)
        assert(IsIntersect(a, b, 100))
        a:AddParticleSystem(file, "NoSuchSprite", true)
        assert(a:HasParticleSystem())
        a:GetParticleSystem():SetGeneration(false)
        a:Update(0.1)
        a:ResetParticleSystem()
        assert(not a:HasParticleSystem() and a:GetParticleSystem() == nil)
        a:SetClippingRect(0, 0, 16, 16)
        a:SetOpacity(0.5)
        b:Destroy()
    )"));
    Step();
    Draw();
    EXPECT_TRUE(a->IsClippingEnabled());
    EXPECT_EQ(0.5f, a->GetOpacity());
    Finish();
    EXPECT_TRUE(scenetest::RunToEnd("assert(not pcall(function() return a:GetName() end))"));
}

// A script's value of an object's animation dies with that animation: when
// the object takes a copy of another in its place, and when the object goes.
TEST_F(GameObjectBaseTest, AScriptsAnimationValueDiesWithTheObjectsAnimation)
{
    CGameObjectBase* a = Object("a", 0, 18, 10);
    CGameObjectBase* b = Object("b", 1, 20, 10);
    ScriptHost::GetInstance()->SetGlobal("a", a);
    ScriptHost::GetInstance()->SetGlobal("b", b);
    Step();  // admitted
    ASSERT_TRUE(scenetest::RunToEnd(R"(
        replaced = a:GetAnimation()
        assert(replaced:GetFrame() == 0)
        a:SetAnimation(b:GetAnimation())
        assert(a:GetAnimation():GetFrame() == 1)
        local ok
        ok, replaced_error = pcall(function() return replaced:GetFrame() end)
        assert(not ok)
        kept = b:GetAnimation()
        b:Destroy()
    )"));
    Step();
    ASSERT_TRUE(scenetest::RunToEnd(R"(
        local ok
        ok, destroyed_error = pcall(function() kept:SetFrame(0) end)
        assert(not ok)
        replaced, kept = nil, nil
    )"));
    lua_State* L = ScriptHost::GetInstance()->GetState();
    for (const char* name : {"replaced_error", "destroyed_error"}) {
        const std::string message = luabind::object_cast<std::string>(luabind::globals(L)[name]);
        EXPECT_NE(std::string::npos, message.find("attempt to use a deleted animation")) << message;
    }
    Finish();
}
