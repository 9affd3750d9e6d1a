// Who owns an entity that scripts hold, and what a script value of a deleted
// entity does. Run under ASan: no entity may be deleted twice, leaked, or
// reached after its deletion.
#include "Tessarin/Script/ScriptTracked.h"

#include "Tessarin/Core/Timer/Timer.h"
#include "Tessarin/Entities/AutoRegisterEntity.h"
#include "Tessarin/Script/ScriptHost.h"
#include "tests/Tessarin/Entities/EntityTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using EbrelFramework::CEntity;
using entitytest::EntityEngine;
using Tessarin::CScriptTracked;

namespace {

// An entity class with a script constructor, bound as every such class must
// be: with ScriptRef as its held type.
class ScriptMadeEntity : public CEntity {
public:
    ScriptMadeEntity() { ++s_made; }
    ~ScriptMadeEntity() override { ++s_deleted; }
    static inline int s_made = 0;
    static inline int s_deleted = 0;
};

EntityManager* Manager()
{
    return EbrelFramework::CEngine::GetInstance()->GetEntityManager();
}

bool HandOver(CEntity* entity)
{
    return Manager()->AddEntity(entity);
}

void StepEntities()
{
    Manager()->Update(0.1f);
}

int AdmittedEntities()
{
    return static_cast<int>(Manager()->GetEntities().size());
}

// A timer that program code owns and deletes.
std::unique_ptr<Tessarin::Timer> s_timer;
Tessarin::Timer* GetTestTimer()
{
    return s_timer.get();
}

bool RegisterOwnershipTestBindings()
{
    luabind::module(ScriptHost::GetInstance()->GetState())[
        luabind::class_<ScriptMadeEntity, CEntity, Tessarin::ScriptRef<ScriptMadeEntity>>("ScriptMadeEntity")
            .def(luabind::constructor<>()),
        luabind::def("HandOver", &HandOver),
        luabind::def("StepEntities", &StepEntities),
        luabind::def("AdmittedEntities", &AdmittedEntities),
        luabind::def("GetTestTimer", &GetTestTimer)
    ];
    return true;
}

const bool s_registered = RegisterBinding(BindingOrder::Unordered, &RegisterOwnershipTestBindings);

class ScriptTrackedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptMadeEntity::s_made = 0;
        ScriptMadeEntity::s_deleted = 0;
        liveBefore = EbrelFramework::CCountBase::GetLiveCount();
    }
    void Run(const std::string& code)
    {
        ScriptHost::GetInstance()->RunString(code);
    }
    template <class T>
    T Global(const char* name)
    {
        return luabind::object_cast<T>(luabind::globals(ScriptHost::GetInstance()->GetState())[name]);
    }
    void Collect()
    {
        lua_gc(ScriptHost::GetInstance()->GetState(), LUA_GCCOLLECT, 0);
    }

    EntityEngine engine;
    int32_t liveBefore = 0;
};

const char* const kDeleted = "attempt to use a deleted entity";

}  // namespace

// Create, hand over, drop and collect in a loop: every entity is deleted
// exactly once, by its one owner, and none is reached after that.
TEST_F(ScriptTrackedTest, CreateHandOverDropAndCollectInALoop)
{
    Run(R"(
        stale = {}
        for i = 1, 300 do
            local managed = CreateAutoRegisterEntity()   -- the manager's
            local own = ScriptMadeEntity()               -- the script's
            local given = ScriptMadeEntity()
            assert(HandOver(given))                      -- now the manager's
            if i == 1 then assert(not HandOver(given)) end  -- once only
            own:AttachTo(managed)                        -- drawn with its parent
            given:AttachTo(own)
            if i % 3 == 0 then managed:Destroy() end
            if i % 4 == 0 then given:Destroy() end
            if i % 5 == 0 then stale[#stale + 1] = managed end
            if i % 6 == 0 then stale[#stale + 1] = given end
            if i % 7 == 0 then collectgarbage("collect") end
            StepEntities()
        end
        own, given, managed = nil, nil, nil
        collectgarbage("collect")
        StepEntities()
        collectgarbage("collect")

        -- Stale values: working while their entity lives, a script error after.
        stale_errors, stale_alive, stale_text = 0, 0, ""
        for _, e in ipairs(stale) do
            local ok, message = pcall(function() return e:GetX() end)
            if ok then
                stale_alive = stale_alive + 1
            else
                stale_errors = stale_errors + 1
                stale_text = message
            end
        end
    )");
    // Destroying managed destroys its subtree: own (still the script's) and
    // given. Every script-made entity not handed over was collected and
    // deleted; the handed-over ones live until the manager deletes them.
    const int givenDestroyed = 300 / 3 + 300 / 4 - 300 / 12;
    EXPECT_EQ(600, ScriptMadeEntity::s_made);
    EXPECT_EQ(300 + givenDestroyed, ScriptMadeEntity::s_deleted);
    EXPECT_EQ((300 - 300 / 3) + (300 - givenDestroyed), AdmittedEntities());
    EXPECT_EQ(liveBefore + AdmittedEntities(), EbrelFramework::CCountBase::GetLiveCount());

    // Stale values: managed ones for i % 5 (gone when also i % 3), given ones
    // for i % 6 (all gone: i % 3 as well).
    const int staleDead = 300 / 15 + 300 / 6;
    EXPECT_EQ(staleDead, Global<int>("stale_errors"));
    EXPECT_EQ(300 / 5 + 300 / 6 - staleDead, Global<int>("stale_alive"));
    EXPECT_NE(std::string::npos, Global<std::string>("stale_text").find(kDeleted))
        << Global<std::string>("stale_text");
    Run("stale = nil");
    Collect();
}

// A value of a deleted entity: every method is a script error naming the
// cause; comparing and printing it are not errors.
TEST_F(ScriptTrackedTest, AValueOfADeletedEntity)
{
    Run(R"(
        e = CreateAutoRegisterEntity()
        e:SetName("doomed")
        other = CreateAutoRegisterEntity()
    )");
    StepEntities();
    Run(R"(
        alive_text = tostring(e)
        e:Destroy()
    )");
    StepEntities();
    Run(R"(
        local ok
        ok, set_error = pcall(function() e:SetX(1) end)
        ok, get_error = pcall(function() return e:GetName() end)
        ok, attach_error = pcall(function() other:AttachTo(e) end)
        dead_text = tostring(e)
        dead_equal_self = (e == e)
        dead_equal_other = (e == other)
        other_equal_dead = (other == e)
    )");
    EXPECT_NE(std::string::npos, Global<std::string>("set_error").find(kDeleted));
    EXPECT_NE(std::string::npos, Global<std::string>("get_error").find(kDeleted));
    EXPECT_NE(std::string::npos, Global<std::string>("attach_error").find(kDeleted));
    EXPECT_EQ(0u, Global<std::string>("alive_text").find("CAutoRegisterEntity object: 0x"));
    EXPECT_EQ("CAutoRegisterEntity object: deleted", Global<std::string>("dead_text"));
    EXPECT_TRUE(Global<bool>("dead_equal_self"));
    EXPECT_FALSE(Global<bool>("dead_equal_other"));
    EXPECT_FALSE(Global<bool>("other_equal_dead"));
    Run("e, other = nil, nil");
}

// Two values of one entity compare equal; a handed-over entity made by a
// script survives the collection of its value.
TEST_F(ScriptTrackedTest, ValuesCompareByEntityAndOwnershipMovesOnHandOver)
{
    Run(R"(
        parent = CreateAutoRegisterEntity()
        child = ScriptMadeEntity()
        child:AttachTo(parent)
        parent_again = child:GetParent()
        same_parent = (parent_again == parent)
        different = (parent == child)
        root_parent = parent:GetParent()
        HandOver(child)
        child = nil
        collectgarbage("collect")
    )");
    EXPECT_TRUE(Global<bool>("same_parent"));
    EXPECT_FALSE(Global<bool>("different"));
    EXPECT_TRUE(luabind::type(luabind::globals(ScriptHost::GetInstance()->GetState())["root_parent"]) ==
                LUA_TNIL);
    EXPECT_EQ(0, ScriptMadeEntity::s_deleted);
    StepEntities();
    ASSERT_EQ(1u, Manager()->GetEntities().size() - 1);
    Run("parent:DestroyChildren()");
    StepEntities();
    EXPECT_EQ(1, ScriptMadeEntity::s_deleted);
    Run("parent, parent_again = nil, nil");
    Collect();
}

// A script's entity lives while any of its script values does, not only the
// one its constructor made.
TEST_F(ScriptTrackedTest, AScriptEntityLivesUntilItsLastValueIsCollected)
{
    Run(R"(
        own = ScriptMadeEntity()
        kid = CreateAutoRegisterEntity()
        kid:AttachTo(own)
        again = kid:GetParent()
        own = nil
        collectgarbage("collect")
        again:SetX(2)
    )");
    EXPECT_EQ(0, ScriptMadeEntity::s_deleted);
    Run(R"(
        again = nil
        collectgarbage("collect")
        orphaned = kid:GetParent() == nil
        kid = nil
    )");
    EXPECT_EQ(1, ScriptMadeEntity::s_deleted);
    EXPECT_TRUE(Global<bool>("orphaned"));
}

// The manager's teardown deletes its entities: values the script still holds
// report it; the script's own entities stay the script's.
TEST_F(ScriptTrackedTest, ValuesOutliveTheManager)
{
    {
        EntityEngine inner;
        Run(R"(
            held = CreateAutoRegisterEntity()
            own = ScriptMadeEntity()
            own:AttachTo(held)
            own:SetVisible(true)
        )");
        inner.GetEntityManager()->Update(0.1f);
    }
    Run(R"(
        local ok
        ok, held_error = pcall(function() held:GetX() end)
        own_parent = own:GetParent()
        own:SetX(3)
        own_x = own:GetX()
    )");
    EXPECT_NE(std::string::npos, Global<std::string>("held_error").find(kDeleted));
    EXPECT_EQ(3.0f, Global<float>("own_x"));
    Run("held, own, own_parent = nil, nil, nil");
    Collect();
    EXPECT_EQ(1, ScriptMadeEntity::s_deleted);
}

// Objects living inside others, like a screen's timer, are borrowed too.
TEST_F(ScriptTrackedTest, ATimerValueAfterItsOwnerWentAway)
{
    s_timer = std::make_unique<Tessarin::Timer>();
    int calls = 0;
    s_timer->Add([&calls] { ++calls; }, 0.0f, "label", false, 0.0f, -1.0f, false);
    Run("t = GetTestTimer() t:Clear()");
    EXPECT_EQ(0u, s_timer->GetActionCount());
    s_timer.reset();
    Run(R"(
        local ok
        ok, timer_error = pcall(function() t:Clear() end)
        t = nil
    )");
    EXPECT_NE(std::string::npos, Global<std::string>("timer_error").find("attempt to use a deleted timer"));
    Collect();
}

// An entity that program code gives to a script as a global is borrowed
// like any other: used after its deletion, it raises a script error.
TEST_F(ScriptTrackedTest, AGlobalSetByTheProgramSeesTheEntitysDeletion)
{
    Tessarin::CAutoRegisterEntity* given = new Tessarin::CAutoRegisterEntity;
    ScriptHost::GetInstance()->SetGlobal("given", given);
    StepEntities();
    given->Destroy();
    StepEntities();
    Run("ok, message = pcall(function() return given:GetName() end)");
    EXPECT_FALSE(Global<bool>("ok"));
    EXPECT_NE(std::string::npos, Global<std::string>("message").find(kDeleted));
}
