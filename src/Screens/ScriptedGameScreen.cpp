/*
 * Runs a screen whose behaviour lives in a script class. The constructor runs the script file and
 * keeps the object returned by the global function named after the class, and each event override
 * forwards to a method of that object through Game::CallMethod. Update runs the base update and
 * "OnUpdate", then works out which game object lies under the mouse and sends leave, enter and
 * left-button calls for it. A lifeline taken at the start of Update ends the update once a script
 * call has deleted the screen. The object under the mouse is stored with its own lifeline, so
 * GetObjectUnderMouse forgets it once it is gone. The bindings at the end register the class and
 * CreateScriptedScreen with the script host in their binding order.
 */
#include "src/Screens/ScriptedGameScreen.h"

#include "Tessarin/Core/Engine.h"
#include "Tessarin/Script/BindingRegistry.h"
#include "engine2d/TARN_Impl.h"
#include "src/Screens/Level/PlayField/GameObject.h"

CScriptedGameScreen::CScriptedGameScreen(const std::string& scriptFile, const std::string& className)
    : Tessarin::CGameScreen(className), m_scriptFile(scriptFile), m_className(className)
{
    ScriptHost* host = ScriptHost::GetInstance();
    host->RunFile(m_scriptFile);
    lua_State* L = host->GetState();
    const int top = lua_gettop(L);
    // A class that is not defined, or whose constructor raises, leaves the
    // screen without a script object; the host has reported the error.
    try {
        luabind::object constructor = luabind::globals(L)[m_className];
        // Only a function counts as a constructor. A table or nil under that name leaves
        // m_scriptObject unset, with no error raised.
        if (luabind::type(constructor) == LUA_TFUNCTION)
            m_scriptObject.Set(luabind::call_function<luabind::object>(constructor, m_className, this));
    } catch (const luabind::error&) {
    } catch (const luabind::cast_failed&) {
    }
    lua_settop(L, top);
}

CScriptedGameScreen::~CScriptedGameScreen()
{
    // Only a screen that got a script object sends "OnBeforeDestroy" and runs the collections.
    if (m_scriptObject.IsUsable()) {
        Game::CallMethod(m_scriptObject.Get(), "OnBeforeDestroy");
        m_scriptObject.Reset();
        ScriptHost* host = ScriptHost::GetInstance();
        host->CallFunctionWithArgument("collectgarbage", std::string("collect"));
        host->CallFunctionWithArgument("collectgarbage", std::string("collect"));
    }
}

void CScriptedGameScreen::Update(float dt)
{
    // A script may delete this screen from any of the calls below; the
    // lifeline tells when to stop.
    const std::shared_ptr<Tessarin::ScriptLifeline> life = GetScriptLifeline();
    Tessarin::CGameScreen::Update(dt);
    // Once the screen is deleted no member may be read. Every later script call is therefore
    // followed by a lifeline check before this is used again.
    if (!life->alive)
        return;
    Game::CallMethod(m_scriptObject.Get(), "OnUpdate", dt);
    if (!life->alive)
        return;

    EbrelFramework::CEngine* engine = EbrelFramework::CEngine::GetInstance();
    // Without an engine or input layer there is no mouse to follow, so the hover and button
    // handling are skipped for this frame.
    TARN_Impl* tarn = engine ? engine->GetTarn() : nullptr;
    if (!tarn)
        return;
    float x = 0.0f, y = 0.0f;
    tarn->Input_GetMousePos(&x, &y);
    // The hit test runs only when the position differs from the last recorded one. Because both
    // fields start at 0, a mouse resting exactly at (0, 0) from the first frame never triggers it.
    if (x != m_lastMouseX || y != m_lastMouseY) {
        // This is read through GetObjectUnderMouse, so a previous object that was destroyed counts
        // as null and gets no leave call.
        CGameObject* previous = GetObjectUnderMouse();
        CGameObject* current = FindObjectAt(x, y);
        // The new object is stored before the script calls, so a leave handler that asks for the
        // object under the mouse already sees the new one.
        SetObjectUnderMouse(current);
        if (previous != current) {
            if (previous) {
                Game::CallMethod(m_scriptObject.Get(), "OnObjectMouseLeave", previous);
                if (!life->alive)
                    return;
            }
            // The leave call may have destroyed the new object.
            current = GetObjectUnderMouse();
            if (current) {
                Game::CallMethod(m_scriptObject.Get(), "OnObjectMouseEnter", current);
                if (!life->alive)
                    return;
            }
        }
        // The position is recorded only on a path that did not return. After the screen is deleted
        // nothing more is written.
        m_lastMouseX = x;
        m_lastMouseY = y;
    }

    // The button test runs on every update, whether the mouse moved or not. A down in the same
    // frame wins over an up.
    if (CGameObject* object = GetObjectUnderMouse()) {
        if (tarn->Input_KeyDown(1))
            Game::CallMethod(m_scriptObject.Get(), "OnObjectMouseDown", object);
        else if (tarn->Input_KeyUp(1))
            Game::CallMethod(m_scriptObject.Get(), "OnObjectMouseUp", object);
    }
}

void CScriptedGameScreen::Render() {}

CGameObject* CScriptedGameScreen::FindObjectAt(float x, float y) const
{
    // The hit rules live in TopmostObjectTakingClick; this passes the screen's object list and the
    // names added through IgnoreOnTestPoint.
    return TopmostObjectTakingClick(GetObjects(), tarnVector(x, y), m_ignored);
}

CGameObject* CScriptedGameScreen::GetObjectUnderMouse() const
{
    // An object that went (deleted, or destroyed and waiting for deletion)
    // is forgotten: it is no longer under the mouse.
    if (!m_objectUnderMouse || !m_objectUnderMouseLife || !m_objectUnderMouseLife->alive ||
        m_objectUnderMouse->IsDestroyed())
        return nullptr;
    return m_objectUnderMouse;
}

void CScriptedGameScreen::SetObjectUnderMouse(CGameObject* object)
{
    m_objectUnderMouse = object;
    // The lifeline is kept beside the raw pointer, and GetObjectUnderMouse reads the pointer only
    // while that lifeline is alive.
    m_objectUnderMouseLife = object ? object->GetScriptLifeline() : nullptr;
}

void CScriptedGameScreen::IgnoreOnTestPoint(const std::string& name)
{
    // Adding a name twice stores it once, and nothing here removes a name.
    m_ignored.insert(name);
}

luabind::object CScriptedGameScreen::GetAssociatedLuaObject() const
{
    return m_scriptObject.Get();
}

void CScriptedGameScreen::OnScreenActivated()
{
    Tessarin::CScreenEntity::OnScreenActivated();
    Game::CallMethod(m_scriptObject.Get(), "OnGainFocus");
}

void CScriptedGameScreen::OnScreenDeactivated()
{
    Tessarin::CScreenEntity::OnScreenDeactivated();
    Game::CallMethod(m_scriptObject.Get(), "OnLostFocus");
}

void CScriptedGameScreen::ButtonPress(const std::string& button)
{
    Game::CallMethod(m_scriptObject.Get(), "OnButtonPress", button);
}

void CScriptedGameScreen::ButtonPressed(const std::string& button)
{
    // ButtonPressed and ButtonPress both end in the script's "OnButtonPress".
    ButtonPress(button);
}

void CScriptedGameScreen::ButtonReleased(const std::string& button)
{
    // A release reaches the script as "OnButtonDepress".
    Game::CallMethod(m_scriptObject.Get(), "OnButtonDepress", button);
}

void CScriptedGameScreen::ButtonMouseEnter(const std::string& button)
{
    Game::CallMethod(m_scriptObject.Get(), "OnButtonMouseEnter", button);
}

void CScriptedGameScreen::ButtonMouseLeave(const std::string& button)
{
    Game::CallMethod(m_scriptObject.Get(), "OnButtonMouseLeave", button);
}

void CScriptedGameScreen::ListboxItemSelected(const std::string& listbox, const std::string& item)
{
    Game::CallMethod(m_scriptObject.Get(), "OnListboxClicked", listbox, item);
}

CScriptedGameScreen* CreateScriptedScreen(const std::string& scriptFile, const std::string& className)
{
    CScriptedGameScreen* screen = new CScriptedGameScreen(scriptFile, className);
    // Before start-up no entity manager took it: the script's value owns it.
    if (screen->GetOwnership() == Tessarin::CScriptTracked::Ownership::Program)
        screen->SetOwnership(Tessarin::CScriptTracked::Ownership::Script);
    return screen;
}

namespace {

// Scripted screens are entities the entity manager owns from their
// construction on (the base constructor hands them over): the class has no
// script constructor, and "CreateScriptedScreen" gives a borrowed value
// (Tessarin/Script/ScriptTracked.h). "GetObjectUnderMouse" gives a borrowed
// game object, nil when none.
bool RegisterScriptedGameScreenBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<CScriptedGameScreen, Tessarin::CGameScreen>("CScriptedGameScreen")
            .def("GetObjectUnderMouse", &CScriptedGameScreen::GetObjectUnderMouse)
            .def("IgnoreOnTestPoint", &CScriptedGameScreen::IgnoreOnTestPoint)
            .def("GetScriptFileName", &CScriptedGameScreen::GetScriptFileName)
            .def("GetScreenClassName", &CScriptedGameScreen::GetScreenClassName)
            .def("GetAssociatedLuaObject", &CScriptedGameScreen::GetAssociatedLuaObject),
        luabind::def("CreateScriptedScreen", &CreateScriptedScreen)
    ];
    return true;
}

// The call runs while this constant is initialised, which hands the registration function to
// RegisterBinding under its BindingOrder slot. The value is not read anywhere here.
const bool s_scriptedGameScreenBindingsRegistered =
    RegisterBinding(BindingOrder::ScriptedGameScreen, &RegisterScriptedGameScreenBindings);

}  // namespace
