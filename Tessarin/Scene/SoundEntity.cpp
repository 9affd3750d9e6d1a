#include "Tessarin/Scene/SoundEntity.h"

#include "Tessarin/Scene/EntityHandOver.h"
#include "Tessarin/Script/ScriptHost.h"

#include <cmath>

namespace Tessarin {

CSoundEntity::CSoundEntity(const std::string& trackName)
    : CTrackEntity(trackName, &AudioManager::FindSound)
{
}

CSoundEntity::~CSoundEntity()
{
    if (m_track)
        m_track->Stop();
}

void CSoundEntity::Update(float)
{
    if (!m_track || m_suspended || m_stopped)
        return;
    if (m_cyclic && !IsPlaying())
        m_track->Play(false);
}

void CSoundEntity::Stop()
{
    if (!IsPlaying())
        return;
    m_track->GetStream()->stop();
    m_suspended = true;
}

void CSoundEntity::Go()
{
    if (!m_track || !m_suspended || m_stopped)
        return;
    m_track->Play(false);
    m_suspended = false;
}

void CSoundEntity::PlaySound(bool cyclic)
{
    if (!m_track)
        return;
    m_track->Play(false);
    m_stopped = false;
    m_cyclic = cyclic;
}

void CSoundEntity::StopSound()
{
    if (!m_track)
        return;
    m_track->Stop();
    m_stopped = true;
}

void CSoundEntity::PauseSound()
{
    if (!m_track)
        return;
    m_track->Pause();
    m_stopped = true;
}

void CSoundEntity::SetVolume(float volume)
{
    if (volume == m_volume)
        return;
    // NaN compares unequal to everything: it stores the quietest volume.
    m_volume = std::isnan(volume) ? 0.001f : std::fmin(std::fmax(volume, 0.001f), 0.999f);
    if (!m_track)
        return;
    AudioManager* audio = RunningAudioManager();
    m_track->SetVolume(m_volume * (audio ? audio->GetSoundVolume() : 1.0f));
}

void CSoundEntity::SetFading(bool fading)
{
    if (m_track)
        m_track->SetFading(fading);
}

CSoundEntity* CreateSoundEntity(const std::string& trackName)
{
    return HandToEntityManager(new CSoundEntity(trackName));
}

}  // namespace Tessarin

namespace {

using Tessarin::CSoundEntity;

CSoundEntity* ScriptCreateSoundEntity(const std::string& trackName)
{
    return Tessarin::HandToEntityManagerFromScript(new CSoundEntity(trackName));
}

// Ownership: "CreateSoundEntity" hands its entity to the entity manager at
// once and the script gets a borrowed value (Tessarin/Script/
// ScriptTracked.h) that reports a script error once the manager has deleted
// the entity; before start-up, with no entity manager, the script value owns
// it. No script constructor. Stop, Go and the other entity methods come from
// the script base "CEntity" and reach the virtual operations.
bool RegisterSoundEntityBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<CSoundEntity, EbrelFramework::CEntity>("SoundEntity")
            .def("PlaySound", &CSoundEntity::PlaySound)
            .def("StopSound", &CSoundEntity::StopSound)
            .def("PauseSound", &CSoundEntity::PauseSound)
            .def("SetVolume", &CSoundEntity::SetVolume)
            .def("SetCyclic", &CSoundEntity::SetCyclic)
            .def("SetFadingRate", &CSoundEntity::SetFadingRate)
            .def("SetFading", &CSoundEntity::SetFading)
            .def("IsFading", &CSoundEntity::IsFading)
            .def("GetFadingRate", &CSoundEntity::GetFadingRate)
            .def("IsPlaying", &CSoundEntity::IsPlaying),
        luabind::def("CreateSoundEntity", &ScriptCreateSoundEntity)
    ];
    return true;
}

const bool s_soundEntityBindingsRegistered =
    RegisterBinding(BindingOrder::SoundEntity, &RegisterSoundEntityBindings);

}  // namespace
