#include "Tessarin/Scene/GameScreen.h"

#include "Tessarin/Core/Application.h"
#include "Tessarin/Core/FactoryBase.h"
#include "tests/Tessarin/Scene/SceneTestSupport.h"

#include <string>
#include <vector>

using Tessarin::CAnimation;
using Tessarin::CGameObjectBase;
using Tessarin::CGameScreen;

namespace {

// The application with the headless engine, an entity manager and no
// start-up, so that game screens find its factory. One serves the whole
// suite and is never deleted: an application's destructor closes the script
// host, whose bindings the other suites of this program go on using.
class FactoryApp : public Tessarin::CApplication {
public:
    FactoryApp()
    {
        platform::headless::Enable();
        TARN_Impl* tarn = GetTarn();
        tarn->System_SetStateBool(TARN_WINDOWED, true);
        tarn->System_SetStateBool(TARN_USESOUND, false);
        tarn->System_SetStateInt(TARN_SCREENWIDTH, 64);
        tarn->System_SetStateInt(TARN_SCREENHEIGHT, 48);
        started = tarn->System_Initiate();
        m_entityManager = new EntityManager();
    }
    // What the destructor would do but closing the scripts.
    void Close()
    {
        delete m_entityManager;
        m_entityManager = nullptr;
        if (started)
            GetTarn()->System_Shutdown();
    }
    EntityManager& Manager() { return *m_entityManager; }
    bool started = false;
};

struct Made {
    std::string name;
    float x, y, z, angle, scaleX, scaleY;
};

// Makes plain game objects and notes what it was asked for.
class TestFactory : public Tessarin::CFactoryBase {
public:
    explicit TestFactory(std::vector<Made>* made) : m_made(made) {}
    CGameObjectBase* Create(const std::string& name, const CAnimation& animation, float x, float y, float z,
                            float angle, float scaleX, float scaleY) override
    {
        m_made->push_back({name, x, y, z, angle, scaleX, scaleY});
        return new CGameObjectBase(name, new CAnimation(animation), x, y, z, angle, scaleX, scaleY);
    }

private:
    std::vector<Made>* m_made;
};

class GameScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app = new FactoryApp(); }
    static void TearDownTestSuite() { app->Close(); }
    void SetUp() override
    {
        ASSERT_TRUE(app->started);
        app->SetObjectFactory(boost::shared_ptr<Tessarin::CFactoryBase>(new TestFactory(&made)));
        screen = new CGameScreen("Level");
        Step();
    }
    void TearDown() override
    {
        for (EbrelFramework::CEntity* e : app->Manager().GetEntities())
            e->Destroy();
        for (EbrelFramework::CEntity* e : app->Manager().GetPending())
            e->Destroy();
        Step();
        app->SetObjectFactory(boost::shared_ptr<Tessarin::CFactoryBase>());
    }
    void Step() { app->Manager().Update(0.0f); }
    CGameObjectBase* Create(const std::string& name)
    {
        return screen->CreateObject(name, animation, 1, 2, 3, 90, 1, 1);
    }

    static FactoryApp* app;
    std::vector<Made> made;
    CAnimation animation{CAnimation::TextureHandle(), 1, 0.0f, 0, 0, 4, 4};
    CGameScreen* screen = nullptr;
};

FactoryApp* GameScreenTest::app = nullptr;

}  // namespace

TEST_F(GameScreenTest, CreatesObjectsThroughTheFactoryAndFindsThemByName)
{
    CGameObjectBase* key = Create("Key");
    ASSERT_TRUE(key);
    ASSERT_EQ(1u, made.size());
    EXPECT_EQ(1.5707963705062866f, made[0].angle);
    EXPECT_EQ(3.0f, made[0].z);
    EXPECT_EQ(screen, key->GetOwner());
    EXPECT_EQ(screen, key->GetParent());
    EXPECT_TRUE(screen->HasObject("Key"));
    EXPECT_FALSE(screen->HasObject("Lamp"));
    EXPECT_EQ(nullptr, screen->GetObject("Lamp"));

    // Two of one name: the older is found and deleted first.
    CGameObjectBase* second = Create("Key");
    EXPECT_EQ(key, screen->GetObject("Key"));
    screen->DeleteObject("Key");
    EXPECT_TRUE(key->IsDestroyed());
    EXPECT_EQ(nullptr, key->GetParent());
    EXPECT_EQ(second, screen->GetObject("Key"));
    Step();

    // Removed: out of the registry and detached, still alive.
    screen->RemoveObject("Key");
    EXPECT_FALSE(screen->HasObject("Key"));
    EXPECT_EQ(nullptr, second->GetOwner());
    EXPECT_EQ(nullptr, second->GetParent());
    EXPECT_FALSE(second->IsDestroyed());
    screen->RemoveObject("Key");  // no such name: nothing
    screen->DeleteObject("Key");

    // An object that goes takes itself out of the registry.
    CGameObjectBase* lamp = Create("Lamp");
    lamp->Destroy();
    Step();  // admitted, then deleted
    Step();
    EXPECT_FALSE(screen->HasObject("Lamp"));
    EXPECT_TRUE(screen->GetObjects().empty());

    // Without a factory there is nothing to create.
    app->SetObjectFactory(boost::shared_ptr<Tessarin::CFactoryBase>());
    EXPECT_EQ(nullptr, Create("Coin"));
}

TEST_F(GameScreenTest, AnObjectIsInOneRegistryAndTheScreenLetsGoOfItsObjectsWhenItGoes)
{
    CGameObjectBase* coin = Create("Coin");
    CGameScreen* other = new CGameScreen("Inventory");
    other->RegisterGameObject(coin);
    other->RegisterGameObject(coin);
    EXPECT_FALSE(screen->HasObject("Coin"));
    EXPECT_EQ(1u, other->GetObjects().size());
    EXPECT_EQ(other, coin->GetOwner());
    EXPECT_EQ(other, coin->GetParent());
    other->UnregisterGameObject(coin);
    EXPECT_EQ(nullptr, coin->GetOwner());
    EXPECT_EQ(other, coin->GetParent()) << "unregistering leaves it attached";
    other->UnregisterGameObject(coin);  // not registered: nothing

    // A registered object that outlives its screen (detached here) has no
    // owner afterwards.
    other->RegisterGameObject(coin);
    coin->Detach();
    other->Destroy();
    Step();
    Step();
    EXPECT_EQ(nullptr, coin->GetOwner());
}

TEST_F(GameScreenTest, ScriptsUseTheRegistry)
{
    CGameObjectBase* gem = new CGameObjectBase("Gem", new CAnimation(animation), 0, 0, 0, 0, 1, 1);
    ScriptHost::GetInstance()->SetGlobal("screen", screen);
    ScriptHost::GetInstance()->SetGlobal("gem", gem);
    ASSERT_TRUE(scenetest::RunToEnd("screen:RegisterGameObject(gem)\n"
                                    "has = screen:HasObject('Gem')\n"
                                    "same = screen:GetObject('Gem') == gem\n"
                                    "missing = screen:GetObject('Lamp') == nil\n"
                                    "screen:UnregisterGameObject(gem)\n"
                                    "screen:RegisterGameObject(gem)\n"
                                    "screen:RemoveObject('Gem')\n"
                                    "screen:RegisterGameObject(gem)\n"
                                    "screen:DeleteObject('Gem')"));
    lua_State* L = ScriptHost::GetInstance()->GetState();
    EXPECT_TRUE(luabind::object_cast<bool>(luabind::globals(L)["has"]));
    EXPECT_TRUE(luabind::object_cast<bool>(luabind::globals(L)["same"]));
    EXPECT_TRUE(luabind::object_cast<bool>(luabind::globals(L)["missing"]));
    EXPECT_TRUE(gem->IsDestroyed());
}
