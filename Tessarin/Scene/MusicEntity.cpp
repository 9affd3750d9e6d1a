#include "Tessarin/Scene/MusicEntity.h"

#include "Tessarin/Scene/EntityHandOver.h"
#include "Tessarin/Script/ScriptHost.h"

#include <memory>
#include <new>

namespace Tessarin {

namespace {

// A script object kept for a call at the music's end, which may come after
// the state it belongs to was closed: then it is neither called nor let go
// (the state freed it already).
class KeptScriptObject {
public:
    explicit KeptScriptObject(const luabind::object& object) : m_stateNumber(ScriptHost::GetStateNumber())
    {
        new (&m_object) luabind::object(object);
    }
    ~KeptScriptObject()
    {
        if (IsUsable())
            m_object.~object();
    }
    KeptScriptObject(const KeptScriptObject&) = delete;
    KeptScriptObject& operator=(const KeptScriptObject&) = delete;

    bool IsUsable() const { return m_stateNumber == ScriptHost::GetStateNumber(); }
    const luabind::object& Get() const { return m_object; }

private:
    unsigned m_stateNumber;
    // Destroyed by hand, and only while its state is open.
    union {
        luabind::object m_object;
    };
};

}  // namespace

CMusicEntity::CMusicEntity(const std::string& trackName)
    : CMusicTrackEntity(trackName, &AudioManager::FindMusic)
{
}

void CMusicEntity::PlayMusic(bool fade)
{
    PlayTrack(fade, EbrelFramework::CMusicTrack::EndCallback());
}

void CMusicEntity::PlayMusic(bool fade, const std::string& function)
{
    PlayTrack(fade, [function] { ScriptHost::GetInstance()->CallFunction(function); });
}

void CMusicEntity::PlayMusic(bool fade, const std::string& function, const luabind::object& object)
{
    const std::shared_ptr<KeptScriptObject> kept = std::make_shared<KeptScriptObject>(object);
    PlayTrack(fade, [function, kept] {
        if (kept->IsUsable())
            CallScriptFunction(kept->Get(), function);
    });
}

CMusicEntity* CreateMusicEntity(const std::string& trackName)
{
    return HandToEntityManager(new CMusicEntity(trackName));
}

}  // namespace Tessarin

namespace {

using Tessarin::CMusicEntity;

CMusicEntity* ScriptCreateMusicEntity(const std::string& trackName)
{
    return Tessarin::HandToEntityManagerFromScript(new CMusicEntity(trackName));
}

// Ownership: "CreateMusicEntity" hands its entity to the entity manager at
// once; the script holds a borrowed value (see the sound entity's binding).
// No script constructor; the entity methods come from the script base
// "CEntity". The "PlayMusic" forms are told apart by their argument count;
// the third keeps the script object it is given (a reference of the script
// state, not owned by the entity's track beyond the state's life).
bool RegisterMusicEntityBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<CMusicEntity, EbrelFramework::CEntity>("MusicEntity")
            .def("PlayMusic", (void (CMusicEntity::*)(bool)) & CMusicEntity::PlayMusic)
            .def("PlayMusic", (void (CMusicEntity::*)(bool, const std::string&)) & CMusicEntity::PlayMusic)
            .def("PlayMusic", (void (CMusicEntity::*)(bool, const std::string&, const luabind::object&)) &
                                  CMusicEntity::PlayMusic)
            .def("StopMusic", &CMusicEntity::StopMusic)
            .def("PauseMusic", &CMusicEntity::PauseMusic)
            .def("SetVolume", &CMusicEntity::SetVolume)
            .def("SetFadingRate", &CMusicEntity::SetFadingRate)
            .def("GetFadingRate", &CMusicEntity::GetFadingRate)
            .def("IsFading", &CMusicEntity::IsFading)
            .def("IsPlaying", &CMusicEntity::IsPlaying),
        luabind::def("CreateMusicEntity", &ScriptCreateMusicEntity)
    ];
    return true;
}

const bool s_musicEntityBindingsRegistered =
    RegisterBinding(BindingOrder::MusicEntity, &RegisterMusicEntityBindings);

}  // namespace
