// Helpers of the game's screen tests: one headless application (1024 x 768,
// the game's object factory, an entity manager) for the whole program, and a
// fixture that works inside a scratch folder whose "data" holds the test
// levels of tests/fixtures/levels (the screens' scripts open fixed relative
// paths such as "data/Scripts/Screens/Panel.lua"). The fixture drives frames
// by hand and reads the list `calls` that the test scripts write.
#pragma once

#include "Tessarin/Core/Application.h"
#include "Tessarin/Entities/EntityManager.h"
#include "Tessarin/Resources/Localization.h"
#include "Tessarin/Scene/Animation.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/System/GameLog.h"
#include "engine2d/TARN_Impl.h"
#include "headless.h"
#include "src/Base/GameManager/GameManager.h"
#include "src/Screens/Level/PlayField/Factory.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace leveltest {

namespace fs = std::filesystem;

// The application with the headless engine and an entity manager but no
// start-up. One serves the whole program and is never deleted: an
// application's destructor closes the script host, whose bindings the other
// suites go on using.
class LevelApp : public Tessarin::CApplication {
public:
    LevelApp()
    {
        platform::headless::Enable();
        TARN_Impl* tarn = GetTarn();
        tarn->System_SetStateBool(TARN_WINDOWED, true);
        tarn->System_SetStateBool(TARN_USESOUND, false);
        tarn->System_SetStateInt(TARN_SCREENWIDTH, 1024);
        tarn->System_SetStateInt(TARN_SCREENHEIGHT, 768);
        started = tarn->System_Initiate();
        m_entityManager = new EntityManager();
        SetObjectFactory(boost::shared_ptr<Tessarin::CFactoryBase>(new Tessarin::CFactory()));
    }
    EntityManager& Manager() { return *m_entityManager; }
    bool started = false;
};

inline LevelApp* App()
{
    static LevelApp* app = new LevelApp();
    return app;
}

class LevelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = App();
        ASSERT_TRUE(app->started);
        tarn = app->GetTarn();
        home = fs::current_path();
        folder = fs::temp_directory_path() /
                 ("veilmark_level_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder / "data");
        const fs::path fixture = fs::path(VEILMARK_FIXTURES) / "levels" / "data";
        for (const char* part : {"Scripts", "Textures", "ParticleSystem", "Text"})
            fs::create_directory_symlink(fixture / part, folder / "data" / part);
        fs::current_path(folder);
        // The engine opens resource files from its program folder: here the
        // scratch folder.
        appPath = tarn->szAppPath;
        std::snprintf(tarn->szAppPath, sizeof tarn->szAppPath, "%s/", folder.string().c_str());
        GameLog::GetInstance()->SetPath((folder / "Log.html").string());
        Tessarin::CLocalization::GetInstance()->Load("data/Text/Strings.txt");
        CGameManager::GetInstance()->SetUsersFile((folder / "users.xml").string());
        Run("calls = {} LEVEL_RAISES = {}");
        // The mouse starts where no test object lies.
        MouseMove(1, 1);
        Step(0.0f);
    }
    void TearDown() override
    {
        Clear();
        GameLog::GetInstance()->SetPath(std::string());
        fs::current_path(home);
        std::snprintf(tarn->szAppPath, sizeof tarn->szAppPath, "%s", appPath.c_str());
        fs::remove_all(folder);
    }

    // Destroys every entity and lets the entity manager delete them.
    void Clear()
    {
        CGameManager::GetInstance()->ReleaseScreens();
        for (EbrelFramework::CEntity* e : app->Manager().GetEntities())
            e->Destroy();
        for (EbrelFramework::CEntity* e : app->Manager().GetPending())
            e->Destroy();
        Step(0.0f);
        Step(0.0f);
    }

    void Run(const std::string& code) { ScriptHost::GetInstance()->RunString(code); }

    // One frame as the engine runs it: posted input reaches the window, the
    // mouse position is stored, the entities update, the frame's key states
    // are cleared.
    void Step(float dt = 0.05f)
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        float x = 0, y = 0;
        tarn->Input_GetMousePos(&x, &y);
        app->SetMousePos(x, y);
        app->Manager().Update(dt);
        tarn->_ClearQueue();
    }
    // Frames of dt until the time has passed.
    void Advance(float seconds, float dt = 0.05f)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt)
            Step(dt);
    }
    // Buttons in SDL numbering: 1 left, 3 right.
    void MouseMove(int x, int y) { platform::headless::MouseMove(x, y); }
    void MouseButton(int button, bool down, int x, int y) { platform::headless::MouseButton(button, down, x, y); }
    void Click(int x, int y, int button = 1)
    {
        MouseMove(x, y);
        MouseButton(button, true, x, y);
        MouseButton(button, false, x, y);
        Step();
    }

    // The script list `calls`, and emptying it.
    std::vector<std::string> Calls()
    {
        std::vector<std::string> out;
        lua_State* L = ScriptHost::GetInstance()->GetState();
        luabind::object calls = luabind::globals(L)["calls"];
        if (luabind::type(calls) != LUA_TTABLE)
            return out;
        for (luabind::iterator i(calls), end; i != end; ++i)
            out.push_back(luabind::object_cast<std::string>(*i));
        return out;
    }
    void ClearCalls() { Run("calls = {}"); }
    // The calls noted so far that begin with the prefix.
    std::vector<std::string> CallsStartingWith(const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const std::string& call : Calls())
            if (call.compare(0, prefix.size(), prefix) == 0)
                out.push_back(call);
        return out;
    }

    template <class T>
    T Global(const std::string& name)
    {
        return luabind::object_cast<T>(luabind::globals(ScriptHost::GetInstance()->GetState())[name]);
    }

    std::string LogText() const
    {
        std::ifstream in(folder / "Log.html", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Draws the render list over a cleared back buffer.
    void Draw(uint32_t clear = 0xFF202020)
    {
        ASSERT_TRUE(tarn->Gfx_BeginScene());
        tarn->Gfx_Clear(clear);
        app->Manager().Render();
        tarn->Gfx_EndScene();
    }
    // The back buffer's pixels, colour bits only, rows from the top.
    std::vector<uint32_t> BackBuffer(int& width, int& height)
    {
        std::vector<uint32_t> pixels;
        IDirect3DSurface8* surface = nullptr;
        if (tarn->pD3DDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface) != D3D_OK || !surface)
            return pixels;
        D3DSURFACE_DESC desc;
        surface->GetDesc(&desc);
        width = int(desc.Width);
        height = int(desc.Height);
        D3DLOCKED_RECT locked;
        if (SUCCEEDED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            for (int y = 0; y < height; ++y) {
                const uint32_t* row =
                    reinterpret_cast<const uint32_t*>(static_cast<const char*>(locked.pBits) + y * locked.Pitch);
                pixels.insert(pixels.end(), row, row + width);
            }
            surface->UnlockRect();
        }
        surface->Release();
        for (uint32_t& p : pixels)
            p &= 0xFFFFFF;
        return pixels;
    }
    uint32_t Pixel(int x, int y)
    {
        int w = 0, h = 0;
        const std::vector<uint32_t> pixels = BackBuffer(w, h);
        return pixels.empty() ? 0xDEADBEEF : pixels[size_t(y) * w + x];
    }
    // Writes the back buffer as an RGB PNG; the path is returned.
    std::string SavePng(const fs::path& path)
    {
        int w = 0, h = 0;
        const std::vector<uint32_t> pixels = BackBuffer(w, h);
        std::string raw;
        for (int y = 0; y < h; ++y) {
            raw += '\0';
            for (int x = 0; x < w; ++x) {
                const uint32_t p = pixels[size_t(y) * w + x];
                raw += char((p >> 16) & 0xFF);
                raw += char((p >> 8) & 0xFF);
                raw += char(p & 0xFF);
            }
        }
        uLongf size = compressBound(raw.size());
        std::string packed(size, '\0');
        compress2(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size(),
                  6);
        packed.resize(size);
        auto be32 = [](uint32_t v) {
            return std::string{char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
        };
        auto chunk = [&](const std::string& kind, const std::string& data) {
            const std::string body = kind + data;
            return be32(uint32_t(data.size())) + body +
                   be32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
        };
        std::string header = be32(uint32_t(w)) + be32(uint32_t(h)) + std::string{8, 2, 0, 0, 0};
        std::ofstream out(path, std::ios::binary);
        out << std::string("\x89PNG\r\n\x1a\n", 8) << chunk("IHDR", header) << chunk("IDAT", packed)
            << chunk("IEND", "");
        return path.string();
    }

    LevelApp* app = nullptr;
    TARN_Impl* tarn = nullptr;
    fs::path home;
    std::string appPath;
    fs::path folder;
};

}  // namespace leveltest
