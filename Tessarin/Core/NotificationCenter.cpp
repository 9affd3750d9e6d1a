#include "Tessarin/Core/NotificationCenter.h"

#include "Tessarin/Core/ScriptInvocationArg.h"
#include "Tessarin/Entities/Entity.h"
#include "Tessarin/Script/BindingRegistry.h"
#include "Tessarin/Script/ScriptHost.h"

#include <luabind/detail/class_registry.hpp>

#include <algorithm>

namespace Tessarin {

CNotification* CNotification::Create(const std::string& name, CRefCounter* object)
{
    CNotification* notification = new CNotification();
    notification->m_name = name;
    notification->m_object = object;
    return notification;
}

bool CNotificationHandler::Matches(const CNotification& notification) const
{
    if (!m_name.empty() && m_name != notification.GetName())
        return false;
    return !m_object || m_object == notification.GetObject();
}

CNotificationCenter* CNotificationCenter::GetInstance()
{
    // Lives until the process ends; nothing deletes it.
    static CNotificationCenter* s_center = new CNotificationCenterImpl();
    return s_center;
}

void CNotificationCenter::AddObserver(const std::string& functionName, const std::string& notificationName,
                                      CRefCounter* object)
{
    AddObserver(new CScriptInvocationArg<CNotification*>(functionName), notificationName, object);
}

void CNotificationCenter::PostNotification(const std::string& name, CRefCounter* object)
{
    // The poster's own reference, given back without deleting: the
    // notification's reference is then never the last one.
    if (object)
        object->AddRef();
    {
        CPointer<CNotification> notification(CNotification::Create(name, object));
        PostNotification(notification.Get());
    }
    if (object)
        object->Release();
}

void CNotificationCenterImpl::AddObserver(CNotificationCallback* callback, const std::string& notificationName,
                                          CRefCounter* object)
{
    if (!callback)
        return;
    m_handlers.push_back(CPointer<CNotificationHandler>(new CNotificationHandler(callback, notificationName, object)));
}

void CNotificationCenterImpl::PostNotification(CNotification* notification)
{
    if (!notification || notification->GetName().empty())
        return;
    ++m_delivering;
    // By index: handlers appended by an observer are reached by this walk,
    // and removed ones stay in place (marked) until the walk is over.
    for (size_t i = 0; i < m_handlers.size(); ++i) {
        // Held here, so a handler that removes itself lives until its call
        // has returned.
        CPointer<CNotificationHandler> handler = m_handlers[i];
        if (handler->m_removed || !handler->Matches(*notification))
            continue;
        CPointer<CNotificationCallback> callback = handler->m_callback;
        callback->Invoke(notification);
    }
    if (--m_delivering == 0) {
        m_handlers.erase(std::remove_if(m_handlers.begin(), m_handlers.end(),
                                        [](const CPointer<CNotificationHandler>& h) { return h->m_removed; }),
                         m_handlers.end());
    }
}

void CNotificationCenterImpl::RemoveObserver(void* observer)
{
    if (!observer)
        return;
    for (CPointer<CNotificationHandler>& handler : m_handlers) {
        if (handler->m_callback->GetTarget() == observer)
            handler->m_removed = true;
    }
    if (m_delivering == 0) {
        m_handlers.erase(std::remove_if(m_handlers.begin(), m_handlers.end(),
                                        [](const CPointer<CNotificationHandler>& h) { return h->m_removed; }),
                         m_handlers.end());
    }
}

namespace {

void PostFromScript(CNotificationCenter* center, const std::string& name, CRefCounter* object)
{
    center->PostNotification(name, object);
}

void AddScriptObserver(CNotificationCenter* center, const std::string& functionName,
                       const std::string& notificationName, CRefCounter* object)
{
    center->AddObserver(functionName, notificationName, object);
}

void RemoveFromScript(CNotificationCenter* center, CRefCounter* observer)
{
    center->RemoveObserver(observer);
}

// The notification's object as a borrowed value: an entity (a control) on
// its own lifeline, so a script that keeps it past the entity's deletion
// gets a script error; any other object on the notification's lifeline,
// since the notification's count keeps it alive as long as itself.
luabind::object GetObjectForScript(CNotification& notification)
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    CRefCounter* object = notification.GetObject();
    if (EbrelFramework::CEntity* entity = dynamic_cast<EbrelFramework::CEntity*>(object)) {
        PushTracked(L, entity);
        luabind::object value(luabind::from_stack(L, -1));
        lua_pop(L, 1);
        return value;
    }
    return BorrowedObject(L, object, notification.GetScriptLifeline());
}

bool RegisterNotificationCenterImplBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[luabind::class_<CNotificationCenterImpl, CNotificationCenter>("NotificationCenterImpl")];
    return true;
}

}  // namespace

// Ownership: scripts never own the center, its notifications or their
// objects. The center is a plain pointer (it lives to the end of the
// process); notifications and their objects are borrowed values whose use
// after they are gone is a script error (a notification lives while its
// poster holds it, usually only for the delivery).
bool RegisterNotificationBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::detail::class_registry* registry = luabind::detail::class_registry::get_registry(L);
    // The program registers these once, before its first script; a test that
    // calls this again on the same state finds them there and only sets the
    // global again.
    if (registry->find_class(luabind::type_id(typeid(CNotificationCenter)))) {
        ScriptHost::GetInstance()->SetGlobal("NotificationCenter", CNotificationCenter::GetInstance());
        return true;
    }
    // Objects travel as their counted base; luabind needs the base known
    // before classes can name it. The controls bind it under the same name
    // when they come first.
    if (!registry->find_class(luabind::type_id(typeid(CRefCounter))))
        luabind::module(L)[luabind::class_<CRefCounter>("RefCounter")];
    luabind::module(L)[
        luabind::class_<CNotificationCenter, CRefCounter>("CNotificationCenter")
            .def("PostNotification", &PostFromScript)
            .def("AddObserver", &AddScriptObserver)
            .def("RemoveObserver", &RemoveFromScript),
        luabind::class_<CNotification, CRefCounter>("CNotification")
            .def("__eq", &TrackedEquals)
            .def("__tostring", &TrackedToString)
            .def("GetName", &CNotification::GetName)
            .def("GetObject", &GetObjectForScript)];
    RegisterNotificationCenterImplBindings();
    ScriptHost::GetInstance()->SetGlobal("NotificationCenter", CNotificationCenter::GetInstance());
    return true;
}

namespace {

const bool s_notificationBindingsRegistered =
    RegisterBinding(BindingOrder::NotificationCenter, &RegisterNotificationBindings);

}  // namespace

}  // namespace Tessarin
