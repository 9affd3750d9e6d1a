// A game screen whose behaviour is a script class: the screen runs the class's
// script file, makes an instance of the class and forwards every event of
// the screen to it (update, focus, buttons, list boxes, destruction). It also
// follows the mouse over the screen's own game objects and tells the script
// when the object under the mouse changes and when the left button goes down
// or up over it. The level screen's panel and inventory are scripted screens;
// scripts make others with "CreateScriptedScreen".
//
// Every call into the script object is guarded: a script error is reported
// (console and "Log.html") and the screen goes on; a screen without a script
// object (its class undefined, or its constructor raised) forwards nothing.
#pragma once

#include "Tessarin/Scene/GameScreen.h"
#include "src/Screens/ScriptObject.h"

#include <memory>
#include <set>
#include <string>

class CGameObject;

class CScriptedGameScreen : public Tessarin::CGameScreen {
public:
    // Runs the file, then makes the script object by calling the global
    // function named after the class with the class name and this screen.
    CScriptedGameScreen(const std::string& scriptFile, const std::string& className);
    // "OnBeforeDestroy", then lets the script object go and collects
    // garbage twice.
    ~CScriptedGameScreen() override;

    // The base update, "OnUpdate", then the under-mouse test when the mouse
    // moved, then the left button over the object under the mouse.
    void Update(float dt) override;
    // Children draw themselves.
    void Render() override;
    void OnScreenActivated() override;
    void OnScreenDeactivated() override;
    void ButtonPress(const std::string& button) override;

    void ButtonPressed(const std::string& button) override;
    void ButtonReleased(const std::string& button) override;
    void ButtonMouseEnter(const std::string& button) override;
    void ButtonMouseLeave(const std::string& button) override;
    void ListboxItemSelected(const std::string& listbox, const std::string& item) override;

    // The object under the mouse as of the last mouse movement; null when
    // none, and null once that object was destroyed or deleted.
    CGameObject* GetObjectUnderMouse() const;
    // The under-mouse test passes over objects of that name from the next
    // mouse movement on.
    void IgnoreOnTestPoint(const std::string& name);
    const std::string& GetScriptFileName() const { return m_scriptFile; }
    const std::string& GetScreenClassName() const { return m_className; }
    // The script object; nil when there is none.
    luabind::object GetAssociatedLuaObject() const;

    // The topmost registered game object with an opaque texel at the screen
    // point: visible, not transparent, not ignored; the greatest screen z
    // wins, the first registered among equals. Null when none.
    CGameObject* FindObjectAt(float x, float y) const;

private:
    void SetObjectUnderMouse(CGameObject* object);

    std::string m_scriptFile;
    std::string m_className;
    Game::ScriptObject m_scriptObject;
    // Not owned; the lifeline tells whether the object still exists.
    CGameObject* m_objectUnderMouse = nullptr;
    std::shared_ptr<Tessarin::ScriptLifeline> m_objectUnderMouseLife;
    float m_lastMouseX = 0.0f;
    float m_lastMouseY = 0.0f;
    std::set<std::string> m_ignored;
};

// A new scripted screen, which the entity manager owns ("CreateScriptedScreen").
CScriptedGameScreen* CreateScriptedScreen(const std::string& scriptFile, const std::string& className);
