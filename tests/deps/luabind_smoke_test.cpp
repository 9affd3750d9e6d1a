// Proves the luabind build against Lua 5.1 works in this project's settings:
// a class with a base, a virtual method, a call from Lua into C++ and back.
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#include <luabind/luabind.hpp>

#include <memory>
#include <string>

namespace {

// Sides is virtual, so Describe called through a Shape reaches a derived override: a Square
// describes itself as "sides=4".
struct Shape {
    virtual ~Shape() = default;
    virtual int Sides() const { return 0; }
    std::string Describe() const { return "sides=" + std::to_string(Sides()); }
};

struct Square : Shape {
    int Sides() const override { return 4; }
    int Scaled(int k) const { return k * Sides(); }
};

// Owns one Lua state for a test: the standard libraries are opened before luabind, and the state
// is closed when the object goes.
struct LuaState {
    lua_State* L = luaL_newstate();
    LuaState() { luaL_openlibs(L); luabind::open(L); }
    ~LuaState() { lua_close(L); }
};

}  // namespace

TEST(LuabindSmoke, ClassWithBaseCalledBothWays) {
    LuaState s;
    // Square is bound with Shape as its base, so Lua may call Sides and Describe on a Square.
    luabind::module(s.L)[
        luabind::class_<Shape>("Shape")
            .def("Sides", &Shape::Sides)
            .def("Describe", &Shape::Describe),
        luabind::class_<Square, Shape>("Square")
            .def(luabind::constructor<>())
            .def("Scaled", &Square::Scaled)
    ];

    // On failure the error message is at the top of the stack and is printed with the assertion.
    ASSERT_EQ(0, luaL_dostring(s.L,
        "function make(k) local q = Square() return q:Scaled(k) + q:Sides() end\n"
        "function describe(q) return q:Describe() end\n"
        "class 'Triangle'\n"
        "function Triangle:__init() self.n = 3 end\n"
        "function Triangle:count() return self.n end\n"
        "tri = Triangle()\n"))
        << lua_tostring(s.L, -1);

    // make(5) is Scaled(5) plus Sides, that is 4 times 5 plus 4.
    int made = luabind::call_function<int>(s.L, "make", 5);
    EXPECT_EQ(4 * 5 + 4, made);

    Square square;
    std::string described = luabind::call_function<std::string>(s.L, "describe", &square);
    EXPECT_EQ("sides=4", described);

    luabind::object tri = luabind::globals(s.L)["tri"];
    int count = luabind::call_member<int>(tri, "count");
    EXPECT_EQ(3, count);
}

TEST(LuabindSmoke, ScriptErrorBecomesException) {
    LuaState s;
    ASSERT_EQ(0, luaL_dostring(s.L, "function fails() error('boom') end"));
    // A Lua error raised inside a called function reaches C++ as a luabind::error exception.
    EXPECT_THROW(luabind::call_function<void>(s.L, "fails"), luabind::error);
}
