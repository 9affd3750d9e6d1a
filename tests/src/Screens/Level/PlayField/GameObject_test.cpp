// The game's objects as the factory makes them: each one new, the entity
// manager's from the start, drawn and scripted as the base class does.
#include "src/Screens/Level/PlayField/GameObject.h"

#include "src/Screens/Level/PlayField/Factory.h"
#include "Tessarin/Resources/ResourceManager.h"
#include "tests/Tessarin/Scene/SceneTestSupport.h"

#include <algorithm>
#include <memory>

using Tessarin::CAnimation;
using Tessarin::CGameObjectBase;

namespace {

class GameObjectTest : public scenetest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        Tessarin::CResourceManager::GetInstance()->GetTexture(
            texture, File("red.tga", scenetest::MakeTga(8, 8, [](int, int) { return 0xFFFF0000u; })), false);
        ASSERT_NE(0u, texture.Get());
    }
    void TearDown() override
    {
        for (EbrelFramework::CEntity* e : engine.Manager().GetEntities())
            e->Destroy();
        for (EbrelFramework::CEntity* e : engine.Manager().GetPending())
            e->Destroy();
        Step();
        SceneTest::TearDown();
    }
    bool Pending(EbrelFramework::CEntity* entity)
    {
        const auto& pending = engine.Manager().GetPending();
        return std::find(pending.begin(), pending.end(), entity) != pending.end();
    }

    CAnimation::TextureHandle texture;
    Tessarin::CFactory factory;
};

}  // namespace

TEST_F(GameObjectTest, TheFactoryMakesANewObjectForEveryCallThatTheEntityManagerOwns)
{
    CAnimation animation(texture, 1, 0.0f, 0, 0, 8, 8);
    animation.SetHotSpot(4, 4);
    CGameObjectBase* first = factory.Create("Key", animation, 20, 10, 0.5f, 1.5f, 2, 3);
    CGameObjectBase* second = factory.Create("Key", animation, 20, 10, 0.5f, 1.5f, 2, 3);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(first, second);
    EXPECT_NE(nullptr, dynamic_cast<CGameObject*>(first));
    EXPECT_NE(nullptr, dynamic_cast<CGameObject*>(second));
    EXPECT_TRUE(Pending(first));
    EXPECT_TRUE(Pending(second));
    EXPECT_EQ("Key", first->GetName());
    EXPECT_EQ(20.0f, first->GetX());
    EXPECT_EQ(10.0f, first->GetY());
    EXPECT_EQ(0.5f, first->GetZ());
    EXPECT_EQ(1.5f, first->GetAngle());
    EXPECT_EQ(2.0f, first->GetScaleX());
    EXPECT_EQ(3.0f, first->GetScaleY());
    // Each shows a copy of its own.
    EXPECT_NE(&first->GetAnimation(), &second->GetAnimation());
    EXPECT_NE(&animation, &first->GetAnimation());

    // Destroyed, it goes at the entity manager's next update.
    Step();
    first->Destroy();
    Step();
    const auto& all = engine.Manager().GetEntities();
    EXPECT_EQ(all.end(), std::find(all.begin(), all.end(), first));
    EXPECT_NE(all.end(), std::find(all.begin(), all.end(), second));
}

TEST_F(GameObjectTest, ItDrawsAndAnswersScriptsAsTheBaseDoes)
{
    CAnimation animation(texture, 1, 0.0f, 0, 0, 8, 8);
    animation.SetHotSpot(4, 4);
    auto* object = static_cast<CGameObject*>(factory.Create("Lamp", animation, 20, 10, 0, 0, 1, 1));
    Step();
    Draw();
    EXPECT_EQ(0xFF0000u, Pixel(20, 10));
    EXPECT_EQ(0x000000u, Pixel(30, 10));

    ScriptHost::GetInstance()->SetGlobal("lamp", object);
    EXPECT_TRUE(scenetest::RunToEnd("assert(lamp:GetName() == 'Lamp')\n"
                                    "assert(lamp:GetAnimation() ~= nil)\n"
                                    "assert(not lamp:HasParticleSystem())\n"
                                    "assert(lamp:GetParticleSystem() == nil)"));
    EXPECT_TRUE(scenetest::RunToEnd("assert(CGameObject ~= nil)"));
    // Scripts cannot make one themselves.
    EXPECT_FALSE(scenetest::RunToEnd("local made = CGameObject()"));
    ScriptHost::GetInstance()->SetGlobal<CGameObject>("lamp", nullptr);
}

// An object whose picture could not be loaded (the file missing or damaged)
// is drawn as a plain rectangle of its frame: a click anywhere on that
// rectangle takes it, as the scale places it, so its room can still be
// finished. An object with a picture takes clicks only on its opaque texels.
TEST_F(GameObjectTest, AnObjectWithoutAPictureTakesClicksOnItsWholeRectangle)
{
    CAnimation::TextureHandle clear;
    Tessarin::CResourceManager::GetInstance()->GetTexture(
        clear, File("clear.tga", scenetest::MakeTga(8, 8, [](int, int) { return 0x00FFFFFFu; })), false);
    ASSERT_NE(0u, clear.Get());
    CAnimation::TextureHandle missing, damaged;
    Tessarin::CResourceManager::GetInstance()->GetTexture(missing, "no-such-picture.png", false);
    Tessarin::CResourceManager::GetInstance()->GetTexture(damaged, File("damaged.png", "\x89PNG\r\n\x1a\n"), false);
    ASSERT_EQ(0u, missing.Get());
    ASSERT_EQ(0u, damaged.Get());

    struct Point {
        float x, y;
        bool onRectangle;  // 8 x 8 at (20, 10), hot spot (4, 4), scale 2: x 12 to 28, y 2 to 18
    };
    const Point points[] = {{20, 10, true},  {12, 2, true},   {27.9f, 17.9f, true}, {28, 10, false},
                            {20, 18, false}, {11.9f, 10, false}, {40, 40, false}};
    const struct {
        const char* what;
        const CAnimation::TextureHandle& texture;
        bool noPicture;
    } cases[] = {{"missing", missing, true}, {"damaged", damaged, true}, {"transparent picture", clear, false}};
    const std::set<std::string> none;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CAnimation animation(c.texture, 1, 0.0f, 0, 0, 8, 8);
        animation.SetHotSpot(4, 4);
        auto* object = static_cast<CGameObject*>(factory.Create(c.what, animation, 20, 10, 0, 0, 2, 2));
        for (const Point& p : points)
            EXPECT_EQ(c.noPicture && p.onRectangle, object->TakesClickAt(tarnVector(p.x, p.y), none))
                << p.x << ", " << p.y;
        // Hidden, ignored or scaled to nothing, it takes no click either.
        EXPECT_FALSE(object->TakesClickAt(tarnVector(20, 10), {c.what}));
        object->SetScale(0.0f);
        EXPECT_FALSE(object->TakesClickAt(tarnVector(20, 10), none));
        object->SetScale(2.0f);
        object->SetVisible(false);
        EXPECT_FALSE(object->TakesClickAt(tarnVector(20, 10), none));
    }
}
