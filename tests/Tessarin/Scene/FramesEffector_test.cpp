// The frames effector: frames stepped along the keys in every mode, the
// ends of a run, spans of no time, and the effector's place among entities
// and scripts.
#include "Tessarin/Scene/FramesEffector.h"

#include "Tessarin/Scene/GameObjectBase.h"
#include "tests/Tessarin/Scene/CompositionTestSupport.h"

#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

using Tessarin::CFramesEffector;
using Tessarin::CGameObjectBase;

namespace {

class FramesEffectorTest : public scenetest::CompositionTest {
protected:
    // A game object on a strip of `frames` frames; the entity manager owns it.
    CGameObjectBase* Object(int frames = 6)
    {
        return new CGameObjectBase("object", Animation(strip, frames, 4.0f, 4.0f), 0, 0, 0, 0, 1, 1);
    }
    // The frame shown after each of `updates` updates of dt.
    std::vector<int> Run(CFramesEffector& effector, CGameObjectBase* object, int updates, float dt = 0.125f)
    {
        std::vector<int> frames;
        for (int i = 0; i < updates; ++i) {
            effector.Update(dt);
            frames.push_back(object->GetAnimation().GetFrame());
        }
        return frames;
    }
};

}  // namespace

// Keys (0.5 -> frame 4) and (0.75 -> frame 2) on six frames, updates of
// 1/8 s: each mode's start, turns, restarts and stops.
TEST_F(FramesEffectorTest, StepsTheFramesAlongTheKeysInEveryMode)
{
    const struct {
        int mode;
        std::vector<int> frames;
        bool playingAtEnd;
    } cases[] = {
        {0, {0, 1, 2, 3, 4, 3, 2, 2, 2}, false},
        {2, {0, 1, 2, 3, 4, 3, 2, 2, 2}, false},
        {4, {0, 1, 2, 3, 4, 3, 2, 0, 1, 2, 3, 4, 3, 2, 0}, true},
        {8, {0, 1, 2, 3, 4, 3, 2, 3, 4, 4, 4}, false},
        {12, {0, 1, 2, 3, 4, 3, 2, 3, 4, 3, 2, 3, 4}, true},
        {1, {5, 5, 4, 4, 3, 3, 2, 3, 4, 4, 4}, false},
        {5, {5, 5, 4, 4, 3, 3, 2, 3, 4, 5, 5, 4}, true},
        {9, {5, 5, 4, 4, 3, 3, 2, 3, 4, 3, 2, 2}, false},
        {13, {5, 5, 4, 4, 3, 3, 2, 3, 4, 3, 2, 3, 4, 3}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        CGameObjectBase* object = Object();
        CFramesEffector* effector = Tessarin::CreateFramesEffector();
        effector->SetKey(0.5f, 4);
        effector->SetKey(0.75f, 2);
        effector->AttachToGameObject(object);
        effector->SetMode(c.mode);
        EXPECT_FALSE(object->GetAnimation().IsPlaying());
        ASSERT_TRUE(effector->Play());
        EXPECT_EQ(c.frames, Run(*effector, object, int(c.frames.size())));
        EXPECT_EQ(c.playingAtEnd, effector->IsPlaying());
        EXPECT_EQ(c.playingAtEnd, !effector->IsPaused());
        object->Destroy();
        EXPECT_TRUE(effector->IsDestroyed());
        engine.Manager().Update(0.0f);
    }
}

// The key times are kept: one key (1.0 -> 10) steps a frame each 0.1 s;
// equal frames hold for their span; a long frame steps several frames and
// stops where the run ends.
TEST_F(FramesEffectorTest, ReachesEachKeyAtItsTime)
{
    CGameObjectBase* object = Object(12);
    CFramesEffector* effector = Tessarin::CreateFramesEffector();
    effector->AttachToGameObject(object);
    effector->SetKey(1.0f, 10);
    effector->SetKey(2.0f, 5);
    ASSERT_TRUE(effector->Play());
    EXPECT_FLOAT_EQ(0.1f, effector->GetInterval());
    Run(*effector, object, 1, 0.0f);
    EXPECT_EQ(9, Run(*effector, object, 1, 0.95f).back());
    EXPECT_EQ(10, Run(*effector, object, 1, 0.051f).back());
    EXPECT_FLOAT_EQ(0.2f, effector->GetInterval());
    EXPECT_EQ(5, Run(*effector, object, 1, 1.0f).back());
    EXPECT_FALSE(effector->IsPlaying());

    // Two keys showing the same frame: held for the span.
    CFramesEffector* hold = Tessarin::CreateFramesEffector();
    hold->AttachToGameObject(object);
    hold->SetKey(0.25f, 2);
    hold->SetKey(0.75f, 2);
    hold->SetKey(1.0f, 3);
    ASSERT_TRUE(hold->Play());
    // Times 0 to 1 in steps of 1/8: frame 2 from 0.25, frame 3 at 1.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 2, 2, 2, 2, 2, 3}), Run(*hold, object, 9));

    // Backwards from a last key that shows the start frame: held for the
    // span back to the key before it, not for the last key's whole time.
    CFramesEffector* back = Tessarin::CreateFramesEffector();
    back->AttachToGameObject(object);
    back->SetKey(0.5f, 2);
    back->SetKey(0.75f, 11);
    back->SetMode(1);
    ASSERT_TRUE(back->Play());
    EXPECT_FLOAT_EQ(0.25f, back->GetInterval());
    EXPECT_EQ((std::vector<int>{11, 11, 11}), Run(*back, object, 3));
    EXPECT_FLOAT_EQ(0.25f / 9.0f, back->GetInterval());

    // A long frame stops stepping where the run stops.
    CFramesEffector* jump = Tessarin::CreateFramesEffector();
    jump->AttachToGameObject(object);
    jump->SetKey(0.5f, 4);
    jump->SetKey(0.75f, 2);
    ASSERT_TRUE(jump->Play());
    EXPECT_EQ((std::vector<int>{0, 2, 2}), Run(*jump, object, 3, 1.0f));
    // A stopped run starts again.
    EXPECT_TRUE(jump->Play());
    EXPECT_TRUE(jump->IsPlaying());
    EXPECT_EQ(0, object->GetAnimation().GetFrame());
}

// A span of no time (a single key at time 0) steps one frame per update and
// ends; it never holds the update in its loop.
TEST_F(FramesEffectorTest, ASpanOfNoTimeStepsOncePerUpdate)
{
    CGameObjectBase* object = Object();
    CFramesEffector* effector = Tessarin::CreateFramesEffector();
    effector->AttachToGameObject(object);
    effector->SetKey(0.0f, 3);
    ASSERT_TRUE(effector->Play());
    EXPECT_EQ(0.0f, effector->GetInterval());
    EXPECT_EQ((std::vector<int>{1, 2, 3, 3}), Run(*effector, object, 4));
    EXPECT_FALSE(effector->IsPlaying());

    CFramesEffector* looping = Tessarin::CreateFramesEffector();
    looping->AttachToGameObject(object);
    looping->SetKey(0.0f, 2);
    looping->SetMode(12);
    ASSERT_TRUE(looping->Play());
    EXPECT_EQ((std::vector<int>{1, 2, 2, 2}), Run(*looping, object, 4));
}

// Key frames outside the animation's six frames wrap round as SetFrame wraps
// them, so the run reaches them and ends; a key time that is not a number is
// refused and leaves the timetable as it was.
TEST_F(FramesEffectorTest, EveryKeyIsReachedAndNoTimeIsRefused)
{
    const struct {
        std::vector<std::pair<float, int>> keys;
        float dt;
        std::vector<int> frames;
    } cases[] = {
        // 10 and -4 stand for 4 and 2: the same run as those keys.
        {{{0.5f, 10}, {0.75f, -4}}, 0.125f, {0, 1, 2, 3, 4, 3, 2, 2, 2}},
        // -1 stands for the last frame.
        {{{0.5f, -1}}, 0.1f, {0, 1, 2, 3, 4, 5, 5}},
    };
    for (const auto& c : cases) {
        CGameObjectBase* object = Object();
        CFramesEffector* effector = Tessarin::CreateFramesEffector();
        effector->AttachToGameObject(object);
        for (const auto& key : c.keys)
            effector->SetKey(key.first, key.second);
        ASSERT_TRUE(effector->Play());
        EXPECT_EQ(c.frames, Run(*effector, object, int(c.frames.size()), c.dt));
        EXPECT_FALSE(effector->IsPlaying());
    }

    CFramesEffector* effector = Tessarin::CreateFramesEffector();
    effector->SetKey(0.5f, 4);
    effector->SetKey(std::nanf(""), 3);
    EXPECT_EQ((std::map<float, int>{{0.5f, 4}}), effector->GetKeys());
    EXPECT_NE(std::string::npos, LogText().find("not a number"));
}

TEST_F(FramesEffectorTest, PlaysOnlyWithKeysAndAGameObject)
{
    CGameObjectBase* object = Object();
    object->GetAnimation().SetFrame(3);
    CFramesEffector* effector = Tessarin::CreateFramesEffector();
    EXPECT_TRUE(engine.Manager().Owns(effector));
    EXPECT_FALSE(effector->Play());
    effector->SetKey(0.5f, 4);
    EXPECT_FALSE(effector->Play());
    // The mode alone before a target: the frame stays.
    effector->SetMode(1);
    EXPECT_EQ(-1, effector->GetDirection());
    EXPECT_EQ(3, object->GetAnimation().GetFrame());
    effector->AttachToGameObject(nullptr);
    EXPECT_NE(std::string::npos, LogText().find("no game object given"));
    effector->AttachToGameObject(object);
    EXPECT_EQ(5, object->GetAnimation().GetFrame());
    effector->SetMode(0);
    EXPECT_EQ(0, object->GetAnimation().GetFrame());
    EXPECT_TRUE(effector->Play());
    effector->Update(0.0f);
    effector->Update(0.125f);
    EXPECT_TRUE(effector->Play());   // running: not started again
    EXPECT_EQ(1, object->GetAnimation().GetFrame());

    // The object shows a new animation: the effector follows it.
    std::unique_ptr<Tessarin::CAnimation> other(Tessarin::CloneAnimation(&object->GetAnimation()));
    object->SetAnimation(*other);
    other.reset();
    effector->Update(0.125f);
    EXPECT_EQ(0, object->GetAnimation().GetFrame());
}

// From a script, through the entity manager: made, attached, played, and
// deleted with its object.
TEST_F(FramesEffectorTest, ScriptsDriveItThroughTheEntityManager)
{
    EntityManager& manager = engine.Manager();
    const int32_t before = EbrelFramework::CCountBase::GetLiveCount();
    CGameObjectBase* object = Object();
    lua_State* L = ScriptHost::GetInstance()->GetState();
    Tessarin::PushTracked(L, object);
    lua_setglobal(L, "object");
    ASSERT_TRUE(scenetest::RunToEnd(R"(
        fx = CreateFramesEffector()
        assert(not fx:Play())
        fx:SetKey(0.5, 4)
        fx:AttachToGameObject(object)
        fx:SetMode(0)
        assert(fx:Play() and fx == fx)
        collectgarbage("collect")
    )"));
    scenetest::CollectGarbage();
    manager.Update(0.0f);
    for (int i = 0; i < 6; ++i)
        manager.Update(0.125f);
    EXPECT_EQ(4, object->GetAnimation().GetFrame());
    ASSERT_TRUE(scenetest::RunToEnd(R"(
        object:Destroy()
    )"));
    manager.Update(0.0f);
    ASSERT_TRUE(scenetest::RunToEnd(R"(
        local ok, err = pcall(function() fx:Play() end)
        assert(not ok and string.find(err, "deleted"))
        fx = nil
        object = nil
    )"));
    scenetest::CollectGarbage();
    EXPECT_EQ(before, EbrelFramework::CCountBase::GetLiveCount());
}
