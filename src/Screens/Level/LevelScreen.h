// A level of the game: the screen on which the player hunts hidden objects.
// Its behaviour is a script class of the level's own script file; the
// screen makes the script object, forwards its button presses to it and
// gives it three companions, made in its constructor and attached to it: the
// play field (the level's game objects and the mouse), the panel (the task
// list, script class "CPanel") and the inventory (the tools, "CInventory").
// It keeps its own copies of the level's tasks, answers questions about
// them, and flies each found object to its caption on the panel.
//
// The companions and the objects in flight are entities the entity manager
// owns; a script may destroy any of them at any time, so the screen holds
// them with their lifelines and forgets each one that goes.
#pragma once

#include "Tessarin/Scene/GameScreen.h"
#include "src/Screens/Level/Task.h"
#include "src/Screens/ScriptObject.h"

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CGameObject;
class CPlayField;
class CScriptedGameScreen;

class CLevelScreen : public Tessarin::CGameScreen {
public:
    // Builds the play field, the inventory and the panel, runs the level's
    // script file, makes the script object (the global function named after
    // the class, called with the class name), lets the panel fill its task
    // list, saves the players and restarts resource preloading.
    CLevelScreen(const std::string& className, const std::string& scriptFile);
    // "OnDestroy" on the script object, then lets everything go. The
    // companions are not destroyed here (DestroySelf does that).
    ~CLevelScreen() override;

    // A copy of the task goes to the end of the list; each of its objects
    // still to find now belongs to it (a later task takes a name over).
    void AddTask(const CTask& task);
    bool IsTaskObject(const std::string& name) const;
    // Some task still has objects to find.
    bool HasTaskObjects() const;
    int GetNTasks() const { return static_cast<int>(m_tasks.size()); }
    // The level's task that holds the object; null when none does.
    CTask* FindTask(const std::string& objectName);
    // The same for callers that know the object is a task object; a name of
    // no task gives a task with no keys and no objects (logged).
    CTask& GetTask(const std::string& objectName);
    bool HasTask(const CTask& task) const { return HasTask(task.GetTextSingular()); }
    // Compares the singular keys only.
    bool HasTask(const std::string& key) const;
    const std::list<CTask>& GetTasks() const { return m_tasks; }

    // The companions; null once a script destroyed one.
    CScriptedGameScreen* GetPanel() const;
    CScriptedGameScreen* GetInventory() const;
    CPlayField* GetPlayField() const;

    // The level's script object; nil when there is none.
    luabind::object GetScriptObject() const { return m_scriptObject.Get(); }

    // The found-object flight: the task update, the pulse and the path to
    // the caption, the trail after 1.1 s and the arrival after 1.85 s, and
    // "OnLastItemFound" at once when no task object is left to find.
    void OnObjectFound(CGameObject* object);
    // The arrival: the caption updated, the object faded out and given back
    // to the play field, "OnObjectReachPanel", and "OnAllItemsFound" when it
    // was the last.
    void OnObjectReachPanel(CGameObject* object);
    // "OnAllItemsFound" when nothing flies and no task object is left.
    void CheckAllItemsFound();
    // The objects whose flight has not ended, in the order they were found.
    std::vector<CGameObject*> GetObjectsInFlight() const;

    void Update(float dt) override;
    void Render() override;
    void OnScreenActivated() override;
    void OnScreenDeactivated() override;
    void ButtonPress(const std::string& button) override;
    void ButtonPressed(const std::string& button) override;
    void ButtonReleased(const std::string& button) override;
    void ButtonMouseEnter(const std::string& button) override;
    void ButtonMouseLeave(const std::string& button) override;

    // Destroys the screen with everything on it, the objects in flight
    // included, and takes their particle trails down.
    virtual void DestroySelf();

private:
    // An entity the screen points at without owning it.
    template <class T>
    struct Held {
        T* entity = nullptr;
        std::shared_ptr<Tessarin::ScriptLifeline> life;
        T* Get() const { return entity && life && life->alive ? entity : nullptr; }
        void Set(T* e);
    };
    struct Flight {
        CGameObject* object;
        std::shared_ptr<Tessarin::ScriptLifeline> life;
    };

    // The arrival of an object that a script destroyed while it flew: its
    // task goes on as if it had reached the panel (the caption updated, and
    // "OnAllItemsFound" when it was the last), so that the level can end.
    void OnFlightLost(const std::shared_ptr<Tessarin::ScriptLifeline>& life, const std::string& name);
    // Takes the flight of the object with that lifeline out of the objects
    // in flight.
    void EndFlight(const std::shared_ptr<Tessarin::ScriptLifeline>& life);
    // The object when it is still in flight and alive.
    bool IsInFlight(const CGameObject* object) const;

    Held<CPlayField> m_playField;
    Held<CScriptedGameScreen> m_panel;
    Held<CScriptedGameScreen> m_inventory;
    std::list<CTask> m_tasks;
    std::map<std::string, CTask*> m_taskByObject;
    std::vector<Flight> m_inFlight;
    Game::ScriptObject m_scriptObject;
    CTask m_noTask{std::string()};
};

// Builds the level, makes it the game manager's current screen and calls
// its script object's "OnLoaded" ("load_level"); true then. A level whose
// script made no level object (its file missing, damaged or raising, or its
// class undefined) cannot be played: it is taken down again without
// becoming current, "Log.html" says why, and the result is false, so that
// the scripts can take the player elsewhere.
bool LoadLevel(const std::string& className, const std::string& scriptFile);
