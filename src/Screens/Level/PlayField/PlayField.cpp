/*
 * Runs a level's play field: the room's game objects are kept in creation order with a name index
 * and each object's lifeline, along with the object under the mouse, the tool in hand, a set of
 * names ignored by clicks and a timer. Each frame it finds the topmost object under the mouse
 * unless the panel or inventory covers it, turns moves, enters, leaves and button presses into
 * calls on the level's script object, and advances the timer. Most lookups first drop entries
 * whose objects died, because scripts may destroy objects between any two calls. Found objects go
 * to the level screen for their flight and then leave the field, and hints pick a visible task
 * object at random. The class is bound to scripts as "CPlayField" and sets itself as the global
 * "play_field".
 */
#include "src/Screens/Level/PlayField/PlayField.h"

#include "src/Base/GameManager/GameManager.h"
#include "src/Screens/Level/LevelScreen.h"
#include "src/Screens/Level/PlayField/GameObject.h"
#include "src/Screens/Level/Task.h"
#include "src/Screens/ScriptedGameScreen.h"

#include "Tessarin/Audio/AudioManager.h"
#include "Tessarin/Core/Application.h"
#include "Tessarin/Core/Conversions.h"
#include "Tessarin/Core/Engine.h"
#include "Tessarin/Entities/EntityManager.h"
#include "Tessarin/Scene/Animation.h"
#include "Tessarin/Scene/MovieEntity.h"
#include "Tessarin/Scene/SoundEntity.h"
#include "Tessarin/Script/BindingRegistry.h"
#include "Tessarin/Script/Console.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/System/GameLog.h"
#include "engine2d/TARN_Impl.h"

#include <boost/ref.hpp>

#include <algorithm>
#include <functional>

// When true, each change of the object under the mouse is printed to the console with its name and
// screen z; it is shared by all fields and set from scripts through the class functions.
bool CPlayField::s_trackObjectUnderMouse = false;

namespace {

// Used to turn the degrees that scripts pass to CreateObject into the radians the factory takes.
const double kPi = 3.14159265358979323846;

// Whether a script value holds something a method can be called on.
bool IsScriptObject(const luabind::object& object)
{
    // A default-made object, as GetLevelScript gives once the level screen is gone, is invalid;
    // only tables and userdata can carry methods.
    if (!object.is_valid())
        return false;
    const int type = luabind::type(object);
    return type == LUA_TTABLE || type == LUA_TUSERDATA;
}

// Calls object:method(args...) guarded: script errors and failed conversions
// are reported by the script host and swallowed.
template <class... Args>
void CallGuarded(const luabind::object& object, const char* method, const Args&... args)
{
    ScriptHost::GetInstance()->CallMethodWithArguments(object, method, args...);
}

}  // namespace

// --- Watched -----------------------------------------------------------------

void CPlayField::Watched::Set(CGameObject* object)
{
    // The lifeline is taken together with the pointer, so a later destruction of the object shows
    // as a dead lifeline rather than leaving only a dangling pointer.
    m_object = object;
    if (object)
        m_life = object->GetScriptLifeline();
    else
        m_life.reset();
}

bool CPlayField::Watched::Exists() const
{
    // Exists only checks that the object has not been freed; Get below also refuses an object that
    // is marked destroyed but not yet deleted.
    return m_object && m_life && m_life->alive;
}

CGameObject* CPlayField::Watched::Get() const
{
    if (!Exists() || m_object->IsDestroyed())
        return nullptr;
    return m_object;
}

// --- Construction ------------------------------------------------------------

CPlayField::CPlayField(CLevelScreen* levelScreen) : CEntity(), m_levelScreen(levelScreen)
{
    // The screen's lifeline lets GetLevelScreen return null once the screen is gone instead of a
    // freed pointer.
    if (levelScreen)
        m_levelScreenLife = levelScreen->GetScriptLifeline();
    // Once added, the field belongs to the entity manager.
    if (EntityManager* manager = GetEntityManager())
        manager->AddEntity(this);
    // A borrowed value: once this field is deleted, a script that still uses
    // the global gets a script error instead of freed memory.
    ScriptHost::GetInstance()->SetGlobal("play_field", this);
}

CPlayField::~CPlayField()
{
    // The players are saved first, then every container is emptied; clearing the lists frees no
    // object, since the objects are entities the manager owns.
    CGameManager::GetInstance()->SavePlayers();
    m_timer.Clear();
    m_ignored.clear();
    m_tool.clear();
    m_index.clear();
    m_objects.clear();
    m_lives.clear();
}

// --- Helpers -----------------------------------------------------------------

CLevelScreen* CPlayField::GetLevelScreen() const
{
    // Null when no screen was given or its lifeline reports it gone; the panel, inventory and
    // script getters below all go through here, so they become null or nil with it.
    if (!m_levelScreen || !m_levelScreenLife || !m_levelScreenLife->alive)
        return nullptr;
    return m_levelScreen;
}

CScriptedGameScreen* CPlayField::GetPanel() const
{
    CLevelScreen* level = GetLevelScreen();
    return level ? level->GetPanel() : nullptr;
}

CScriptedGameScreen* CPlayField::GetInventory() const
{
    CLevelScreen* level = GetLevelScreen();
    return level ? level->GetInventory() : nullptr;
}

luabind::object CPlayField::GetLevelScript() const
{
    CLevelScreen* level = GetLevelScreen();
    return level ? level->GetScriptObject() : luabind::object();
}

luabind::object CPlayField::GetInventoryScript() const
{
    CScriptedGameScreen* inventory = GetInventory();
    return inventory ? inventory->GetAssociatedLuaObject() : luabind::object();
}

// Prunes the object list, then drops the hover and last-hint records when their objects are gone;
// the hover record also goes when its object is merely marked destroyed, because it is tested with
// Get, while the hint record is tested with Exists.
void CPlayField::Forget(bool destroyed)
{
    DropDeleted(destroyed);
    if (!m_objectUnderMouse.Get())
        m_objectUnderMouse.Reset();
    if (!m_lastHinted.Exists())
        m_lastHinted.Reset();
}

void CPlayField::DropDeleted(bool destroyed) const
{
    size_t kept = 0;
    for (size_t i = 0; i < m_objects.size(); ++i) {
        // An entry goes when its object was freed and, with destroyed set, also when it is only
        // marked destroyed; GetObjects passes false, so marked objects stay visible to it.
        const bool gone = !m_lives[i]->alive || (destroyed && m_objects[i]->IsDestroyed());
        if (gone)
            continue;
        // Compacts in place, keeping the order: lives [alive, dead, alive] leave objects 0 and 2
        // at positions 0 and 1.
        m_objects[kept] = m_objects[i];
        m_lives[kept] = m_lives[i];
        ++kept;
    }
    if (kept != m_objects.size()) {
        m_objects.resize(kept);
        m_lives.resize(kept);
        // Any removal shifts positions, so the name index is rebuilt from scratch.
        m_index.clear();
        ReindexFrom(0);
    }
}

void CPlayField::ReindexFrom(size_t at) const
{
    // Points each name from position at onward at its current slot; used after an erase has moved
    // the later entries down by one.
    for (size_t i = at; i < m_objects.size(); ++i)
        m_index[m_objects[i]->GetName()] = i;
}

// --- Frame -------------------------------------------------------------------

void CPlayField::Update(float dt)
{
    // The hover is refreshed before the per-frame script calls, so OnUpdateCursorOverObject and
    // OnUpdate both see this frame's object under the mouse.
    UpdateObjectUnderMouse();
    CallGuarded(GetLevelScript(), "OnUpdateCursorOverObject", m_objectUnderMouse.Get());
    CallGuarded(GetLevelScript(), "OnUpdate", dt);

    // Each answer that is yes is one call: a click that went down and up in
    // this frame gives the press and then the release.
    TARN_Impl* tarn = m_engine ? m_engine->GetTarn() : nullptr;
    if (tarn) {
        // The left button is reported to the script as 1, the right as 2.
        if (tarn->Input_KeyDown(TARNK_LBUTTON))
            OnMouseButton(1, true);
        if (tarn->Input_KeyUp(TARNK_LBUTTON))
            OnMouseButton(1, false);
        if (tarn->Input_KeyDown(TARNK_RBUTTON))
            OnMouseButton(2, true);
        if (tarn->Input_KeyUp(TARNK_RBUTTON))
            OnMouseButton(2, false);
    }

    // While the timer is paused its queued calls, such as a deferred OnToolFound, wait as well.
    if (!m_timer.IsPaused())
        m_timer.Update(dt);
}

void CPlayField::UpdateObjectUnderMouse()
{
    Forget(true);
    const float x = m_engine ? m_engine->GetMouseX() : 0.0f;
    const float y = m_engine ? m_engine->GetMouseY() : 0.0f;
    // OnMouseMove gets the position from the previous call and the current one, so the script can
    // tell how far the mouse moved.
    CallGuarded(GetLevelScript(), "OnMouseMove", m_prevMouseX, m_prevMouseY, x, y);

    // The script may have taken objects out meanwhile.
    Forget(true);
    CGameObject* old = m_objectUnderMouse.Get();

    // The panel covers the field when it is updating and has an object under the mouse; then no
    // field object is hovered.
    bool covered = false;
    CScriptedGameScreen* panel = GetPanel();
    if (panel && panel->IsUpdating() && panel->GetObjectUnderMouse())
        covered = true;
    CScriptedGameScreen* inventory = GetInventory();
    // With no tool in hand, any inventory object under the mouse covers the field; with a tool in
    // hand, only the tool's own object does, and other inventory objects let the field be hovered.
    if (!covered && inventory && inventory->IsUpdating()) {
        CGameObject* held = inventory->GetObjectUnderMouse();
        if (held && (m_tool.empty() || held->GetName() == m_tool))
            covered = true;
    }
    CGameObject* now = covered ? nullptr : FindObjectByPos(tarnVector(x, y));
    m_objectUnderMouse.Set(now);

    // Leave and enter go out only on a change, so moving within one object sends neither.
    if (old != now) {
        if (old) {
            CallGuarded(GetLevelScript(), "OnObjectMouseLeave", old);
            if (s_trackObjectUnderMouse)
                Tessarin::PrintToConsole("OnObjectMouseLeave: " + old->GetName() + " z = " + FloatToString(old->GetScrZ()));
        }
        // A leave handler that took the new object out has ended its turn.
        if (now && m_objectUnderMouse.Get() == now) {
            CallGuarded(GetLevelScript(), "OnObjectMouseEnter", now);
            if (s_trackObjectUnderMouse)
                Tessarin::PrintToConsole("Obj under mouse: " + now->GetName() + " z = " + FloatToString(now->GetScrZ()));
        }
    }

    // Stored after the handlers, so the next OnMouseMove starts from this position.
    m_prevMouseX = x;
    m_prevMouseY = y;
}

CGameObject* CPlayField::FindObjectByPos(const tarnVector& point)
{
    Forget(true);
    // The topmost object that takes the click at the point, skipping ignored names; equal z keeps
    // the earlier object in creation order.
    return TopmostObjectTakingClick(m_objects, point, m_ignored);
}

// --- Objects -----------------------------------------------------------------

CGameObject* CPlayField::CreateObject(const std::string& name, const Tessarin::CAnimation& animation, float x,
                                      float y, float z, float angle, float scaleX, float scaleY)
{
    Forget(true);
    // A name already on the field gives back the existing object with a warning instead of a
    // second one, so each name has exactly one slot in the index.
    auto found = m_index.find(name);
    if (found != m_index.end()) {
        GameLog::GetInstance()->Warning("Trying to create object with dublicating name, \t\t\t\t\t"
                                        "reference to existing object returned instead - " +
                                        name);
        return m_objects[found->second];
    }

    Tessarin::CApplication* application = Tessarin::CApplication::GetInstance();
    boost::shared_ptr<Tessarin::CFactoryBase> factory =
        application ? application->GetObjectFactory() : boost::shared_ptr<Tessarin::CFactoryBase>();
    // Without an installed factory nothing can be made, and the caller gets null.
    if (!factory)
        return nullptr;
    // For example, 90 degrees becomes about 1.5708 radians.
    const float radians = float(double(angle) * kPi / 180.0);
    Tessarin::CGameObjectBase* made = factory->Create(name, animation, x, y, z, radians, scaleX, scaleY);
    CGameObject* object = dynamic_cast<CGameObject*>(made);
    if (!object) {
        // A factory that makes no game objects of ours: the field cannot hold
        // what it made.
        if (made)
            made->Destroy();
        return nullptr;
    }

    // The object is registered with the level screen when there is one, then attached under the
    // field as a child entity.
    if (CLevelScreen* level = GetLevelScreen())
        level->RegisterGameObject(object);
    object->AttachTo(this);

    // The three containers stay in step: the object, its lifeline and its index entry all share
    // the last position.
    m_objects.push_back(object);
    m_lives.push_back(object->GetScriptLifeline());
    m_index[name] = m_objects.size() - 1;
    return object;
}

bool CPlayField::HasObject(const std::string& name)
{
    // Each lookup prunes first, so an object a script destroyed reads as absent even before its
    // entry would otherwise be removed.
    Forget(true);
    return m_index.count(name) != 0;
}

CGameObject* CPlayField::GetObject(const std::string& name)
{
    Forget(true);
    auto found = m_index.find(name);
    return found == m_index.end() ? nullptr : m_objects[found->second];
}

void CPlayField::RemoveObject(const std::string& name)
{
    CGameObject* object = GetObject(name);
    if (!object)
        return;

    if (m_objectUnderMouse.Get() == object) {
        // Cleared before the call, so that a handler taking the same object
        // out again does not report it twice.
        m_objectUnderMouse.Reset();
        CallGuarded(GetLevelScript(), "OnObjectMouseLeave", object);
        // The handler may have changed the field.
        if (GetObject(name) != object)
            return;
    }

    // The object is only taken off the field, not destroyed: it is unregistered, detached and its
    // slot erased.
    if (CLevelScreen* level = GetLevelScreen())
        level->UnregisterGameObject(object);
    object->Detach();

    auto found = m_index.find(name);
    const size_t at = found->second;
    m_index.erase(found);
    // Later entries move down one and are reindexed; removing position 1 of 4 makes the old 2 and
    // 3 into 1 and 2.
    m_objects.erase(m_objects.begin() + long(at));
    m_lives.erase(m_lives.begin() + long(at));
    ReindexFrom(at);
}

void CPlayField::DeleteObject(const std::string& name)
{
    // Unlike RemoveObject, this also destroys the object.
    CGameObject* object = GetObject(name);
    if (!object)
        return;
    // The leave handler run by RemoveObject may free the object, so the watch decides whether
    // Destroy can still be called on it.
    Watched watched(object);
    RemoveObject(name);
    if (watched.Exists())
        object->Destroy();
}

const std::vector<CGameObject*>& CPlayField::GetObjects() const
{
    // Prunes only freed objects; one that is marked destroyed but not yet deleted stays in the
    // returned list.
    DropDeleted(false);
    return m_objects;
}

float CPlayField::GetMaxObjectZ()
{
    Forget(true);
    // An empty field gives -1; otherwise the result is the highest screen z, even one below -1.
    float best = -1.0f;
    bool any = false;
    for (CGameObject* object : m_objects) {
        const float z = object->GetScrZ();
        if (!any || z > best) {
            best = z;
            any = true;
        }
    }
    return best;
}

// --- Ignore set --------------------------------------------------------------

void CPlayField::IgnoreOnTestPoint(const std::string& name)
{
    // The name is kept even when no object has it yet, so it also applies to an object created
    // later.
    m_ignored.insert(name);
}

void CPlayField::DoNotIgnoreOnTestPoint(const std::string& name)
{
    m_ignored.erase(name);
}

bool CPlayField::IsIgnoredOnTestPoint(const std::string& name) const
{
    return m_ignored.count(name) != 0;
}

void CPlayField::IgnoreTaskObjectsOnTestPoint(CTask task)
{
    // The task is a copy; every object name it lists is ignored, whether already found or not.
    for (const std::string& name : task.GetObjects())
        IgnoreOnTestPoint(name);
}

void CPlayField::DoNotIgnoreTaskObjectsOnTestPoint(CTask task)
{
    for (const std::string& name : task.GetObjects())
        DoNotIgnoreOnTestPoint(name);
}

// --- Pause -------------------------------------------------------------------

namespace {

// Depth first, in child-list order: the sound and movie entities below the
// entity get the call; nothing else is touched.
void ForSoundsAndMovies(EbrelFramework::CEntity* entity, const std::function<void(EbrelFramework::CEntity*)>& call)
{
    // The child list is copied, so a call that changes it does not disturb the walk.
    const std::vector<EbrelFramework::CEntity*> children = entity->GetChildren();
    for (EbrelFramework::CEntity* child : children) {
        if (dynamic_cast<Tessarin::CSoundEntity*>(child) || dynamic_cast<EbrelFramework::CMovieEntity*>(child))
            call(child);
        // A sound or movie child still has its own children walked.
        ForSoundsAndMovies(child, call);
    }
}

}  // namespace

void CPlayField::Stop()
{
    m_paused = true;
    // Pausing stops or resumes only the sounds and movies below the field; the field's timer has
    // its own pause.
    ForSoundsAndMovies(this, [](EbrelFramework::CEntity* entity) { entity->Stop(); });
}

void CPlayField::Go()
{
    m_paused = false;
    ForSoundsAndMovies(this, [](EbrelFramework::CEntity* entity) { entity->Go(); });
}

// --- Clicks ------------------------------------------------------------------

void CPlayField::OnMouseButton(int button, bool pressed)
{
    // Releases always go to OnObjectMouseUp, with null when nothing is hovered.
    CGameObject* object = m_objectUnderMouse.Get();
    if (!pressed) {
        CallGuarded(GetLevelScript(), "OnObjectMouseUp", object, button);
        return;
    }
    if (!object) {
        // A press on empty space is reported as applying no tool (an empty name), whether or not a
        // tool is held.
        CallGuarded(GetLevelScript(), "OnToolApply", std::string());
        return;
    }
    // With a tool in hand, a press on an object applies the tool to it even while paused; without
    // one, the press reaches OnObjectMouseDown only when not paused.
    if (!m_tool.empty())
        CallGuarded(GetLevelScript(), "OnToolApply", m_tool, object);
    else if (!IsPaused())
        CallGuarded(GetLevelScript(), "OnObjectMouseDown", object, button);
}

// --- Tools -------------------------------------------------------------------

CGameObject* CPlayField::GetToolObject(const std::string& name)
{
    // The inventory script's GetToolObject decides; nil, a value of another type or a deleted
    // object all give null and a warning.
    luabind::object result =
        ScriptHost::GetInstance()->CallMethodForResult(GetInventoryScript(), "GetToolObject", name);
    CGameObject* object = nullptr;
    if (result.is_valid()) {
        try {
            if (luabind::type(result) != LUA_TNIL)
                object = luabind::object_cast<CGameObject*>(result);
        } catch (const std::exception&) {
            object = nullptr;  // not a game object, or one that was deleted
        }
    }
    if (!object)
        GameLog::GetInstance()->Warning("SetTool: the inventory's \"GetToolObject\" gave no object for the tool \"" +
                                        name + "\"; the tool object is left alone");
    return object;
}

void CPlayField::SetTool(const std::string& name)
{
    if (name.empty()) {
        // An empty name lowers the current tool's object by one layer, undoing the raise it got
        // when it was chosen.
        if (CGameObject* object = GetToolObject(m_tool))
            object->SetLayer(object->GetLayer() - 1.0f);
    } else if (CGameObject* object = GetToolObject(name)) {
        // A chosen tool is clipped to the rectangle from 0,0 to 1024,768 and raised one layer.
        object->SetClippingRect(0.0f, 0.0f, 1024.0f, 768.0f);
        object->SetLayer(object->GetLayer() + 1.0f);
    }

    // Stored before the attach and OnSetTool, so GetTool already gives the new name inside the
    // handler.
    m_tool = name;

    if (!name.empty()) {
        // OnSetTool goes out even when the inventory gave no object to attach.
        if (CGameObject* object = GetToolObject(name))
            object->AttachTo(this);
        CallGuarded(GetLevelScript(), "OnSetTool", name);
    }
}

void CPlayField::OnObjectFound(CGameObject* object)
{
    if (!object)
        return;
    // Only an object of the field is found, and only once: one that left it
    // (found before and flying or arrived, taken out, destroyed) would tell
    // the scripts again and fly a second time.
    const std::string name = object->GetName();
    if (GetObject(name) != object) {
        GameLog::GetInstance()->Warning("CPlayField::OnObjectFound: \"" + name +
                                        "\" is not in the play field; refused.");
        return;
    }
    Watched watched(object);
    // OnObjectMouseLeave is sent before OnObjectFound whether or not the object was hovered.
    CallGuarded(GetLevelScript(), "OnObjectMouseLeave", object);
    CallGuarded(GetLevelScript(), "OnObjectFound", object);
    // The script calls may have taken the object out meanwhile (or found it
    // themselves).
    if (!watched.Exists() || GetObject(name) != object)
        return;
    // The level screen starts the flight while the object is still on the field; the field lets it
    // go afterwards.
    if (CLevelScreen* level = GetLevelScreen()) {
        try {
            level->OnObjectFound(object);
        } catch (...) {
            // A script error of the level script reaches the script that
            // called; the field lets go of the object all the same.
            RemoveObject(name);
            throw;
        }
    }
    // Removal detaches without destroying, so the object lives on for its flight to the panel.
    RemoveObject(name);
}

void CPlayField::OnToolFound(const std::string& tool, CGameObject* first, CGameObject* second)
{
    // The inventory gets both objects, the level script only the first.
    CallGuarded(GetInventoryScript(), "AddTool", tool, first, second);

    luabind::object script = GetLevelScript();
    if (IsScriptObject(script)) {
        CallGuarded(script, "OnToolFound", first);
        return;
    }
    // The level script is not made yet: tell it at the timer's next advance,
    // unless the object or the level screen is gone by then.
    std::shared_ptr<Watched> watched = std::make_shared<Watched>(first);
    // Remembers whether an object was given at all, so a null first object is still reported
    // later, while a given object that died meanwhile is not.
    const bool hadObject = first != nullptr;
    // Queued with a zero delay, it runs at the timer's next update; the lambda holds the watch,
    // not the raw object.
    m_timer.Add([this, watched, hadObject] { OnDeferredToolFound(watched, hadObject); }, 0.0f,
                "src/Screens/Level/PlayField/PlayField.cpp(473) void CPlayField::OnToolFound(const std::string&, "
                "CGameObject*, CGameObject*): ",
                false, 0.0f, -1.0f, false);
}

void CPlayField::OnDeferredToolFound(const std::shared_ptr<Watched>& first, bool hadObject)
{
    // The script object is fetched at run time, so a level script made after the queueing gets the
    // call.
    CLevelScreen* level = GetLevelScreen();
    if (!level)
        return;
    CGameObject* object = first->Get();
    if (hadObject && !object)
        return;
    CallGuarded(level->GetScriptObject(), "OnToolFound", object);
}

// --- Hints -------------------------------------------------------------------

bool CPlayField::Hint()
{
    Forget(true);
    // Candidates are the level's task objects that are visible, not fully transparent and not
    // ignored; without a level screen there are none.
    CLevelScreen* level = GetLevelScreen();

    std::vector<CGameObject*> candidates;
    for (CGameObject* object : m_objects) {
        const std::string& name = object->GetName();
        if (!level || !level->IsTaskObject(name))
            continue;
        if (!(object->GetScrOpacity() > 0.0f) || !object->IsVisible() || m_ignored.count(name))
            continue;
        candidates.push_back(object);
        GameLog::GetInstance()->Debug("obj->GetName() = " + name);
    }

    std::vector<std::string> extra;
    // The script fills extra with object names through the reference.
    ScriptHost::GetInstance()->CallFunctionWithArguments("GetAdditionalHintObjects", boost::ref(extra));
    // The script's call may have changed the field.
    Forget(true);
    // Candidates that left the field during that call are dropped.
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [this](CGameObject* object) {
                                        return std::find(m_objects.begin(), m_objects.end(), object) ==
                                               m_objects.end();
                                    }),
                     candidates.end());

    // Names the script gave are taken out of the candidates, so candidates A, B, C with extra B
    // leave A and C; only when no candidate is left do the extra names become the candidates.
    if (!extra.empty() && !candidates.empty()) {
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [&extra](CGameObject* object) {
                                            return std::find(extra.begin(), extra.end(), object->GetName()) !=
                                                   extra.end();
                                        }),
                         candidates.end());
    }
    if (candidates.empty()) {
        for (const std::string& name : extra) {
            if (CGameObject* object = GetObject(name))
                candidates.push_back(object);
            else
                GameLog::GetInstance()->Warning("Hint: \"GetAdditionalHintObjects\" named \"" + name +
                                                "\", which is no object of the play field; skipped");
        }
    }
    if (candidates.empty())
        return false;

    CGameObject* chosen = candidates.front();
    // The last hinted object is avoided: for n = 3, if the pick lands on it at 1, it is erased and
    // a second pick is made from 0 to 1 among the two left.
    if (candidates.size() >= 2) {
        TARN_Impl* tarn = m_engine ? m_engine->GetTarn() : nullptr;
        const int n = int(candidates.size());
        int at = tarn ? tarn->Random_Int(0, n - 1) : 0;
        if (candidates[size_t(at)] == m_lastHinted.Get()) {
            candidates.erase(candidates.begin() + at);
            at = tarn ? tarn->Random_Int(0, n - 2) : 0;
        }
        chosen = candidates[size_t(at)];
    }
    m_lastHinted.Set(chosen);

    if (AudioManager* audio = m_engine ? m_engine->GetAudioManager() : nullptr)
        audio->PlaySound("Hint", false);
    // The hint effect is placed at the chosen object's screen position, 50 above its screen z.
    ScriptHost::GetInstance()->CallFunctionWithArguments("PlayHintComposition", chosen->GetScrX(),
                                                         chosen->GetScrY(), chosen->GetScrZ() + 50.0f);
    return true;
}

// --- Script binding ------------------------------------------------------------

namespace {

// "CPlayField" is an entity class whose script constructor hands the new
// field to the entity manager at once, so the manager owns it and its script
// values borrow it (ScriptRef as the held type keeps that: it takes no
// ownership of an object the manager already holds). Objects, the level
// screen and the timer given to scripts are borrowed values too: a script
// that uses one after its owner deleted it gets a script error.
bool RegisterPlayFieldBindings()
{
    using luabind::def;
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<CPlayField, EbrelFramework::CEntity, Tessarin::ScriptRef<CPlayField>>("CPlayField")
            .def(luabind::constructor<CLevelScreen*>())
            .def("GetName", &CPlayField::GetName)
            .def("CreateObject", &CPlayField::CreateObject)
            .def("HasObject", &CPlayField::HasObject)
            .def("GetObject", &CPlayField::GetObject)
            .def("DeleteObject", &CPlayField::DeleteObject)
            .def("FindObjectByPos", &CPlayField::FindObjectByPos)
            .def("GetLevelScreen", &CPlayField::GetLevelScreen)
            .def("SetTool", &CPlayField::SetTool)
            .def("GetTool", &CPlayField::GetTool)
            .def("OnObjectFound", &CPlayField::OnObjectFound)
            .def("OnToolFound", &CPlayField::OnToolFound)
            .def("IgnoreOnTestPoint", &CPlayField::IgnoreOnTestPoint)
            .def("DoNotIgnoreOnTestPoint", &CPlayField::DoNotIgnoreOnTestPoint)
            .def("UpdateObjectUnderMouse", &CPlayField::UpdateObjectUnderMouse)
            .def("Go", &CPlayField::Go)
            .def("Stop", &CPlayField::Stop)
            .def("ShowWrongObjectEffect", &CPlayField::ShowWrongObjectEffect)
            .def("GetTimer", &CPlayField::GetTimer)
            .def("IgnoreTaskObjectsOnTestPoint", &CPlayField::IgnoreTaskObjectsOnTestPoint)
            .def("DoNotIgnoreTaskObjectsOnTestPoint", &CPlayField::DoNotIgnoreTaskObjectsOnTestPoint)
            .def("IsIgnoredOnTestPoint", &CPlayField::IsIgnoredOnTestPoint)
            .def("GetMaxObjectZ", &CPlayField::GetMaxObjectZ)
            .def("Hint", &CPlayField::Hint)
            // Functions of the class, not globals: unqualified, so that the
            // registrar test does not read them as top-level names.
            .scope[def("GetTrackObjectUnderMouse", &CPlayField::GetTrackObjectUnderMouse),
                   def("SetTrackObjectUnderMouse", &CPlayField::SetTrackObjectUnderMouse)]
    ];
    return true;
}

// Registration runs during static initialisation through the binding registry, in the play field's
// place of its order.
const bool s_playFieldBindingsRegistered = RegisterBinding(BindingOrder::PlayField, &RegisterPlayFieldBindings);

}  // namespace
