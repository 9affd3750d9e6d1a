#include "Tessarin/Entities/EntityManager.h"

#include "Tessarin/Entities/Entity.h"
#include "Tessarin/System/GameLog.h"

#include <algorithm>
#include <cmath>

using EbrelFramework::CEntity;
using Ownership = Tessarin::CScriptTracked::Ownership;

namespace {

const size_t kReserved = 2048;

// Render-order keys: NaN sorts as 0, so the order is total.
float OrderKey(float value)
{
    return std::isnan(value) ? 0.0f : value;
}

}  // namespace

EntityManager::EntityManager()
{
    m_entities.reserve(kReserved);
    m_renderList.reserve(kReserved);
    m_pending.reserve(kReserved);
}

EntityManager::~EntityManager()
{
    DeleteEntities();
    m_tearingDown = true;
    // What is left belongs to others (a script, program code): it no longer
    // refers to this manager.
    for (CEntity* entity : m_renderList) {
        entity->m_inRenderList = false;
        entity->m_listedIn = nullptr;
    }
    for (CEntity* entity : m_screenStack) {
        entity->m_stackEntries = 0;
        entity->m_listedIn = nullptr;
    }
}

void EntityManager::DeleteEntities()
{
    const bool tearingDown = m_tearingDown;
    m_tearingDown = true;
    // Each entity leaves its list before it is deleted; the others stay where
    // they are, so destructors that reach the manager find them.
    while (!m_entities.empty()) {
        CEntity* entity = m_entities.front();
        m_entities.erase(m_entities.begin());
        entity->SetOwnership(Ownership::Program);
        delete entity;
    }
    while (!m_pending.empty()) {
        CEntity* entity = m_pending.front();
        m_pending.erase(m_pending.begin());
        entity->SetOwnership(Ownership::Program);
        delete entity;
    }
    m_tearingDown = tearingDown;
}

bool EntityManager::AddEntity(CEntity* entity)
{
    if (!entity) {
        GameLog::GetInstance()->Warning("EntityManager: refused to take a null entity.");
        return false;
    }
    if (entity->GetOwnership() == Ownership::Manager) {
        GameLog::GetInstance()->Warning("EntityManager: entity \"" + entity->GetFullName() +
                                        "\" was handed over a second time; refused.");
        return false;
    }
    if (!entity->IsAlive()) {
        GameLog::GetInstance()->Warning("EntityManager: entity \"" + entity->GetFullName() +
                                        "\" is destroyed; refused.");
        return false;
    }
    // A script's entity becomes the manager's: its script values let go.
    entity->SetOwnership(Ownership::Manager);
    entity->m_orderStamp = ++m_lastStamp;
    m_pending.push_back(entity);
    Listed(entity);
    entity->OnRegistered();
    return true;
}

bool EntityManager::RemovePending(CEntity* entity)
{
    auto it = std::find(m_pending.begin(), m_pending.end(), entity);
    if (it == m_pending.end())
        return false;
    m_pending.erase(it);
    entity->SetOwnership(Ownership::Program);
    MaybeUnlisted(entity);
    return true;
}

bool EntityManager::Owns(const CEntity* entity) const
{
    return std::find(m_entities.begin(), m_entities.end(), entity) != m_entities.end() ||
           std::find(m_pending.begin(), m_pending.end(), entity) != m_pending.end();
}

void EntityManager::Update(float dt)
{
    // Sweep: destroyed entities leave the stack and the render list, then are
    // deleted.
    m_inSweep = true;
    for (m_sweepAt = 0; m_sweepAt < static_cast<long>(m_entities.size());) {
        CEntity* entity = m_entities[m_sweepAt];
        if (entity->IsAlive()) {
            ++m_sweepAt;
            continue;
        }
        EraseAdmitted(m_sweepAt);
        entity->SetOwnership(Ownership::Program);
        // A destroyed screen is not told it leaves the top; the screen that
        // becomes the top is told it is active.
        if (entity->m_stackEntries > 0)
            TakeOutOfStack(entity, false, true);
        if (entity->m_inRenderList)
            EraseFromRenderList(entity);
        delete entity;
    }
    m_inSweep = false;

    // Updates in admission order, of the entities admitted before this pass.
    m_inUpdate = true;
    m_updateEnd = static_cast<long>(m_entities.size());
    for (m_updateAt = 0; m_updateAt < m_updateEnd; ++m_updateAt) {
        CEntity* entity = m_entities[m_updateAt];
        if (entity->IsUpdating())
            entity->Update(dt);
    }
    m_inUpdate = false;

    // Admission of what was handed over since the last update.
    for (size_t i = 0; i < m_pending.size(); ++i) {
        CEntity* entity = m_pending[i];
        m_entities.push_back(entity);
        entity->UpdateActive();
    }
    m_pending.clear();
}

void EntityManager::Render()
{
    if (m_dirty)
        SortRenderList();
    m_inRender = true;
    for (m_renderAt = 0; m_renderAt < static_cast<long>(m_renderList.size()); ++m_renderAt) {
        CEntity* entity = m_renderList[m_renderAt];
        if (entity->IsAlive())
            entity->Render();
    }
    m_inRender = false;
}

void EntityManager::AddToRenderList(CEntity* entity)
{
    if (!entity || entity->m_inRenderList)
        return;
    m_renderList.push_back(entity);
    entity->m_inRenderList = true;
    if (entity->m_orderStamp == 0)
        entity->m_orderStamp = ++m_lastStamp;
    Listed(entity);
    m_dirty = true;
}

void EntityManager::RemoveFromRenderList(CEntity* entity)
{
    if (!entity || !entity->m_inRenderList)
        return;
    EraseFromRenderList(entity);
    MaybeUnlisted(entity);
}

bool EntityManager::CompareRenderOrder(const CEntity* a, const CEntity* b)
{
    const float la = OrderKey(a->GetLayer());
    const float lb = OrderKey(b->GetLayer());
    if (la != lb)
        return la < lb;
    return OrderKey(a->GetScrZ()) < OrderKey(b->GetScrZ());
}

void EntityManager::SortRenderList()
{
    // The keys walk parent chains: take them once per entity, not once per
    // comparison.
    struct Keyed {
        float layer;
        float z;
        uint64_t stamp;
        CEntity* entity;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(m_renderList.size());
    for (CEntity* entity : m_renderList)
        keyed.push_back(Keyed{OrderKey(entity->GetLayer()), OrderKey(entity->GetScrZ()),
                              entity->m_orderStamp, entity});
    // Entities of one manager never share a stamp; any other tie keeps the
    // list's order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.layer != b.layer)
            return a.layer < b.layer;
        if (a.z != b.z)
            return a.z < b.z;
        return a.stamp < b.stamp;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        m_renderList[i] = keyed[i].entity;
    m_dirty = false;
}

void EntityManager::PushScreen(CEntity* entity)
{
    if (!entity)
        return;
    if (!m_screenStack.empty())
        m_screenStack.back()->OnScreenDeactivated();
    m_screenStack.push_back(entity);
    ++entity->m_stackEntries;
    Listed(entity);
    entity->OnScreenActivated();
}

void EntityManager::RemoveScreen(CEntity* entity)
{
    if (!entity || m_screenStack.empty())
        return;
    // The removed screen is told first, whether it is the top or not, and
    // even when it is not in the stack at all.
    entity->OnScreenDeactivated();
    if (entity->m_stackEntries == 0)
        return;
    TakeOutOfStack(entity, false, true);
    MaybeUnlisted(entity);
}

CEntity* EntityManager::FindEntity(const std::string& name) const
{
    if (name.empty())
        return nullptr;
    for (CEntity* entity : m_entities)
        if (entity->GetFullName() == name)
            return entity;
    return nullptr;
}

void EntityManager::Forget(CEntity* entity)
{
    if (entity->GetOwnership() == Ownership::Manager) {
        // Deleted by someone else while the manager held it: at least no
        // list keeps it.
        auto pending = std::find(m_pending.begin(), m_pending.end(), entity);
        if (pending != m_pending.end())
            m_pending.erase(pending);
        auto admitted = std::find(m_entities.begin(), m_entities.end(), entity);
        if (admitted != m_entities.end())
            EraseAdmitted(admitted - m_entities.begin());
    }
    if (entity->m_inRenderList)
        EraseFromRenderList(entity);
    // The entity is past its own destructor's body: it is not told it leaves
    // the top, but the screen that becomes the top is.
    if (entity->m_stackEntries > 0)
        TakeOutOfStack(entity, false, !m_tearingDown);
    entity->m_listedIn = nullptr;
}

void EntityManager::TakeOutOfStack(CEntity* entity, bool deactivate, bool activate)
{
    if (m_screenStack.empty())
        return;
    if (deactivate && m_screenStack.back() == entity)
        entity->OnScreenDeactivated();
    // The call may have changed the stack.
    const bool wasTop = !m_screenStack.empty() && m_screenStack.back() == entity;
    m_screenStack.erase(std::remove(m_screenStack.begin(), m_screenStack.end(), entity),
                        m_screenStack.end());
    entity->m_stackEntries = 0;
    if (activate && wasTop && !m_screenStack.empty())
        m_screenStack.back()->OnScreenActivated();
}

void EntityManager::EraseFromRenderList(CEntity* entity)
{
    entity->m_inRenderList = false;
    auto it = std::find(m_renderList.begin(), m_renderList.end(), entity);
    if (it == m_renderList.end())
        return;
    const long at = it - m_renderList.begin();
    m_renderList.erase(it);
    if (m_inRender && at <= m_renderAt)
        --m_renderAt;
}

void EntityManager::EraseAdmitted(long at)
{
    m_entities.erase(m_entities.begin() + at);
    if (m_inSweep && at < m_sweepAt)
        --m_sweepAt;
    if (m_inUpdate) {
        if (at < m_updateEnd)
            --m_updateEnd;
        if (at <= m_updateAt)
            --m_updateAt;
    }
}

void EntityManager::Listed(CEntity* entity)
{
    entity->m_listedIn = this;
}

void EntityManager::MaybeUnlisted(CEntity* entity)
{
    if (entity->m_listedIn == this && !entity->m_inRenderList && entity->m_stackEntries == 0 &&
        entity->GetOwnership() != Ownership::Manager)
        entity->m_listedIn = nullptr;
}
