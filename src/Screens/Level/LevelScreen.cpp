/*
 * Sets up one hidden-object level and binds it to scripts. The constructor builds the play field,
 * inventory and panel, runs the level script and makes its script object. Tasks are kept in
 * m_tasks, with m_taskByObject mapping each object name to its task. When an object is found,
 * OnObjectFound animates it to its task caption on the panel and schedules two timer actions on
 * this screen. The arrival action ends in OnObjectReachPanel, or in OnFlightLost when the object
 * is gone. Both end the flight in m_inFlight, and the last one tells the level script that all
 * items are found.
 */
#include "src/Screens/Level/LevelScreen.h"

#include "Tessarin/Core/Engine.h"
#include "Tessarin/Resources/ResourcePreloadManager.h"
#include "Tessarin/Scene/AnimationEffector.h"
#include "Tessarin/Scene/EntityHandOver.h"
#include "Tessarin/Script/BindingRegistry.h"
#include "Tessarin/System/GameLog.h"
#include "engine2d/TARN_Impl.h"
#include "src/Base/GameManager/GameManager.h"
#include "src/Screens/Level/PlayField/GameObject.h"
#include "src/Screens/Level/PlayField/PlayField.h"
#include "src/Screens/ScriptedGameScreen.h"

#include <algorithm>

namespace {

// The timings work together: the trail starts at 1.1 s, when the flight starts (kFlightStart). The
// arrival at 1.85 s equals 1.1 + 0.75, the flight's start plus its duration, and is also the last
// scale key's time.
const char* const kPanelObject = "panel_bottom";
const float kFlightZ = 215.0f;
const float kTrailDelay = 1.1f;
const float kArrivalDelay = 1.85f;
const float kFlightStart = 1.1f;
const float kFlightDuration = 0.75f;
const unsigned kCurveSegments = 20;
const float kControlRange = 256.0f;
const float kControlHeight = 200.0f;
const float kFadeOut = 0.3f;

// Names of the flight's timer actions: where they are scheduled and by what.
const char* const kTrailAction =
    ".\\src\\Screens\\Level\\LevelScreen(249) void CLevelScreen::OnObjectFound(CGameObject*): ";
const char* const kArrivalAction =
    ".\\src\\Screens\\Level\\LevelScreen(251) void CLevelScreen::OnObjectFound(CGameObject*): ";

// The fade-out at the panel: an effector that destroys itself at its end.
class FadeOutEffector : public EbrelFramework::CAnimationEffector {
public:
    // With m_destroyOnEnd set, the effector removes itself once its keys have played, so nobody
    // has to keep it to delete it.
    FadeOutEffector() { m_destroyOnEnd = true; }
};

// The lifeline is tested before entity->IsDestroyed is called, so a pointer whose entity has
// already died is never dereferenced.
bool IsGone(const EbrelFramework::CEntity* entity, const std::shared_ptr<Tessarin::ScriptLifeline>& life)
{
    return !entity || !life || !life->alive || entity->IsDestroyed();
}

}  // namespace

// Keeps the entity's lifeline next to the pointer; a null entity clears both.
template <class T>
void CLevelScreen::Held<T>::Set(T* e)
{
    entity = e;
    life = e ? e->GetScriptLifeline() : nullptr;
}

CLevelScreen::CLevelScreen(const std::string& className, const std::string& scriptFile)
    : Tessarin::CGameScreen(className)
{
    // The children are made and attached before the level script runs, so that script can already
    // reach the play field, inventory and panel.
    CPlayField* field = new CPlayField(this);
    m_playField.Set(field);
    field->SetName(scriptFile);
    field->AttachTo(this);

    CScriptedGameScreen* inventory = new CScriptedGameScreen("data/Scripts/Screens/Inventory.lua", "CInventory");
    m_inventory.Set(inventory);
    inventory->AttachTo(this);

    CScriptedGameScreen* panel = new CScriptedGameScreen("data/Scripts/Screens/Panel.lua", "CPanel");
    m_panel.Set(panel);
    panel->AttachTo(this);

    ScriptHost* host = ScriptHost::GetInstance();
    host->RunFile(scriptFile);
    lua_State* L = host->GetState();
    m_scriptObject.Set(luabind::object());
    // The stack top is recorded so that lua_settop below drops whatever the lookup or call left on
    // the stack, also when it raised.
    const int top = lua_gettop(L);
    // A class that is not defined, or whose construction raises, leaves the
    // level without a script object (the host reports a raised error).
    try {
        // The level class is looked up as a global and called with className as its one argument;
        // a global that is not a function leaves the script object empty.
        luabind::object constructor = luabind::globals(L)[className];
        if (luabind::type(constructor) == LUA_TFUNCTION)
            m_scriptObject.Set(luabind::call_function<luabind::object>(constructor, className));
    } catch (const luabind::error&) {
    } catch (const luabind::cast_failed&) {
    }
    lua_settop(L, top);

    if (CScriptedGameScreen* p = GetPanel())
        CallScriptFunction(p->GetAssociatedLuaObject(), "FillTaskList");

    // The result is not checked here; SavePlayers keeps it for LastSaveSucceeded.
    CGameManager::GetInstance()->SavePlayers();
    // Purge comes before Start, so a previous level's preload list is dropped before this one
    // begins.
    Tessarin::CResourcePreloadManager::GetInstance()->Purge();
    Tessarin::CResourcePreloadManager::GetInstance()->Start();
}

// The script object is reset before the containers are cleared, so OnDestroy still sees the
// level's tasks.
CLevelScreen::~CLevelScreen()
{
    // Not once the script state is closed (the end of the program): there is
    // nobody left to tell.
    if (m_scriptObject.IsCurrent())
        Game::CallLevelMethod(m_scriptObject.Get(), "OnDestroy");
    m_scriptObject.Reset();
    m_inFlight.clear();
    m_taskByObject.clear();
    m_tasks.clear();
}

// Each of the task's object names is mapped to the stored copy; a name that an earlier task
// already had now leads to this task.
void CLevelScreen::AddTask(const CTask& task)
{
    m_tasks.push_back(task);
    CTask* added = &m_tasks.back();
    for (const std::string& name : added->GetObjects())
        m_taskByObject[name] = added;
}

bool CLevelScreen::IsTaskObject(const std::string& name) const
{
    return m_taskByObject.count(name) != 0;
}

// With no tasks at all the result is false, the same as when every task is finished.
bool CLevelScreen::HasTaskObjects() const
{
    for (const CTask& task : m_tasks)
        if (task.GetNumberOfObjects() != 0)
            return true;
    return false;
}

CTask* CLevelScreen::FindTask(const std::string& objectName)
{
    auto found = m_taskByObject.find(objectName);
    return found == m_taskByObject.end() ? nullptr : found->second;
}

// An unknown name gets a Warning and m_noTask, made empty again on each such call, so nothing a
// caller did to it last time carries over.
CTask& CLevelScreen::GetTask(const std::string& objectName)
{
    if (CTask* task = FindTask(objectName))
        return *task;
    GameLog::GetInstance()->Warning("CLevelScreen::GetTask: \"" + objectName + "\" belongs to no task.");
    // A task with no keys and no objects; whatever a caller does to it stays
    // out of the level's tasks.
    m_noTask = CTask(std::string());
    return m_noTask;
}

// The key is compared with each task's singular text, in the order the tasks were added.
bool CLevelScreen::HasTask(const std::string& key) const
{
    for (const CTask& task : m_tasks)
        if (task.GetTextSingular() == key)
            return true;
    return false;
}

CScriptedGameScreen* CLevelScreen::GetPanel() const
{
    return m_panel.Get();
}

CScriptedGameScreen* CLevelScreen::GetInventory() const
{
    return m_inventory.Get();
}

CPlayField* CLevelScreen::GetPlayField() const
{
    return m_playField.Get();
}

// The object must match by address and still be alive, so a new object at a freed address does not
// count as in flight.
bool CLevelScreen::IsInFlight(const CGameObject* object) const
{
    for (const Flight& flight : m_inFlight)
        if (flight.object == object && !IsGone(flight.object, flight.life))
            return true;
    return false;
}

// Only the lifeline is tested here, not IsDestroyed, so a destroyed object whose lifeline still
// lives is still returned.
std::vector<CGameObject*> CLevelScreen::GetObjectsInFlight() const
{
    std::vector<CGameObject*> objects;
    for (const Flight& flight : m_inFlight)
        if (flight.life && flight.life->alive)
            objects.push_back(flight.object);
    return objects;
}

void CLevelScreen::OnObjectFound(CGameObject* object)
{
    // A destroyed or null object starts no flight and changes no task.
    if (!object || object->IsDestroyed())
        return;
    const std::shared_ptr<Tessarin::ScriptLifeline> self = GetScriptLifeline();
    const std::shared_ptr<Tessarin::ScriptLifeline> life = object->GetScriptLifeline();
    const std::string name = object->GetName();
    // A found object without a task still flies, to (0, 0), and no task is told.
    CTask* task = FindTask(name);
    if (task)
        task->OnObjectFound(name);
    else
        GameLog::GetInstance()->Warning("CLevelScreen::OnObjectFound: \"" + name +
                                        "\" belongs to no task; it flies to (0, 0).");

    CScriptedGameScreen* panel = GetPanel();
    Tessarin::CGameObjectBase* bottom = panel ? panel->GetObject(kPanelObject) : nullptr;
    // Taking the panel bottom's layer draws the flying object on the panel's layer; z is then set
    // to kFlightZ either way.
    if (bottom)
        object->SetLayer(bottom->GetLayer());
    else
        GameLog::GetInstance()->Warning("CLevelScreen::OnObjectFound: the panel has no \"" +
                                        std::string(kPanelObject) + "\"; \"" + name + "\" keeps its layer.");
    object->SetZ(kFlightZ);

    // The entity manager owns the effector from the start: the panel's
    // script, called below, may destroy it (with the object, or with the
    // whole level), and the manager then deletes it like any other.
    EbrelFramework::CAnimationEffector* effector =
        Tessarin::HandToEntityManager(new EbrelFramework::CAnimationEffector());
    const std::shared_ptr<Tessarin::ScriptLifeline> effectorLife = effector->GetScriptLifeline();
    effector->AttachTo(object);
    const float s = object->GetScale();
    const double sd = s;
    // Channel 5 is keyed from the object's current value s. With s = 2 the keys are 2, 3, 2, 3, 2
    // at 0, 0.3, 0.6, 0.9 and 1.1 s, then 0.6 at 1.85 s: two pulses, then a shrink during the
    // flight.
    effector->SetKey(5, 0.0f, s);
    effector->SetKey(5, 0.3f, float(1.5 * sd));
    effector->SetKey(5, 0.6f, s);
    effector->SetKey(5, 0.9f, float(1.5 * sd));
    effector->SetKey(5, 1.1f, s);
    effector->SetKey(5, 1.85f, float(0.3 * sd));

    const tarnVector start(object->GetScrX(), object->GetScrY());
    tarnVector target(0.0f, 0.0f);
    bool placed = false;
    // The panel script's GetTaskTextPos, given the task's singular text, fills target; when it
    // fails or there is no task or panel, the target is (0, 0).
    if (task && panel)
        placed = Game::CallMethodFor(target, panel->GetAssociatedLuaObject(), "GetTaskTextPos",
                                     task->GetTextSingular());
    if (!placed) {
        target = tarnVector(0.0f, 0.0f);
        if (task)
            GameLog::GetInstance()->Warning("CLevelScreen::OnObjectFound: no caption position for \"" +
                                            task->GetTextSingular() + "\"; \"" + name + "\" flies to (0, 0).");
    }
    // The panel's script may have taken the level down: the flight goes
    // with it.
    if (!self->alive || IsDestroyed())
        return;

    // Without an engine or its random source, all three offsets are 0 and the curve's control
    // points sit on fixed offsets.
    TARN_Impl* tarn = EbrelFramework::CEngine::GetInstance() ? EbrelFramework::CEngine::GetInstance()->GetTarn()
                                                              : nullptr;
    const float r1 = tarn ? tarn->Random_Float(-kControlRange, kControlRange) : 0.0f;
    const float r2 = tarn ? tarn->Random_Float(-kControlRange, kControlRange) : 0.0f;
    const float r3 = tarn ? tarn->Random_Float(-kControlRange, kControlRange) : 0.0f;
    // Each offset is drawn from [-256, 256]. Example: target (500, 700) and r1 = -40 give control2
    // (460, 500), 200 above the target. control1 is the start moved by r3 and r2.
    const tarnVector control2(target.x + r1, target.y - kControlHeight);
    const tarnVector control1(start.x + r3, start.y + r2);
    // Without its effector (destroyed by the script, alone or with the
    // object) the object stays where it is; its flight still arrives.
    if (!IsGone(effector, effectorLife)) {
        // The arguments pass the start, control1, the target, control2, kCurveSegments,
        // kFlightDuration and kFlightStart, in that order.
        MakePositionKeysBySpline(effector, start, control1, target, control2, kCurveSegments, kFlightDuration,
                                 kFlightStart);
        effector->Play();
    }

    // The timer goes with this screen; the object may go on its own, so
    // each action first checks that it still lives. One that went arrives
    // all the same for its task.
    GetTimer().Add(
        [object, life] {
            // The trail is only added if the object still lives when the action runs, 1.1 s later.
            if (!IsGone(object, life))
                object->AddParticleSystem("data/ParticleSystem/ObjectMoveTail.psi", "ZoneHighlightParticle", true);
        },
        kTrailDelay, kTrailAction, false, 0.0f, -1.0f, false);
    GetTimer().Add(
        [this, object, life, name] {
            if (!IsGone(object, life))
                OnObjectReachPanel(object);
            else
                OnFlightLost(life, name);
        },
        kArrivalDelay, kArrivalAction, false, 0.0f, -1.0f, false);

    // An object found again while already flying is listed once, so one EndFlight removes it.
    if (!IsInFlight(object))
        m_inFlight.push_back({object, life});

    // OnLastItemFound fires as soon as no task has objects left, before the flight lands.
    // OnAllItemsFound waits for m_inFlight to empty as well.
    if (!HasTaskObjects())
        Game::CallLevelMethod(GetScriptObject(), "OnLastItemFound", name);
}

void CLevelScreen::OnObjectReachPanel(CGameObject* object)
{
    if (!object)
        return;
    const std::shared_ptr<Tessarin::ScriptLifeline> life = object->GetScriptLifeline();
    const std::shared_ptr<Tessarin::ScriptLifeline> self = GetScriptLifeline();
    const std::string name = object->GetName();
    // The panel receives a copy of the task, so the caption script cannot change the level's own
    // task.
    if (CTask* task = FindTask(name)) {
        task->OnFindAnimationEnded(name);
        if (CScriptedGameScreen* panel = GetPanel())
            Game::CallMethod(panel->GetAssociatedLuaObject(), "UpdateTaskCaption", CTask(*task));
    }
    // The caption's script may have taken this screen away, or the object:
    // that one has arrived all the same.
    if (!self->alive)
        return;
    // An object gone during the caption call still counts as arrived: its flight ends and
    // completion is checked without a fade.
    if (IsGone(object, life)) {
        EndFlight(life);
        if (!HasTaskObjects())
            CheckAllItemsFound();
        return;
    }

    // Channel 4 is keyed from the object's current opacity down to 0 over kFadeOut, that is 0.3 s.
    // The effector is handed to the entity manager once its keys are set.
    FadeOutEffector* fade = new FadeOutEffector();
    fade->AttachTo(object);
    fade->SetKey(4, 0.0f, object->GetOpacity());
    fade->SetKey(4, kFadeOut, 0.0f);
    Tessarin::HandToEntityManager(fade);
    fade->Play();

    EndFlight(life);
    // Reattaching to the play field happens after EndFlight, so from here on the object is counted
    // as a field object.
    if (CPlayField* field = GetPlayField())
        object->AttachTo(field);

    Game::CallLevelMethod(GetScriptObject(), "OnObjectReachPanel", object);
    if (!self->alive)
        return;
    if (!HasTaskObjects())
        CheckAllItemsFound();
}

// This handles an object that vanished before its arrival action. It does the same task
// bookkeeping as an arrival, but makes no fade and no OnObjectReachPanel call.
void CLevelScreen::OnFlightLost(const std::shared_ptr<Tessarin::ScriptLifeline>& life, const std::string& name)
{
    if (IsDestroyed())
        return;
    const std::shared_ptr<Tessarin::ScriptLifeline> self = GetScriptLifeline();
    EndFlight(life);
    if (CTask* task = FindTask(name)) {
        task->OnFindAnimationEnded(name);
        if (CScriptedGameScreen* panel = GetPanel())
            Game::CallMethod(panel->GetAssociatedLuaObject(), "UpdateTaskCaption", CTask(*task));
    }
    if (self->alive && !HasTaskObjects())
        CheckAllItemsFound();
}

void CLevelScreen::EndFlight(const std::shared_ptr<Tessarin::ScriptLifeline>& life)
{
    // By the lifeline: the object may be gone, and a new one may live at
    // its address.
    m_inFlight.erase(std::remove_if(m_inFlight.begin(), m_inFlight.end(),
                                    [&life](const Flight& f) { return f.life == life; }),
                     m_inFlight.end());
}

// This fires only when no flight is pending and no task has objects, so an earlier landing while
// another flight is still on does not fire it.
void CLevelScreen::CheckAllItemsFound()
{
    if (m_inFlight.empty() && !HasTaskObjects())
        Game::CallLevelMethod(GetScriptObject(), "OnAllItemsFound");
}

void CLevelScreen::Update(float dt)
{
    // The lifeline is taken before the base Update because scripts run there may destroy the
    // screen; the preload manager only advances if it survived.
    const std::shared_ptr<Tessarin::ScriptLifeline> self = GetScriptLifeline();
    Tessarin::CScreenEx::Update(dt);
    if (self->alive)
        Tessarin::CResourcePreloadManager::GetInstance()->Update(dt);
}

void CLevelScreen::Render() {}

void CLevelScreen::OnScreenDeactivated()
{
    if (CPlayField* field = GetPlayField())
        field->Stop();
    // The panel is fetched again after its OnScreenDeactivated because its script may have
    // destroyed it during that call; the inventory is handled the same way.
    if (CScriptedGameScreen* panel = GetPanel()) {
        panel->OnScreenDeactivated();
        if (CScriptedGameScreen* p = GetPanel())
            p->Stop();
    }
    if (CScriptedGameScreen* inventory = GetInventory()) {
        inventory->OnScreenDeactivated();
        if (CScriptedGameScreen* i = GetInventory())
            i->Stop();
    }
    for (CGameObject* object : GetObjectsInFlight())
        object->Stop();
    // Pausing the timer holds the pending trail and arrival actions, so flights resume where they
    // stopped when the screen is activated again.
    GetTimer().SetPaused(true);
    Tessarin::CScreenEntity::OnScreenDeactivated();
}

void CLevelScreen::OnScreenActivated()
{
    // This runs in the reverse order of deactivation: the base class first, then the timer, then
    // the children and the flying objects restart.
    Tessarin::CScreenEntity::OnScreenActivated();
    GetTimer().SetPaused(false);
    if (CPlayField* field = GetPlayField())
        field->Go();
    if (CScriptedGameScreen* panel = GetPanel())
        panel->Go();
    if (CScriptedGameScreen* inventory = GetInventory())
        inventory->Go();
    for (CGameObject* object : GetObjectsInFlight())
        object->Go();
}

void CLevelScreen::ButtonPress(const std::string& button)
{
    Game::CallLevelMethod(GetScriptObject(), "OnButtonPress", button);
}

// A press is handled once, on ButtonPressed; a release does nothing.
void CLevelScreen::ButtonPressed(const std::string& button)
{
    ButtonPress(button);
}

void CLevelScreen::ButtonReleased(const std::string&) {}

void CLevelScreen::ButtonMouseEnter(const std::string&) {}

void CLevelScreen::ButtonMouseLeave(const std::string&) {}

void CLevelScreen::DestroySelf()
{
    // The screen is destroyed first. Objects in flight are then destroyed on their own, since they
    // have not been reattached to the play field yet.
    Destroy();
    if (CPlayField* field = GetPlayField()) {
        // The loop runs over a local copy of the field's object list.
        const std::vector<CGameObject*> objects = field->GetObjects();
        for (CGameObject* object : objects)
            object->ResetParticleSystem();
    }
    for (CGameObject* object : GetObjectsInFlight()) {
        object->ResetParticleSystem();
        object->Destroy();
    }
}

bool LoadLevel(const std::string& className, const std::string& scriptFile)
{
    CLevelScreen* screen = new CLevelScreen(className, scriptFile);
    const std::shared_ptr<Tessarin::ScriptLifeline> life = screen->GetScriptLifeline();
    // A screen whose own script destroyed it during construction is not shown, and the call fails.
    if (!life->alive)
        return false;
    const luabind::object scriptObject = screen->GetScriptObject();
    // Without a level object, the half-built screen is torn down with its children and flying
    // objects, and the current screen stays as it was.
    if (!scriptObject.is_valid() || luabind::type(scriptObject) == LUA_TNIL) {
        GameLog::GetInstance()->Error("The level " + className + " of " + scriptFile +
                                      " could not be set up: its script made no level object.");
        screen->DestroySelf();
        return false;
    }
    CGameManager::GetInstance()->SetCurrentScreen(screen);
    // Becoming the current screen may run scripts, so OnLoaded is only sent while the screen still
    // lives.
    if (life->alive)
        Game::CallLevelMethod(screen->GetScriptObject(), "OnLoaded");
    return true;
}

namespace {

// The task is returned by value, so the script gets a copy; for an unknown name that is a copy of
// the empty task.
CTask ScriptGetTask(CLevelScreen& screen, const std::string& name)
{
    return screen.GetTask(name);
}

bool ScriptHasTaskByKey(const CLevelScreen& screen, const std::string& key)
{
    return screen.HasTask(key);
}

bool ScriptHasTask(const CLevelScreen& screen, const CTask& task)
{
    return screen.HasTask(task);
}

// The iterator's step: the next task copy of the table in upvalue 1.
int NextTask(lua_State* L)
{
    // Upvalue 2 counts from 0. With three tasks, the calls give copies 1, 2 and 3, then nil at 4,
    // which ends a generic for loop.
    const lua_Integer next = lua_tointeger(L, lua_upvalueindex(2)) + 1;
    lua_pushinteger(L, next);
    lua_replace(L, lua_upvalueindex(2));
    lua_rawgeti(L, lua_upvalueindex(1), static_cast<int>(next));
    return 1;
}

// The table is filled when GetTasks is called, so tasks added later are not part of an iteration
// already begun.
luabind::object ScriptGetTasks(const CLevelScreen& screen)
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::object copies = luabind::newtable(L);
    int index = 1;
    for (const CTask& task : screen.GetTasks())
        copies[index++] = task;
    copies.push(L);
    lua_pushinteger(L, 0);
    // The closure takes the table and the counter 0 from the stack as its two upvalues. It is then
    // moved into a luabind object and popped, so the stack ends as it began.
    lua_pushcclosure(L, &NextTask, 2);
    luabind::object iterator(luabind::from_stack(L, -1));
    lua_pop(L, 1);
    return iterator;
}

// The level screen is an entity the entity manager owns from its
// construction on: its script constructor hands it over at once, so the
// script value made by it (ScriptRef, Tessarin/Script/ScriptTracked.h) is
// borrowed like every other value of it. The panel, the inventory and the
// objects given to scripts are borrowed entities. Tasks cross as values:
// "GetTask", "GetTasks" and the copies given to the panel belong to the
// script, and changing them changes nothing in the level.
bool RegisterLevelScreenBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<CLevelScreen, Tessarin::CGameScreen, Tessarin::ScriptRef<CLevelScreen>>("CLevelScreen")
            .def(luabind::constructor<const std::string&, const std::string&>())
            .def("AddTask", &CLevelScreen::AddTask)
            .def("IsTaskObject", &CLevelScreen::IsTaskObject)
            .def("HasTaskObjects", &CLevelScreen::HasTaskObjects)
            .def("GetPanel", &CLevelScreen::GetPanel)
            .def("GetInventory", &CLevelScreen::GetInventory)
            .def("GetNTasks", &CLevelScreen::GetNTasks)
            .def("GetTask", &ScriptGetTask)
            .def("HasTask", &ScriptHasTask)
            .def("HasTask", &ScriptHasTaskByKey)
            .def("GetTasks", &ScriptGetTasks)
            .def("DestroySelf", &CLevelScreen::DestroySelf),
        luabind::def("load_level", &LoadLevel)
    ];
    return true;
}

// The bindings are registered at BindingOrder::LevelScreen through the registry, not called from
// here.
const bool s_levelScreenBindingsRegistered = RegisterBinding(BindingOrder::LevelScreen, &RegisterLevelScreenBindings);

}  // namespace
