// Helpers of the scene tests: the game log written to a file of the test's
// own, scripts run with a check that they ran to their end, and a headless
// engine on the software device with an entity manager and a resource-script
// manager, a scratch folder for texture files, frames driven by hand (posted
// mouse input, entity update, drawing) and back-buffer reads.
#pragma once

#include "Tessarin/Core/Engine.h"
#include "Tessarin/Entities/EntityManager.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/System/GameLog.h"
#include "engine2d/TARN_Impl.h"
#include "engine2d/tarnResourceManager.h"
#include "engine2d/tarnVector.h"
#include "headless.h"
#include "tests/Tessarin/System/GameLogTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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
    // How many times the log reports the text (rows repeated one after the
    // other included).
    int Count(const std::string& what) const { return gamelogtest::CountReports(Text(), what); }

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


namespace fs = std::filesystem;

// A 32-bit uncompressed TGA, rows top first, whose texel (x, y) is the ARGB
// value given.
inline std::string MakeTga(int w, int h, const std::function<uint32_t(int, int)>& argb)
{
    std::string s(18, '\0');
    s[2] = 2;
    s[12] = char(w & 0xFF);
    s[13] = char(w >> 8);
    s[14] = char(h & 0xFF);
    s[15] = char(h >> 8);
    s[16] = 32;
    s[17] = 0x28;  // 8 alpha bits, top-left origin
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t c = argb(x, y);
            s += char(c & 0xFF);
            s += char((c >> 8) & 0xFF);
            s += char((c >> 16) & 0xFF);
            s += char(c >> 24);
        }
    }
    return s;
}

// The engine object as start-up leaves it: the engine interface started
// headless and windowed, an entity manager and a resource-script manager.
class SceneEngine : public EbrelFramework::CEngine {
public:
    SceneEngine(int width, int height)
    {
        platform::headless::Enable();
        TARN_Impl* tarn = GetTarn();
        tarn->System_SetStateBool(TARN_WINDOWED, true);
        tarn->System_SetStateBool(TARN_USESOUND, false);
        tarn->System_SetStateInt(TARN_SCREENWIDTH, width);
        tarn->System_SetStateInt(TARN_SCREENHEIGHT, height);
        started = tarn->System_Initiate();
        m_entityManager = new EntityManager();
        m_resourceManager = new tarnResourceManager();
    }
    ~SceneEngine() override
    {
        delete m_entityManager;
        m_entityManager = nullptr;
        delete m_resourceManager;
        m_resourceManager = nullptr;
        if (started)
            GetTarn()->System_Shutdown();
    }
    EntityManager& Manager() { return *m_entityManager; }

    bool started = false;
};

class SceneTest : public ::testing::Test {
protected:
    explicit SceneTest(int width = 64, int height = 48) : engine(width, height), tarn(engine.GetTarn()) {}

    void SetUp() override
    {
        ASSERT_TRUE(engine.started);
        folder = fs::temp_directory_path() /
                 ("veilmark_scene_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        GameLog::GetInstance()->SetPath((folder / "Log.html").string());
    }
    void TearDown() override
    {
        GameLog::GetInstance()->SetPath(std::string());
        fs::remove_all(folder);
    }

    // Writes a file into the scratch folder and gives its path.
    std::string File(const std::string& name, const std::string& bytes)
    {
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    std::string LogText() const
    {
        std::ifstream in(folder / "Log.html", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void Run(const std::string& code) { ScriptHost::GetInstance()->RunString(code); }

    // One frame as the engine runs it: posted input reaches the window, the
    // mouse position is stored, the entities update, the frame's key states
    // are cleared.
    void Step(float dt = 0.1f)
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        float x = 0, y = 0;
        tarn->Input_GetMousePos(&x, &y);
        engine.SetMousePos(x, y);
        engine.Manager().Update(dt);
        tarn->_ClearQueue();
    }
    // Mouse and keys as the desktop gives them (buttons in SDL numbering: 1
    // left, 3 right), seen by the next Step.
    void MouseMove(int x, int y) { platform::headless::MouseMove(x, y); }
    void MouseButton(int button, bool down, int x, int y) { platform::headless::MouseButton(button, down, x, y); }
    // The mouse moved to (x, y), or its left button pressed or released
    // there, followed by one frame.
    void At(int x, int y)
    {
        MouseMove(x, y);
        Step();
    }
    void Button(bool down, int x, int y)
    {
        MouseButton(1, down, x, y);
        Step();
    }

    // Draws the render list over a cleared back buffer.
    void Draw(uint32_t clear = 0xFF000000)
    {
        ASSERT_TRUE(tarn->Gfx_BeginScene());
        tarn->Gfx_Clear(clear);
        engine.Manager().Render();
        tarn->Gfx_EndScene();
    }
    // A back-buffer pixel, colour bits only.
    uint32_t Pixel(int x, int y)
    {
        IDirect3DSurface8* surface = nullptr;
        if (tarn->pD3DDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface) != D3D_OK || !surface)
            return 0xDEADBEEF;
        D3DLOCKED_RECT locked;
        uint32_t value = 0xDEADBEEF;
        if (SUCCEEDED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            value = reinterpret_cast<const uint32_t*>(static_cast<const char*>(locked.pBits) + y * locked.Pitch)[x];
            surface->UnlockRect();
        }
        surface->Release();
        return value & 0xFFFFFF;
    }

    SceneEngine engine;
    TARN_Impl* tarn;
    fs::path folder;
};

}  // namespace scenetest
