#include "Tessarin/Scene/AmbientSoundEntity.h"

#include "Tessarin/Scene/EntityHandOver.h"
#include "Tessarin/Script/ScriptHost.h"

namespace Tessarin {

CAmbientSoundEntity::CAmbientSoundEntity(const std::string& trackName)
    : CMusicTrackEntity(trackName, &AudioManager::FindAmbient)
{
}

CAmbientSoundEntity* CreateAmbientSoundEntity(const std::string& trackName)
{
    return HandToEntityManager(new CAmbientSoundEntity(trackName));
}

}  // namespace Tessarin

namespace {

using Tessarin::CAmbientSoundEntity;

CAmbientSoundEntity* ScriptCreateAmbientSoundEntity(const std::string& trackName)
{
    return Tessarin::HandToEntityManagerFromScript(new CAmbientSoundEntity(trackName));
}

// Ownership: "CreateAmbientSoundEntity" hands its entity to the entity
// manager at once; the script holds a borrowed value (see the sound entity's
// binding). No script constructor; the entity methods come from the script
// base "CEntity".
bool RegisterAmbientSoundEntityBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<CAmbientSoundEntity, EbrelFramework::CEntity>("AmbientSoundEntity")
            .def("PlayAmbientSound", &CAmbientSoundEntity::PlayAmbientSound)
            .def("StopAmbientSound", &CAmbientSoundEntity::StopAmbientSound)
            .def("PauseAmbientSound", &CAmbientSoundEntity::PauseAmbientSound)
            .def("SetVolume", &CAmbientSoundEntity::SetVolume)
            .def("SetFadingRate", &CAmbientSoundEntity::SetFadingRate)
            .def("GetFadingRate", &CAmbientSoundEntity::GetFadingRate)
            .def("IsFading", &CAmbientSoundEntity::IsFading)
            .def("IsPlaying", &CAmbientSoundEntity::IsPlaying),
        luabind::def("CreateAmbientSoundEntity", &ScriptCreateAmbientSoundEntity)
    ];
    return true;
}

const bool s_ambientSoundEntityBindingsRegistered =
    RegisterBinding(BindingOrder::AmbientSoundEntity, &RegisterAmbientSoundEntityBindings);

}  // namespace
