// The counted callback that calls a script: a function name and, optionally,
// the script object that holds it. With an object it calls the object's
// method of that name (object:name(argument)); without one it calls the
// global function of that name with the argument. Script errors are reported
// by the script host and go no further. A callback that outlives the script
// state its object belongs to (the state is closed before the entities go at
// the end of the program) does nothing and lets go of nothing.
#pragma once

#include "Tessarin/Core/InvocationArg.h"
#include "Tessarin/Script/ScriptHost.h"

#include <string>

namespace Tessarin {

template <class T>
class CScriptInvocationArg : public CInvocationArg<T> {
public:
    explicit CScriptInvocationArg(const std::string& function)
        : m_function(function), m_object(), m_stateNumber(0)
    {
    }
    CScriptInvocationArg(const std::string& function, const luabind::object& object)
        : m_function(function), m_object(object), m_stateNumber(ScriptHost::GetStateNumber())
    {
    }
    ~CScriptInvocationArg() override
    {
        // Letting go of a value touches its state: not once that is closed.
        if (!HasClosedObject())
            m_object.~object();
    }

    void Invoke(T argument) override
    {
        if (HasClosedObject())
            return;
        ScriptHost* host = ScriptHost::GetInstance();
        if (m_object.is_valid() && luabind::type(m_object) != LUA_TNIL)
            host->CallMethodWithArgument(m_object, m_function, argument);
        else
            host->CallFunctionWithArgument(m_function, argument);
    }

    const std::string& GetFunction() const { return m_function; }
    const luabind::object& GetObject() const { return m_object; }

private:
    CScriptInvocationArg(const CScriptInvocationArg&) = delete;
    CScriptInvocationArg& operator=(const CScriptInvocationArg&) = delete;

    bool HasClosedObject() const
    {
        return m_object.is_valid() && m_stateNumber != ScriptHost::GetStateNumber();
    }

    std::string m_function;
    // Destroyed by hand, and only while its state is open.
    union {
        luabind::object m_object;
    };
    unsigned m_stateNumber;  // the state the object belongs to
};

}  // namespace Tessarin
