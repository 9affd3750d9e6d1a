/*
 * Holds the one registry, which is made on first use and deleted at exit; Add keeps the pending
 * functions sorted by rank, and Flush runs them in that order.
 */
#include "Tessarin/Script/BindingRegistry.h"

#include <cstdlib>

namespace {
BindingRegistry* s_registry = nullptr;
}

BindingRegistry* BindingRegistry::GetInstance()
{
    if (!s_registry) {
        s_registry = new BindingRegistry();
        std::atexit(&BindingRegistry::DestroyInstance);
    }
    return s_registry;
}

void BindingRegistry::DestroyInstance()
{
    delete s_registry;
    s_registry = nullptr;
}

void BindingRegistry::Add(const BindingFunction& function, BindingOrder order)
{
    auto it = m_pending.end();
    // Steps back only past later ranks, so equal ranks keep the order they were added in: rank 2
    // added to ranks 1 and 3 goes between them.
    while (it != m_pending.begin() && static_cast<int>((it - 1)->order) > static_cast<int>(order))
        --it;
    m_pending.insert(it, Entry{order, function});
}

void BindingRegistry::Flush()
{
    if (m_pending.empty())
        return;
    std::vector<Entry> running;
    running.swap(m_pending);
    for (const Entry& entry : running)
        entry.function();
}

bool RegisterBinding(const BindingFunction& function)
{
    BindingRegistry::GetInstance()->Add(function);
    return true;
}

bool RegisterBinding(BindingOrder order, const BindingFunction& function)
{
    BindingRegistry::GetInstance()->Add(function, order);
    return true;
}
