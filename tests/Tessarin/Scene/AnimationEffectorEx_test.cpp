// The delayed effector with its life window, and the script class
// "AnimationEffector" that scripts own.
#include "Tessarin/Scene/AnimationEffectorEx.h"

#include "tests/Tessarin/Entities/EntityTestSupport.h"
#include "tests/Tessarin/Scene/SceneTestSupport.h"

#include <gtest/gtest.h>

using EbrelFramework::CEntity;
using Tessarin::CAnimationEffectorEx;

namespace {

struct Keyed {
    CEntity target;
    CAnimationEffectorEx effector;
    Keyed()
    {
        effector.AttachTo(&target);
        effector.SetKey(1, 0.0f, 0.0f);
        effector.SetKey(1, 1.0f, 10.0f);
    }
};

}  // namespace

// The start values show at once; the motion waits for the delay and then
// takes the whole frame in which the delay ran out.
TEST(AnimationEffectorEx, PlayAtHoldsTheStartUntilTheDelayHasRunOut)
{
    Keyed k;
    k.target.SetX(-5.0f);
    k.effector.PlayAt(0.5f);
    EXPECT_EQ(0.0f, k.target.GetX());
    EXPECT_FALSE(k.effector.IsPaused());
    k.effector.Update(0.2f);
    k.effector.Update(0.2f);
    EXPECT_EQ(0.0f, k.target.GetX());
    EXPECT_EQ(0.0f, k.effector.GetCurrentTime());
    EXPECT_TRUE(k.effector.IsDelayed());
    k.effector.Update(0.2f);
    EXPECT_FALSE(k.effector.IsDelayed());
    EXPECT_EQ(0.2f, k.effector.GetCurrentTime());
    EXPECT_FLOAT_EQ(2.0f, k.target.GetX());
    EXPECT_LT(k.effector.GetDelay(), 0.0f);

    // Without a target only the delay is recorded.
    CAnimationEffectorEx loose;
    loose.PlayAt(0.3f);
    EXPECT_TRUE(loose.IsDelayed());
    EXPECT_TRUE(loose.IsPaused());
}

TEST(AnimationEffectorEx, LifeWindowShowsTheTargetOnlyInsideIt)
{
    entitytest::EntityEngine engine;
    CEntity* target = new CEntity;
    CAnimationEffectorEx* effector = new CAnimationEffectorEx;
    ASSERT_TRUE(engine.Manager().AddEntity(target));
    effector->AttachTo(target);
    effector->SetAnimationTime(0.5f);
    effector->SetLifeTime(1.0f, 2.0f);
    EXPECT_EQ(2.0f, effector->GetDuration());
    effector->SetAnimationTime(3.0f);
    engine.Manager().Update(0.0f);
    effector->Play();

    const struct {
        float time;
        bool shown;
    } cases[] = {{0.9f, false}, {1.0f, true}, {1.5f, true}, {2.0f, true}, {2.1f, false}, {1.2f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        effector->SetCurrentTime(c.time);
        effector->Update(0.0f);
        EXPECT_EQ(c.shown, target->IsVisible());
        EXPECT_EQ(c.shown, target->IsInRenderList());
    }

    effector->SetLifeTime(0.5f, 3.0f);
    effector->SetToStart();
    EXPECT_FALSE(target->IsVisible());
    effector->SetToFinish();
    EXPECT_TRUE(target->IsVisible());

    target->Destroy();
    engine.Manager().Update(0.0f);
    delete effector;
}

// A script's "AnimationEffector" is its own: collected with its last value,
// never handed to the entity manager, and harmless once its target is gone.
TEST(AnimationEffectorEx, ScriptsOwnTheEffectorsTheyConstruct)
{
    entitytest::EntityEngine engine;
    const int32_t before = EbrelFramework::CCountBase::GetLiveCount();
    scenetest::EnsureVectorClass();
    ASSERT_TRUE(scenetest::RunToEnd(R"(
        target = CreateAutoRegisterEntity()
        fx = AnimationEffector()
        fx:AttachTo(target)
        fx:SetKey(1, 0, 0)
        fx:SetKey(1, 1, 10)
        fx:SetKey(4, 0, 1)
        fx:SetKey(4, 1, 0)
        fx:SetSmoothMode(4, false)
        assert(not fx:IsSmoothMode(4) and fx:IsSmoothMode(1))
        fx:SetLifeTime(0, 0.75)
        fx:SetMode(0)
        fx:SetDestroysOnEnd(false)
        assert(not fx:IsDestroysOnEnd())
        fx:Play()
        assert(not fx:IsPaused())
        fx:Stop()
        assert(fx:IsPaused())
        fx:Go()
        fx:SetToFinish()
        assert(target:GetX() == 10 and target:GetOpacity() == 0)
        fx:SetToStart()
        fx:SetCurrentTime(0.5)
        fx:Resume()
        fx:EraseAllKeys()
        fx:SetAnimationTime(2)
        MakePositionKeysBySpline(fx, Vector(0, 0), Vector(0, 8), Vector(8, 8), Vector(8, 0), 4, 1, 0)
        MakePositionKeysBySpline(fx, Vector(0, 0), Vector(0, 8), Vector(8, 8), Vector(8, 0), -1, 1, 5)
        fx:PlayAt(0)
        assert(fx == fx and tostring(fx) ~= "")
        for i = 1, 50 do
            local loose = AnimationEffector()
            loose:AttachTo(target)
            loose:SetKey(2, 0, i)
            loose:Play()
        end
    )"));
    scenetest::CollectGarbage();
    EXPECT_EQ(before + 2, EbrelFramework::CCountBase::GetLiveCount());   // target and fx

    // The spline with a negative count made no keys (nor raised the
    // duration); only the manager's entities run by themselves.
    lua_State* L = ScriptHost::GetInstance()->GetState();
    CAnimationEffectorEx* fx = luabind::object_cast<CAnimationEffectorEx*>(luabind::globals(L)["fx"]);
    ASSERT_NE(nullptr, fx);
    EXPECT_EQ(2.0f, fx->GetDuration());
    EXPECT_EQ(5u, fx->GetKeys(1).size());
    engine.Manager().Update(0.0f);
    engine.Manager().Update(0.5f);
    EXPECT_EQ(0.0f, fx->GetCurrentTime());
    fx->Update(0.5f);
    ASSERT_TRUE(scenetest::RunToEnd(R"(
        -- one key per frame: the first key passed, at 0.25
        assert(target:GetX() == 1.25 and target:GetY() == 3.5)
        target:Destroy()
    )"));
    engine.Manager().Update(0.0f);   // the target is deleted; fx is orphaned
    ASSERT_TRUE(scenetest::RunToEnd(R"(
        fx:Play()                     -- no target: nothing happens
        local ok, err = pcall(function() target:GetX() end)
        assert(not ok and string.find(err, "deleted"))
        fx = nil
        target = nil
    )"));
    scenetest::CollectGarbage();
    EXPECT_EQ(before, EbrelFramework::CCountBase::GetLiveCount());
}
