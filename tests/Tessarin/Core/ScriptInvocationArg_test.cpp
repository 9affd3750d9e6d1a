// The callback that calls a script, across the closing of the script state
// it was made under (the application closes it before the entities go).
#include "Tessarin/Core/ScriptInvocationArg.h"

#include <gtest/gtest.h>

namespace {

typedef Tessarin::CScriptInvocationArg<int> Callback;

int Heard(lua_State* L)
{
    return luabind::object_cast<int>(luabind::globals(L)["heard"]);
}

}  // namespace

TEST(ScriptInvocationArgTest, CallsAMethodOrAFunctionWhileItsStateIsOpen)
{
    ScriptHost* host = ScriptHost::GetInstance();
    host->RunString(R"(
        heard = 0
        function Global(n) heard = heard + n end
        handler = { step = 10 }
        function handler:Method(n) heard = heard + self.step * n end
    )");
    lua_State* L = host->GetState();
    Tessarin::CPointer<Callback> function(new Callback("Global"));
    Tessarin::CPointer<Callback> method(new Callback("Method", luabind::globals(L)["handler"]));
    function->Invoke(1);
    method->Invoke(2);
    EXPECT_EQ(21, Heard(L));

    // Closed: the method form neither calls nor lets go of its object (the
    // state it belongs to is gone); the global form calls into the new state.
    ScriptHost::Close();
    method->Invoke(3);
    method.Release();
    ScriptHost::Open();
    host = ScriptHost::GetInstance();
    host->RunString("heard = 0 function Global(n) heard = heard + n end");
    function->Invoke(4);
    EXPECT_EQ(4, Heard(host->GetState()));
}
