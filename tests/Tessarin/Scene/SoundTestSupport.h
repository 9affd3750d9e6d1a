// An engine object with an entity manager and an audio manager on the
// headless mixer, for the sound and movie entities: a frame advances the
// manual clock, the entity manager and the audio manager together, so stream
// positions, ends and fades follow the frames exactly.
#pragma once

#include "Tessarin/Audio/AudioManager.h"
#include "tests/Tessarin/Entities/EntityTestSupport.h"

#include "platform/common/clock.h"
#include "platform/common/platform_internal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace soundtest {

inline std::string AudioFixture(const char* name)
{
    return std::string(VEILMARK_FIXTURES) + "/audio/" + name;
}

// Base: entitytest::EntityEngine, or entitytest::StartedEngine where the
// entities draw.
template <class Base>
class AudioEngineOn : public Base {
public:
    AudioEngineOn()
    {
        platform::SetHeadless(true);
        platform::SetManualClock(5000);
        this->m_audioManager = new AudioManager();
        deviceOpen = this->m_audioManager->OpenDevice();
    }
    ~AudioEngineOn() override
    {
        // Entities first: their destructors stop their tracks.
        delete this->m_entityManager;
        this->m_entityManager = nullptr;
        delete this->m_audioManager;
        this->m_audioManager = nullptr;
    }
    AudioManager& Audio() { return *this->m_audioManager; }

    // One frame of `ms` milliseconds: the clock moves, then the entities and
    // the tracks update with that frame time.
    void Frame(uint32_t ms)
    {
        platform::AdvanceManualClock(ms);
        const float dt = float(ms) / 1000.0f;
        this->Manager().Update(dt);
        this->m_audioManager->Update(dt);
    }
    void Frames(int count, uint32_t ms)
    {
        for (int i = 0; i < count; ++i)
            Frame(ms);
    }

    bool deviceOpen = false;
};

typedef AudioEngineOn<entitytest::EntityEngine> AudioEngine;

}  // namespace soundtest
