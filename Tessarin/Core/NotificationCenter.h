// The notification center: one part of the program announces that something
// happened (a named notification carrying an object) without knowing who
// listens. Observers register a callback with a name filter and an object
// filter and are called at once, in registration order, while the
// notification is being posted.
#pragma once

#include "Tessarin/Core/InvocationArg.h"
#include "Tessarin/Core/RefCounter.h"
#include "Tessarin/Script/ScriptTracked.h"

#include <string>
#include <vector>

namespace Tessarin {

// Scripts get a notification as a borrowed value on its own lifeline: one
// that a script keeps past the delivery raises a script error when used
// after the notification is gone (Tessarin/Script/ScriptTracked.h).
class CNotification : public CRefCounter, public CScriptTracked {
public:
    // A new notification with a counted reference to the object (null
    // allowed); the caller owns it. Its last release gives the object's
    // reference back, which deletes an object nobody else counts: posting
    // through CNotificationCenter::PostNotification(name, object) guards
    // against that.
    static CNotification* Create(const std::string& name, CRefCounter* object);

    const std::string& GetName() const { return m_name; }
    CRefCounter* GetObject() const { return m_object.Get(); }

private:
    CNotification() : CScriptTracked("notification") {}

    std::string m_name;
    CPointer<CRefCounter> m_object;
};

typedef CInvocationArg<CNotification*> CNotificationCallback;

// One registration: the callback and its two filters.
class CNotificationHandler : public CRefCounter {
public:
    CNotificationHandler(CNotificationCallback* callback, const std::string& name, CRefCounter* object)
        : m_callback(callback), m_name(name), m_object(object), m_removed(false)
    {
    }

    // An empty name filter matches every name, a null object filter every
    // object; names compare exactly.
    bool Matches(const CNotification& notification) const;

    CPointer<CNotificationCallback> m_callback;
    std::string m_name;
    CRefCounter* m_object;  // not counted: only compared
    bool m_removed;         // taken out while a delivery was running
};

class CNotificationCenter : public CRefCounter {
public:
    // The single center, created on first use and never deleted.
    static CNotificationCenter* GetInstance();

    ~CNotificationCenter() override {}

    // Delivers the notification to every matching observer before it
    // returns. A null notification, or one without a name, reaches nobody.
    virtual void PostNotification(CNotification* /*notification*/) {}
    // Registers a script observer: the global script function of that name,
    // called with the notification.
    virtual void AddObserver(const std::string& functionName, const std::string& notificationName,
                             CRefCounter* object);
    // Registers a callback; a null callback adds nothing. Every addition is a
    // handler of its own, even for a callback already registered.
    virtual void AddObserver(CNotificationCallback* /*callback*/, const std::string& /*notificationName*/,
                             CRefCounter* /*object*/)
    {
    }
    // Takes out every handler whose callback acts on the observer; null
    // removes nothing.
    virtual void RemoveObserver(void* /*observer*/) {}

    // Builds a notification, posts it and releases it. The object's count is
    // what it was before: a notification never decides who owns its object
    // (an entity the entity manager owns has no counted holders, and the
    // notification's release must not delete it).
    void PostNotification(const std::string& name, CRefCounter* object);
};

class CNotificationCenterImpl : public CNotificationCenter {
public:
    using CNotificationCenter::AddObserver;
    using CNotificationCenter::PostNotification;

    CNotificationCenterImpl() : m_delivering(0) {}
    ~CNotificationCenterImpl() override {}

    void PostNotification(CNotification* notification) override;
    void AddObserver(CNotificationCallback* callback, const std::string& notificationName,
                     CRefCounter* object) override;
    void RemoveObserver(void* observer) override;

    size_t GetHandlerCount() const { return m_handlers.size(); }

private:
    // Handlers in registration order. While a delivery runs, removed handlers
    // stay in the list marked as removed, so the walk's place in the list
    // never moves; the outermost delivery drops them when it ends.
    std::vector<CPointer<CNotificationHandler>> m_handlers;
    int m_delivering;  // deliveries under way, nested posts included
};

// The script vocabulary of the notifications. Not registered at start-up:
// whoever wants scripts to observe notifications calls it.
bool RegisterNotificationBindings();

}  // namespace Tessarin
