// The counted callback that calls a script: a function name and, optionally,
// the script object that holds it. With an object it calls the object's
// method of that name (object:name(argument)); without one it calls the
// global function of that name with the argument. Script errors are reported
// by the script host and go no further.
#pragma once

#include "Tessarin/Core/InvocationArg.h"
#include "Tessarin/Script/ScriptHost.h"

#include <string>

namespace Tessarin {

template <class T>
class CScriptInvocationArg : public CInvocationArg<T> {
public:
    explicit CScriptInvocationArg(const std::string& function) : m_function(function) {}
    CScriptInvocationArg(const std::string& function, const luabind::object& object)
        : m_function(function), m_object(object)
    {
    }

    void Invoke(T argument) override
    {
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

    std::string m_function;
    luabind::object m_object;
};

}  // namespace Tessarin
