#include "Tessarin/Scene/MusicEntity.h"

#include "Tessarin/Scene/EntityHandOver.h"
#include "Tessarin/Script/ScriptHost.h"

namespace Tessarin {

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
// "CEntity". The "PlayMusic" forms are told apart by their argument count.
bool RegisterMusicEntityBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<CMusicEntity, EbrelFramework::CEntity>("MusicEntity")
            .def("PlayMusic", (void (CMusicEntity::*)(bool)) & CMusicEntity::PlayMusic)
            .def("PlayMusic", (void (CMusicEntity::*)(bool, const std::string&)) & CMusicEntity::PlayMusic)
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
