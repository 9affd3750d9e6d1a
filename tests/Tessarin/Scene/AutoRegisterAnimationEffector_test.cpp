// The auto-registered effector: the entity manager's from construction,
// attached by full name, and owned once whichever way a script makes it.
#include "Tessarin/Scene/AutoRegisterAnimationEffector.h"

#include "tests/Tessarin/Entities/EntityTestSupport.h"
#include "tests/Tessarin/Scene/SceneTestSupport.h"

#include <gtest/gtest.h>

using EbrelFramework::CEntity;
using Ownership = Tessarin::CScriptTracked::Ownership;
using Tessarin::CAutoRegisterAnimationEffector;

TEST(AutoRegisterAnimationEffector, AttachesByFullNameAmongAdmittedEntities)
{
    entitytest::EntityEngine engine;
    scenetest::LogCapture log;
    CEntity* screen = new CEntity;
    CEntity* object = new CEntity;
    screen->SetName("screen");
    object->SetName("vase");
    object->AttachTo(screen);
    ASSERT_TRUE(engine.Manager().AddEntity(screen));
    ASSERT_TRUE(engine.Manager().AddEntity(object));

    CAutoRegisterAnimationEffector* effector = Tessarin::CreateAnimationEffector();
    EXPECT_EQ(Ownership::Manager, effector->GetOwnership());
    EXPECT_TRUE(engine.Manager().Owns(effector));

    // Not admitted yet: not found.
    effector->AttachTo("screen.vase");
    EXPECT_EQ(nullptr, effector->GetParent());
    engine.Manager().Update(0.0f);

    effector->AttachTo("screen.vase");
    EXPECT_EQ(object, effector->GetParent());
    // The own name alone is not the full name: the effector stays.
    effector->AttachTo("vase");
    EXPECT_EQ(object, effector->GetParent());
    effector->AttachTo("screen");
    EXPECT_EQ(screen, effector->GetParent());
    EXPECT_EQ(2, log.Count("Attaching to a NULL object"));

    effector->SetKey(2, 0.0f, 0.0f);
    effector->SetKey(2, 1.0f, 8.0f);
    effector->Play();
    engine.Manager().Update(0.5f);
    EXPECT_EQ(4.0f, screen->GetY());

    // Destroyed with its target, deleted once by the manager.
    const int32_t live = EbrelFramework::CCountBase::GetLiveCount();
    screen->Destroy();
    EXPECT_TRUE(effector->IsDestroyed());
    engine.Manager().Update(0.0f);
    EXPECT_EQ(live - 3, EbrelFramework::CCountBase::GetLiveCount());
}

// The script constructor made an object that the entity manager and the
// script value both owned, so it was deleted twice; now the script value only
// borrows it. Run under ASan with forced collections.
TEST(AutoRegisterAnimationEffector, ScriptMadeEffectorsHaveTheManagerAsTheirOneOwner)
{
    entitytest::EntityEngine engine;
    const int32_t before = EbrelFramework::CCountBase::GetLiveCount();
    ASSERT_TRUE(scenetest::RunToEnd(R"(
        hero = CreateAutoRegisterEntity()
        hero:SetName("hero")
        made = {}
        for i = 1, 40 do
            local fx = (i % 2 == 0) and AutoRegAnimationEffector() or CreateAnimationEffector()
            fx:AttachTo(hero)
            fx:SetKey(1, 0, 0)
            fx:SetKey(1, 1, 10)
            fx:SetDestroysOnEnd(i % 4 < 2)
            fx:Play()
            if i % 5 == 0 then made[#made + 1] = fx end
        end
        collectgarbage("collect")
    )"));
    scenetest::CollectGarbage();
    // Every effector outlived its collected values: the manager holds them.
    EXPECT_EQ(before + 41, EbrelFramework::CCountBase::GetLiveCount());
    engine.Manager().Update(0.0f);
    ASSERT_TRUE(scenetest::RunToEnd(R"(
        for _, fx in ipairs(made) do fx:Detach() end
        made[1]:AttachTo("hero")
        assert(made[1]:IsPaused() == false)
    )"));
    engine.Manager().Update(0.5f);
    engine.Manager().Update(0.75f);   // the run ends: half of them destroy themselves
    engine.Manager().Update(0.0f);
    scenetest::CollectGarbage();
    // 20 destroy themselves at the end; the 3 of them that were detached
    // never run to it.
    EXPECT_EQ(before + 41 - 17, EbrelFramework::CCountBase::GetLiveCount());
    ASSERT_TRUE(scenetest::RunToEnd(R"(
        assert(hero:GetX() == 10)
        hero:Destroy()
    )"));
    engine.Manager().Update(0.0f);
    // The detached ones are left; values of deleted ones report the use.
    ASSERT_TRUE(scenetest::RunToEnd(R"(
        local gone = 0
        for _, fx in ipairs(made) do
            local ok, err = pcall(function() fx:Play() end)
            if not ok then
                assert(string.find(err, "deleted entity"))
                gone = gone + 1
            else
                fx:Destroy()
            end
        end
        assert(gone >= 1 and gone < #made)
    )"));
    engine.Manager().Update(0.0f);
    ScriptHost::GetInstance()->RunString("made = nil hero = nil");
    scenetest::CollectGarbage();
    EXPECT_EQ(before, EbrelFramework::CCountBase::GetLiveCount());
}
