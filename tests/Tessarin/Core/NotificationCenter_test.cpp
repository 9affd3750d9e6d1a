/*
 * Exercises how CNotificationCenterImpl routes posted notifications to observer callbacks. An
 * observer can filter on a name, where empty means any, and on an object, where null means any.
 * Calls go out in registration order. A delivery sees observers added while it runs, skips
 * observers removed while it runs, and holds removed handlers until it ends. Nested posts run
 * inside the outer walk. The script tests go through the singleton center bound into Lua and check
 * that script code cannot use a notification once its delivery is over.
 */
#include "Tessarin/Core/NotificationCenter.h"

#include "Tessarin/Entities/Entity.h"
#include "Tessarin/Script/ScriptHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using Tessarin::CNotification;
using Tessarin::CNotificationCallback;
using Tessarin::CNotificationCenterImpl;
using Tessarin::CPointer;
using Tessarin::CRefCounter;

namespace {

// A bare counted object to post notifications about.
struct Field : CRefCounter {};

// A callback acting on an observer; it reports each call and its own death.
class Callback : public CNotificationCallback {
public:
    // The dead flag is optional; when given, it is set by the destructor so a test can see when
    // the center lets go of the callback.
    Callback(void* target, std::function<void(CNotification*)> onCall, bool* dead = nullptr)
        : m_target(target), m_onCall(onCall), m_dead(dead)
    {
    }
    ~Callback() override
    {
        if (m_dead)
            *m_dead = true;
    }
    // RemoveObserver matches on this target, so each observer in the fixture gets its own address.
    void* GetTarget() override { return m_target; }
    void Invoke(CNotification* notification) override { m_onCall(notification); }

private:
    void* m_target;
    std::function<void(CNotification*)> m_onCall;
    bool* m_dead;
};

// Observers identified by a number; each call appends "number:name".
class NotificationCenterTest : public ::testing::Test {
protected:
    // Observer id picks its own slot in targets as its identity. The extra action runs after the
    // call is recorded, which lets a test change the center in the middle of a delivery.
    Callback* Recorder(int id, std::function<void()> extra = nullptr)
    {
        return new Callback(&targets[id], [this, id, extra](CNotification* n) {
            calls.push_back(std::to_string(id) + ":" + n->GetName());
            if (extra)
                extra();
        });
    }

    CNotificationCenterImpl center;
    // Slots for observer ids 0 to 7; the tests use 0 to 5.
    int targets[8] = {};
    std::vector<std::string> calls;
};

TEST_F(NotificationCenterTest, FiltersOnNameAndObjectInRegistrationOrder)
{
    CPointer<Field> a(new Field), b(new Field);
    center.AddObserver(Recorder(0), "", nullptr);                // everything
    center.AddObserver(Recorder(1), "TextChanged", a.Get());     // A's changes
    center.AddObserver(Recorder(2), "TextChanged", nullptr);     // every change
    center.AddObserver(Recorder(3), "textchanged", nullptr);     // names are exact
    center.AddObserver(Recorder(4), "", b.Get());                // anything about B
    center.AddObserver(nullptr, "", nullptr);                    // adds nothing
    // The null callback was not counted, so five handlers remain.
    EXPECT_EQ(5u, center.GetHandlerCount());

    // For "TextChanged" about a: 0 takes anything, 1 matches both name and object, 2 matches the
    // name. 3 fails because case counts, and 4 waits for b.
    const struct {
        const char* name;
        CRefCounter* object;
        std::vector<std::string> expected;
    } cases[] = {
        {"TextChanged", a.Get(), {"0:TextChanged", "1:TextChanged", "2:TextChanged"}},
        {"TextChanged", b.Get(), {"0:TextChanged", "2:TextChanged", "4:TextChanged"}},
        {"TextChanged", nullptr, {"0:TextChanged", "2:TextChanged"}},
        {"Clicked", b.Get(), {"0:Clicked", "4:Clicked"}},
        {"", a.Get(), {}},  // a nameless notification reaches nobody
    };
    for (const auto& c : cases) {
        // Cleared per case so each expectation sees only that post's calls.
        calls.clear();
        center.PostNotification(c.name, c.object);
        EXPECT_EQ(c.expected, calls) << c.name;
    }
    // A null name must be accepted without disturbing the counts checked next.
    center.PostNotification(nullptr);
    // The notification held its object counted and gave it back.
    EXPECT_EQ(1, a->GetRefCount());
}

// Trace: 0 runs and registers 5, and 5 is called at the end of this same walk. 1 removes itself
// but outlives its own call. 2 removes 3 before 3's turn, and 4 runs. That leaves 0, 2, 4 and 5.
TEST_F(NotificationCenterTest, ChangesDuringADelivery)
{
    // 0 adds 5 (reached by this delivery), 1 removes itself, 2 removes 3.
    bool firstDead = false;
    // The added observer filters on "Go", so every "Go" post through 0 would add another; only one
    // is posted here.
    center.AddObserver(Recorder(0, [this] { center.AddObserver(Recorder(5), "Go", nullptr); }), "Go", nullptr);
    center.AddObserver(new Callback(&targets[1],
                                    [this, &firstDead](CNotification* n) {
                                        center.RemoveObserver(&targets[1]);
                                        // Still alive while its call runs.
                                        EXPECT_FALSE(firstDead);
                                        calls.push_back("1:" + n->GetName());
                                    },
                                    &firstDead),
                       "", nullptr);
    center.AddObserver(Recorder(2, [this] { center.RemoveObserver(&targets[3]); }), "", nullptr);
    center.AddObserver(Recorder(3), "", nullptr);
    center.AddObserver(Recorder(4), "", nullptr);

    center.PostNotification("Go", nullptr);
    EXPECT_EQ((std::vector<std::string>{"0:Go", "1:Go", "2:Go", "4:Go", "5:Go"}), calls);
    EXPECT_TRUE(firstDead) << "a removed handler is released once the delivery is over";
    EXPECT_EQ(4u, center.GetHandlerCount());

    calls.clear();
    // A null target removes nothing. "Other" then reaches only 2 and 4, because 0 and 5 filter on
    // "Go".
    center.RemoveObserver(nullptr);
    center.PostNotification("Other", nullptr);
    EXPECT_EQ((std::vector<std::string>{"2:Other", "4:Other"}), calls);
}

// The stack object starts and must end at count 0. If the notification's release dropped it to
// zero and deleted it, a stack object would be freed.
TEST_F(NotificationCenterTest, PostingLeavesTheObjectsOwnershipAlone)
{
    // Nobody counts the field (its owner holds it as the entity manager holds
    // a control): the notification's reference must not be the last one.
    Field field;
    center.AddObserver(Recorder(0), "", nullptr);
    center.PostNotification("Ping", &field);
    EXPECT_EQ(0, field.GetRefCount());
    EXPECT_EQ(std::vector<std::string>{"0:Ping"}, calls);
}

// 0 is never called for "Inner" because it filters on "Outer". 2 is removed by 1 before its turn
// in the inner walk, so the outer walk skips it too. That leaves three handlers.
TEST_F(NotificationCenterTest, NestedPostsRunInsideTheOuterDelivery)
{
    // 0 posts "Inner" from inside "Outer" and, inside that, 1 removes 2: the
    // outer walk must not call 2 afterwards either.
    center.AddObserver(Recorder(0, [this] { center.PostNotification("Inner", nullptr); }), "Outer", nullptr);
    center.AddObserver(Recorder(1, [this] { center.RemoveObserver(&targets[2]); }), "Inner", nullptr);
    center.AddObserver(Recorder(2), "", nullptr);
    center.AddObserver(Recorder(3), "", nullptr);

    center.PostNotification("Outer", nullptr);
    EXPECT_EQ((std::vector<std::string>{"0:Outer", "1:Inner", "3:Inner", "3:Outer"}), calls);
    EXPECT_EQ(3u, center.GetHandlerCount());
}

TEST(NotificationScriptTest, ScriptObserversGetTheNotificationAndItsObject)
{
    // Binds the center into the script state as the NotificationCenter global; the same instance
    // is returned on every call.
    ASSERT_TRUE(Tessarin::RegisterNotificationBindings());
    ScriptHost* host = ScriptHost::GetInstance();
    Tessarin::CNotificationCenter* center = Tessarin::CNotificationCenter::GetInstance();
    EXPECT_EQ(center, Tessarin::CNotificationCenter::GetInstance());
    // A notification serves here as the object another notification carries, showing that
    // GetObject is non-nil in script.
    CPointer<CNotification> carried(CNotification::Create("Inner", nullptr));
    host->RunString(
        "seen = {}\n"
        "function OnNote(n) seen[#seen + 1] = n:GetName() .. ':' .. tostring(n:GetObject() ~= nil) end\n"
        "NotificationCenter:AddObserver('OnNote', 'Ping', nil)\n"
        "NotificationCenter:RemoveObserver(nil)\n");
    // Reaches 'OnNote' with an object ("Ping:true"). The following "Pong" post fails its name
    // filter, and RemoveObserver(nil) removed nothing.
    center->PostNotification("Ping", carried.Get());
    center->PostNotification("Pong", nullptr);
    // A post made from script reaches the script observer too, with a nil object, giving
    // "Ping:false".
    host->RunString("NotificationCenter:PostNotification('Ping', nil) result = table.concat(seen, ',')");
    lua_State* L = host->GetState();
    lua_getglobal(L, "result");
    EXPECT_STREQ("Ping:true,Ping:false", lua_tostring(L, -1));
    lua_pop(L, 1);
}

namespace {

// Both an entity, so Lua can bind it, and counted, so it can be posted as a notification's object.
struct CountedEntity : EbrelFramework::CEntity, CRefCounter {};

// Gives the bound class a method to call; calling it succeeds only while script can still reach
// the entity.
bool EntityAlive(EbrelFramework::CEntity&)
{
    return true;
}

// The test's entity class in the state open now (an earlier test may have
// closed the one the program's bindings went into).
void BindCountedEntity(lua_State* L)
{
    // Binds only when the global is missing, so a state that already has the class is left alone.
    if (luabind::type(luabind::globals(L)["CountedEntity"]) == LUA_TNIL)
        luabind::module(L)[luabind::class_<CountedEntity>("CountedEntity").def("Alive", &EntityAlive)];
}

// A nil or missing global reads as false. Popping keeps the Lua stack balanced.
bool ScriptFlag(lua_State* L, const char* name)
{
    lua_getglobal(L, name);
    const bool value = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return value;
}

}  // namespace

// KeepNote saves the notification and its object in script globals. After delivery, every use of
// the kept notification must raise an error. The object stays usable until the entity is deleted,
// and then calling it fails as well.
TEST(NotificationScriptTest, KeptNotificationsAndObjectsAreScriptErrorsOnceGone)
{
    ASSERT_TRUE(Tessarin::RegisterNotificationBindings());
    ScriptHost* host = ScriptHost::GetInstance();
    host->RunString("function KeepNote(n) kept = n kept_object = n:GetObject() end\n"
                    "NotificationCenter:AddObserver('KeepNote', 'Keep', nil)");
    lua_State* L = host->GetState();
    BindCountedEntity(L);
    // Held by no CPointer and deleted by hand below, so its life is separate from the
    // notification's.
    CountedEntity* entity = new CountedEntity;
    Tessarin::CNotificationCenter::GetInstance()->PostNotification("Keep", entity);
    host->RunString("note_usable = pcall(function() return kept:GetName() end)\n"
                    "note_passable = pcall(function() return NotificationCenter:PostNotification(kept:GetName(), nil) end)\n"
                    "object_usable, why = pcall(function() return kept_object:Alive() end)\n"
                    "why = tostring(why)");
    lua_getglobal(L, "why");
    // lua_tostring gives null for a nil global, hence the guard.
    const std::string why = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    EXPECT_FALSE(ScriptFlag(L, "note_usable"));
    EXPECT_FALSE(ScriptFlag(L, "note_passable"));
    EXPECT_TRUE(ScriptFlag(L, "object_usable")) << "the entity still exists: " << why;
    delete entity;
    host->RunString("object_usable = pcall(function() return kept_object:Alive() end)");
    EXPECT_FALSE(ScriptFlag(L, "object_usable"));
    // Drops the script's references so later tests start without them.
    host->RunString("kept = nil kept_object = nil");
}

}  // namespace
