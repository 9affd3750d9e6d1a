// Helpers of the scene tests: the game log written to a file of the test's
// own, and scripts run with a check that they ran to their end.
#pragma once

#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/System/GameLog.h"
#include "engine2d/tarnVector.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace scenetest {

// Sends the game log to a fresh file for the capture's lifetime.
class LogCapture {
public:
    LogCapture()
    {
        m_path = std::filesystem::temp_directory_path() /
                 ("veilmark_scene_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  ".html");
        std::filesystem::remove(m_path);
        GameLog::GetInstance()->SetPath(m_path.string());
        GameLog::GetInstance()->WriteHeader();
    }
    ~LogCapture()
    {
        GameLog::GetInstance()->SetPath("");
        std::filesystem::remove(m_path);
    }
    std::string Text() const
    {
        std::ifstream in(m_path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    int Count(const std::string& what) const
    {
        const std::string text = Text();
        int count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++count;
        return count;
    }

private:
    std::filesystem::path m_path;
};

// Runs the script text with "finished" cleared first; true when the script
// set it at its end, so an error on the way shows as a failure.
inline bool RunToEnd(const std::string& code)
{
    ScriptHost* host = ScriptHost::GetInstance();
    host->RunString("finished = false");
    host->RunString(code + "\nfinished = true");
    lua_State* L = host->GetState();
    lua_getglobal(L, "finished");
    const bool finished = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return finished;
}

inline void CollectGarbage()
{
    lua_gc(ScriptHost::GetInstance()->GetState(), LUA_GCCOLLECT, 0);
}

// The game binds "Vector"; a test binds a plain one when it has not.
inline void EnsureVectorClass()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    if (luabind::type(luabind::globals(L)["Vector"]) == LUA_TNIL) {
        luabind::module(L)[luabind::class_<tarnVector>("Vector")
                               .def(luabind::constructor<float, float>())
                               .def_readwrite("x", &tarnVector::x)
                               .def_readwrite("y", &tarnVector::y)];
    }
}

}  // namespace scenetest
