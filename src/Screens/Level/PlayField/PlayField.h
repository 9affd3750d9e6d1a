// The play field of a level: the entity that holds the level's game objects
// by name, finds the object under the mouse once per frame and reports it to
// the level script, turns the mouse buttons into level-script calls, holds
// the tool in hand and picks objects to hint at. Each level screen creates
// one; scripts reach the newest through the global "play_field".
//
// Ownership: the field owns none of its objects (the entity manager owns
// every entity). Scripts may destroy an object at any time, the field's own
// or an ancestor; the field keeps each object's lifeline and forgets an
// object that was destroyed or deleted, so it never touches freed memory.
// The object under the mouse and the last hinted object are watched the same
// way, and so is the level screen.
#pragma once

#include "Tessarin/Core/Timer/Timer.h"
#include "Tessarin/Entities/Entity.h"
#include "engine2d/tarnVector.h"

#include <luabind/object.hpp>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CGameObject;
class CLevelScreen;
class CScriptedGameScreen;
class CTask;

namespace Tessarin {
class CAnimation;
}

class CPlayField : public EbrelFramework::CEntity {
public:
    // Hands the field to the entity manager and names it in the script
    // global "play_field".
    explicit CPlayField(CLevelScreen* levelScreen);
    // Saves the players first; the objects stay with the entity manager.
    ~CPlayField() override;

    // Object under the mouse, level-script calls, buttons, timer.
    void Update(float dt) override;
    // Pause and resume the field and its sound and movie descendants.
    void Stop() override;
    void Go() override;
    // A button (1 left, 2 right) went down (pressed) or up in this frame.
    virtual void OnMouseButton(int button, bool pressed);

    // A new object made by the application's factory (angle in degrees),
    // registered with the level screen and attached to the field; a taken
    // name gives the object that has it, with a Warning row.
    CGameObject* CreateObject(const std::string& name, const Tessarin::CAnimation& animation, float x, float y,
                              float z, float angle, float scaleX, float scaleY);
    bool HasObject(const std::string& name);
    // Null for a name the field does not hold.
    CGameObject* GetObject(const std::string& name);
    // RemoveObject, then Destroy.
    void DeleteObject(const std::string& name);
    // Takes the object out of the field (its level-screen registration and
    // its parent too) without destroying it; nothing for an unknown name.
    void RemoveObject(const std::string& name);
    // The topmost visible, opaque, not ignored object whose animation has an
    // opaque texel at the screen point; null when none.
    CGameObject* FindObjectByPos(const tarnVector& point);
    void UpdateObjectUnderMouse();
    // The greatest screen z of the objects; -1 without objects.
    float GetMaxObjectZ();

    void IgnoreOnTestPoint(const std::string& name);
    void DoNotIgnoreOnTestPoint(const std::string& name);
    bool IsIgnoredOnTestPoint(const std::string& name) const;
    void IgnoreTaskObjectsOnTestPoint(CTask task);
    void DoNotIgnoreTaskObjectsOnTestPoint(CTask task);

    // Null once the level screen was deleted.
    CLevelScreen* GetLevelScreen() const;
    Tessarin::Timer& GetTimer() { return m_timer; }
    // The objects in creation order (objects already deleted are dropped).
    const std::vector<CGameObject*>& GetObjects() const;

    // Takes a tool from the inventory (a name) or puts it back (empty).
    void SetTool(const std::string& name);
    const std::string& GetTool() const { return m_tool; }
    // The level script found the object: it is told, the level screen flies
    // the object to its task and the field lets go of it. An object that is
    // not in the field (found before, taken out, destroyed) is refused with
    // a Warning row.
    void OnObjectFound(CGameObject* object);
    // The level script found a tool: the inventory takes it, the level
    // script hears of it (on the field's timer when it has no object yet).
    void OnToolFound(const std::string& tool, CGameObject* first, CGameObject* second);
    // Picks an object to hint at; false when there is none.
    bool Hint();
    // Does nothing.
    void ShowWrongObjectEffect() {}

    // While set, every change of the object under the mouse is printed on
    // the console.
    static bool GetTrackObjectUnderMouse() { return s_trackObjectUnderMouse; }
    static void SetTrackObjectUnderMouse(bool track) { s_trackObjectUnderMouse = track; }

private:
    // An object pointer together with the object's lifeline: Get gives null
    // once the object was deleted or destroyed.
    class Watched {
    public:
        Watched() = default;
        explicit Watched(CGameObject* object) { Set(object); }
        void Set(CGameObject* object);
        CGameObject* Get() const;
        // Whether the object still exists (destroyed or not).
        bool Exists() const;
        // The pointer as stored, for comparisons only.
        CGameObject* Raw() const { return m_object; }
        void Reset() { Set(nullptr); }

    private:
        CGameObject* m_object = nullptr;
        std::shared_ptr<Tessarin::ScriptLifeline> m_life;
    };

    // Drops the objects that are gone: with destroyed set, also those a
    // script destroyed that the entity manager has not deleted yet.
    void Forget(bool destroyed);
    // The part of Forget that readers may run: deleted objects leave the
    // lists.
    void DropDeleted(bool destroyed) const;
    void ReindexFrom(size_t at) const;
    CScriptedGameScreen* GetPanel() const;
    CScriptedGameScreen* GetInventory() const;
    luabind::object GetLevelScript() const;
    luabind::object GetInventoryScript() const;
    CGameObject* GetToolObject(const std::string& name);
    void OnDeferredToolFound(const std::shared_ptr<Watched>& first, bool hadFirst);

    // Mutable so that a const reader can drop deleted objects first.
    mutable std::vector<CGameObject*> m_objects;
    mutable std::map<std::string, size_t> m_index;
    CLevelScreen* m_levelScreen;
    Watched m_objectUnderMouse;
    float m_prevMouseX = 0.0f;
    float m_prevMouseY = 0.0f;
    std::string m_tool;
    Watched m_lastHinted;
    std::set<std::string> m_ignored;
    Tessarin::Timer m_timer;

    // Lifelines of the listed objects, in step with m_objects.
    mutable std::vector<std::shared_ptr<Tessarin::ScriptLifeline>> m_lives;
    std::shared_ptr<Tessarin::ScriptLifeline> m_levelScreenLife;

    static bool s_trackObjectUnderMouse;
};
