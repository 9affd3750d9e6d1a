#include "Tessarin/Scene/GameScreen.h"

#include "Tessarin/Core/Application.h"
#include "Tessarin/Script/BindingRegistry.h"
#include "Tessarin/Script/ScriptHost.h"

#include <algorithm>

namespace Tessarin {

CGameScreen::CGameScreen(const std::string& name) : CScreenEx(name)
{
    m_objects.reserve(100);
}

CGameScreen::~CGameScreen()
{
    while (!m_objects.empty())
        UnregisterGameObject(m_objects.back());
}

void CGameScreen::RegisterGameObject(CGameObjectBase* object)
{
    if (!object)
        return;
    if (object->GetOwner() != this) {
        // One registry at a time: the old one would keep a pointer that the
        // object's deletion no longer clears.
        if (CGameObjectOwner* other = dynamic_cast<CGameObjectOwner*>(object->GetOwner()))
            other->UnregisterGameObject(object);
        m_objects.push_back(object);
    } else if (std::find(m_objects.begin(), m_objects.end(), object) == m_objects.end()) {
        m_objects.push_back(object);
    }
    object->SetOwner(this);
    object->AttachTo(this);
}

void CGameScreen::UnregisterGameObject(CGameObjectBase* object)
{
    auto found = std::find(m_objects.begin(), m_objects.end(), object);
    if (found == m_objects.end())
        return;
    m_objects.erase(found);
    if (object->GetOwner() == this)
        object->SetOwner(nullptr);
}

CGameObjectBase* CGameScreen::GetObject(const std::string& name) const
{
    for (CGameObjectBase* object : m_objects)
        if (object->GetName() == name)
            return object;
    return nullptr;
}

CGameObjectBase* CGameScreen::CreateObject(const std::string& name, const CAnimation& animation, float x, float y,
                                           float z, float angle, float scaleX, float scaleY)
{
    CApplication* application = CApplication::GetInstance();
    boost::shared_ptr<CFactoryBase> factory = application ? application->GetObjectFactory()
                                                          : boost::shared_ptr<CFactoryBase>();
    if (!factory)
        return nullptr;
    const float radians = float(double(angle) * 3.1415927410125732 / 180.0);
    CGameObjectBase* object = factory->Create(name, animation, x, y, z, radians, scaleX, scaleY);
    RegisterGameObject(object);
    return object;
}

void CGameScreen::RemoveObject(const std::string& name)
{
    CGameObjectBase* object = GetObject(name);
    if (!object)
        return;
    UnregisterGameObject(object);
    object->Detach();
}

void CGameScreen::DeleteObject(const std::string& name)
{
    CGameObjectBase* object = GetObject(name);
    if (!object)
        return;
    UnregisterGameObject(object);
    object->Detach();
    object->Destroy();
}

}  // namespace Tessarin

namespace {

using Tessarin::CGameScreen;

// Game screens are entities that the entity manager owns from their
// construction on; the class has no script constructor (the game's screens
// derive from it). Objects given to scripts ("GetObject", "CreateObject")
// are borrowed values of entities the entity manager owns; a name that no
// registered object has gives nil.
bool RegisterGameScreenBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<CGameScreen, Tessarin::CScreenEx>("CGameScreen")
            .def("GetObject", &CGameScreen::GetObject)
            .def("CreateObject", &CGameScreen::CreateObject)
            .def("HasObject", &CGameScreen::HasObject)
            .def("DeleteObject", &CGameScreen::DeleteObject)
            .def("RemoveObject", &CGameScreen::RemoveObject)
            .def("UnregisterGameObject", &CGameScreen::UnregisterGameObject)
            .def("RegisterGameObject", &CGameScreen::RegisterGameObject)
    ];
    return true;
}

const bool s_gameScreenBindingsRegistered = RegisterBinding(BindingOrder::GameScreen, &RegisterGameScreenBindings);

}  // namespace
