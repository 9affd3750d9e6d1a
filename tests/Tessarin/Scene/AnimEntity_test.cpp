// Animation entities: the resource-script animations they share, a refused
// unknown name, tinting by colour text, and the script class.
#include "Tessarin/Scene/AnimEntity.h"

#include "tests/Tessarin/Scene/SceneTestSupport.h"

using Tessarin::CAnimExEntity;

namespace {

class AnimEntityTest : public scenetest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // Four 4 x 4 frames in a row, each opaque white.
        const std::string strip = File("strip.tga", scenetest::MakeTga(16, 4, [](int, int) { return 0xFFFFFFFFu; }));
        const std::string script = File("scene.res", "Texture Strip { filename = \"" + strip + "\" }\n"
                                                     "Animation Spin\n{\n texture = Strip\n rect = 0, 0, 4, 4\n"
                                                     " hotspot = 2, 2\n frames = 4\n fps = 10\n"
                                                     " mode = FORWARD, LOOP\n}\n");
        engine.GetResourceManager()->ChangeScript(script.c_str());
    }
};

}  // namespace

// Every entity that names a resource moves the one animation: two of them
// advance it by twice the frame time.
TEST_F(AnimEntityTest, EntitiesNamingOneResourceShareItsAnimation)
{
    CAnimExEntity* a = new CAnimExEntity;
    CAnimExEntity* b = new CAnimExEntity;
    ASSERT_TRUE(a->SetAnimRef("Spin"));
    ASSERT_TRUE(b->SetAnimRef("Spin"));
    ASSERT_EQ(a->GetAnimation(), b->GetAnimation());
    EXPECT_FALSE(a->OwnsAnimation());
    engine.Manager().AddEntity(a);
    engine.Manager().AddEntity(b);
    Step();
    a->GetAnimation()->Play();
    Step();  // the first update after Play only starts the clock
    Step();
    EXPECT_EQ(3, a->GetAnimation()->GetFrame());

    // An unknown name is refused; the entity keeps its animation.
    tarnAnimation* before = b->GetAnimation();
    EXPECT_FALSE(b->SetAnimRef("Nothing"));
    EXPECT_EQ(before, b->GetAnimation());
    EXPECT_NE(std::string::npos, LogText().find("no animation resource \"Nothing\""));
    a->Destroy();
    b->Destroy();
    Step();
}

TEST_F(AnimEntityTest, ScriptsTintAnimationsWithoutChangingTheSharedColours)
{
    Run(R"(
        bare = CreateAnimationEntity()         -- no animation: calls do nothing
        bare:Play() bare:SetFrame(2) bare:SetColor("0xFFFF0000") bare:SetMode(1)
        bare:SetFlip(true, false, false) bare:SetHotSpot(1, 1) bare:SetBlendMode(0)
        bareAnimation = bare:GetAnimation()

        a = CreateAnimationEntity()
        a:SetAnimRef("Spin")
        a:SetPosXY(10, 10)
        a:SetScaleXY(2, 2)
        a:SetColor("0xFFFF0000")
        b = AnimEntity()                        -- the script's own
        b:SetAnimRef("Spin")
        b:SetXY(30, 10)
        b:SetZ(1)
        frames = b:GetAnimation():GetFrames()
    )");
    Step();
    Draw();
    lua_State* L = ScriptHost::GetInstance()->GetState();
    EXPECT_EQ(LUA_TNIL, luabind::type(luabind::globals(L)["bareAnimation"]));
    EXPECT_EQ(4, luabind::object_cast<int>(luabind::globals(L)["frames"]));
    // Scaled by 2 about the hot spot: 8 x 8 around (10, 10), red.
    EXPECT_EQ(0xFF0000u, Pixel(6, 6));
    EXPECT_EQ(0xFF0000u, Pixel(13, 13));
    EXPECT_EQ(0u, Pixel(15, 10));
    // The shared animation's corners are white again after the draw.
    tarnAnimation* spin = engine.GetResourceManager()->GetAnimation("Spin");
    EXPECT_EQ(0xFFFFFFFFu, spin->GetColor(0));
    Run("a:Destroy() bare:Destroy() b = nil collectgarbage()");
    Step();
}

// An animation an entity owns (a copy) or shares with its screen is a
// tracked value: a script error once the entity has let go of it or is gone.
// A resource-script animation lives for the whole run and stays usable.
TEST_F(AnimEntityTest, AScriptsAnimationValueDiesWhenTheEntityLetsGoOfIt)
{
    const std::string tile = File("tile.tga", scenetest::MakeTga(4, 4, [](int, int) { return 0xFFFFFFFFu; }));
    ASSERT_TRUE(scenetest::RunToEnd("tilePath = [[" + tile + "]]\n" + R"(
        screen = CreateScreen()
        local copied = screen:CreateAnimationByRef("Spin")  -- the entity's own copy
        shared = screen:CreateAnimation(tilePath)           -- shared with the screen
        local declared = AnimEntity()
        declared:SetAnimRef("Spin")
        local copy = copied:GetAnimation()
        drawn, spin = shared:GetAnimation(), declared:GetAnimation()
        assert(copy:GetFrames() == 4 and drawn:GetFrames() == 1 and spin:GetFrames() == 4)
        assert(copy ~= spin and copied:GetAnimation() == copy)
        copied:SetAnimRef("Spin")                           -- lets go of its copy
        local ok
        ok, replaced_error = pcall(function() return copy:GetFrames() end)
        assert(not ok)
    )"));
    Step();  // admitted
    ASSERT_TRUE(scenetest::RunToEnd(R"(
        shared:Destroy()
        declared = nil
        collectgarbage()
    )"));
    Step();
    ASSERT_TRUE(scenetest::RunToEnd(R"(
        local ok
        ok, destroyed_error = pcall(function() drawn:Play() end)
        assert(not ok)
        assert(tostring(drawn) == "Animation object: deleted" and drawn ~= spin)
        assert(spin:GetFrames() == 4)
        screen:Destroy()
        screen, shared, drawn, spin = nil, nil, nil, nil
    )"));
    Step();
    lua_State* L = ScriptHost::GetInstance()->GetState();
    for (const char* name : {"replaced_error", "destroyed_error"}) {
        const std::string message = luabind::object_cast<std::string>(luabind::globals(L)[name]);
        EXPECT_NE(std::string::npos, message.find("attempt to use a deleted animation")) << message;
    }
}
