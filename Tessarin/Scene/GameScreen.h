// A script screen that keeps a registry of game objects by name: it creates
// them through the application's game-object factory, attaches them to
// itself (so the screen's fades, stops and destruction reach them) and finds
// them by name. The objects are entities the entity manager owns; the
// registry only points at them, and an object that goes takes itself out.
#pragma once

#include "Tessarin/Scene/GameObjectBase.h"
#include "Tessarin/Scene/ScreenEx.h"

#include <string>
#include <vector>

namespace Tessarin {

class CGameScreen : public CScreenEx, public CGameObjectOwner {
public:
    explicit CGameScreen(const std::string& name);
    // Empties the registry (each object's owner screen cleared) first.
    ~CGameScreen() override;

    // Appends the object, makes this screen its owner and attaches it here.
    // An object another game screen holds leaves that registry first, and
    // one already held here is not entered twice.
    void RegisterGameObject(CGameObjectBase* object);
    // Removes the object's entry and clears its owner screen; the object
    // stays attached. An object not in the registry is left alone.
    void UnregisterGameObject(CGameObjectBase* object) override;

    // The first registered object of that name; null when there is none.
    CGameObjectBase* GetObject(const std::string& name) const;
    const std::vector<CGameObjectBase*>& GetObjects() const { return m_objects; }
    bool HasObject(const std::string& name) const { return GetObject(name) != nullptr; }

    // A new object from the application's factory (the angle in degrees),
    // registered here; null without a factory or when it makes none. A name
    // already registered is not refused: GetObject keeps finding the older.
    CGameObjectBase* CreateObject(const std::string& name, const CAnimation& animation, float x, float y, float z,
                                  float angle, float scaleX, float scaleY);
    // Unregisters and detaches the object of that name; nothing for a name
    // no registered object has.
    void RemoveObject(const std::string& name);
    // RemoveObject, then destroys the object.
    void DeleteObject(const std::string& name);

private:
    std::vector<CGameObjectBase*> m_objects;
};

}  // namespace Tessarin
