// An engine object with an entity manager, and an entity that records what
// the manager and its relatives do to it.
#pragma once

#include "Tessarin/Core/Engine.h"
#include "Tessarin/Entities/Entity.h"
#include "Tessarin/Entities/EntityManager.h"
#include "engine2d/TARN_Impl.h"
#include "headless.h"

#include <functional>
#include <string>
#include <vector>

namespace entitytest {

// The engine's start-up makes the entity manager; here the test does.
class EntityEngine : public EbrelFramework::CEngine {
public:
    EntityEngine() { m_entityManager = new EntityManager(); }
    ~EntityEngine() override
    {
        delete m_entityManager;
        m_entityManager = nullptr;
    }
    EntityManager& Manager() { return *m_entityManager; }
};

// Appends "<name>:<event>" to a shared journal; hooks let a test act from
// inside an update or a screen notification.
class Recorder : public EbrelFramework::CEntity {
public:
    Recorder(const std::string& name, std::vector<std::string>* journal) : m_journal(journal)
    {
        SetName(name);
    }
    ~Recorder() override { Note("deleted"); }

    void Update(float) override
    {
        Note("update");
        if (onUpdate)
            onUpdate();
    }
    void Render() override { Note("render"); }
    void OnScreenActivated() override { Note("activated"); }
    void OnScreenDeactivated() override
    {
        Note("deactivated");
        if (onDeactivated)
            onDeactivated();
    }
    void OnRegistered() override { Note("registered"); }

    std::function<void()> onUpdate;
    std::function<void()> onDeactivated;

private:
    void Note(const char* what)
    {
        if (m_journal)
            m_journal->push_back(GetName() + ":" + what);
    }
    std::vector<std::string>* m_journal;
};

}  // namespace entitytest


namespace entitytest {

// The engine interface started headless and windowed on the software device,
// so that drawing, clipping and the cursor work as in the game.
class StartedEngine : public EntityEngine {
public:
    StartedEngine(int width = 64, int height = 48)
    {
        platform::headless::Enable();
        TARN_Impl* tarn = GetTarn();
        tarn->System_SetStateBool(TARN_WINDOWED, true);
        tarn->System_SetStateBool(TARN_USESOUND, false);
        tarn->System_SetStateInt(TARN_SCREENWIDTH, width);
        tarn->System_SetStateInt(TARN_SCREENHEIGHT, height);
        started = tarn->System_Initiate();
    }
    ~StartedEngine() override
    {
        if (started)
            GetTarn()->System_Shutdown();
    }
    bool started = false;
};

}  // namespace entitytest
