// A stand-in engine interface for the drawing classes' unit tests. The test
// program defines tarnCreate itself (FAKE_TARN_DEFINE_CREATE in one source), so
// every drawing object takes its reference on this fake: it records quads and
// log lines, serves files from memory or from the source tree, hands out
// textures of given sizes and draws scripted random numbers.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine2d/TARN.h"

// Implements every TARN call either with a fixed answer or by updating the public fields below,
// which tests read directly. The constructor is private, so the only instance is the one Get
// returns.
class FakeTarn : public TARN {
public:
    // One entry in textures, keyed by handle. Created textures and render-target textures keep
    // origWidth and origHeight at 0, so Texture_GetWidth(h, true) returns 0 for them.
    struct Texture {
        std::string name;  // file it was loaded from; empty for created ones
        int width, height;          // surface size
        int origWidth, origHeight;  // image size, 0 for created textures
    };
    // Bounds of one Random_Float call, kept in call order in randomCalls.
    struct RandomCall {
        float min, max;
    };

    static FakeTarn& Get()
    {
        // A function-local static: built on the first call and shared by every test in the
        // program, so state carries over unless Reset is called.
        static FakeTarn fake;
        return fake;
    }

    // Returns the fake to its state at start (references are left alone).
    void Reset()
    {
        logLines.clear();
        files.clear();
        imageSizes.clear();
        // Blocks still held from Resource_Load are freed here, so leftovers never pile up across
        // tests. DrawingTest checks buffers in TearDown, before the next Reset hides them.
        for (auto& b : buffers) std::free(b);
        buffers.clear();
        textures.clear();
        targets.clear();
        quads.clear();
        randomFractions.clear();
        randomCalls.clear();
        // Handles restart at 0x100 in each test. A fresh handle is therefore never 0, the value
        // Texture_Load and Target_Create return on failure.
        nextHandle = 0x100;
        badFrees = 0;
        textureLoads = 0;
    }

    // Files: a text served under a name; otherwise names are read from the
    // source tree with backslashes turned into slashes.
    void AddFile(const std::string& name, const std::string& content) { files[name] = content; }
    // An image file of the given size, as Texture_Load sees it: the surface is
    // the size rounded up to powers of two.
    void AddImage(const std::string& name, int width, int height) { imageSizes[name] = {width, height}; }
    // A texture that exists already, with explicit sizes.
    HTEXTURE MakeTexture(int width, int height, int origWidth, int origHeight)
    {
        // Textures and targets draw from this one counter, so within a test no texture handle
        // equals a target handle.
        HTEXTURE h = nextHandle++;
        textures[h] = Texture{"", width, height, origWidth, origHeight};
        return h;
    }

    // Random_Float returns min + t * (max - min) for each t queued here, then
    // min + 0.5 * (max - min) once the queue is empty.
    void QueueRandom(std::initializer_list<float> fractions)
    {
        // Appends to the queue, so fractions queued earlier are used first.
        randomFractions.insert(randomFractions.end(), fractions);
    }

    std::string Log() const
    {
        std::string all;
        // Each line gets a trailing newline, the last one too. With no lines the result is empty.
        for (const auto& l : logLines) all += l + "\n";
        return all;
    }

    // One entry per System_Log call, holding its formatted text.
    std::vector<std::string> logLines;
    // A copy of every quad passed to Gfx_RenderQuad, in order.
    std::vector<tarnQuad> quads;
    std::vector<RandomCall> randomCalls;
    // Live textures by handle. A target's texture is stored here under the target handle plus
    // 0x10000.
    std::map<HTEXTURE, Texture> textures;
    std::set<HTARGET> targets;
    // Blocks returned by Resource_Load and not yet given to Resource_Free.
    std::set<void*> buffers;
    // Raised by tarnCreate, lowered by Release. Reset leaves it alone.
    int refs = 0;
    // Counts frees of a non-null block or non-zero texture handle that was not live, such as a
    // second free.
    int badFrees = 0;
    // Counts successful Texture_Load calls only. MakeTexture and Texture_Create do not add to it.
    int textureLoads = 0;

    // TARN
    void Release() override { --refs; }
    bool System_Initiate() override { return true; }
    void System_Shutdown() override {}
    bool System_Start() override { return true; }
    const char* System_GetErrorMessage() override { return ""; }
    void System_Log(const char* format, ...) override
    {
        // vsnprintf cuts longer messages to 4095 characters plus the terminator.
        char buf[4096];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buf, sizeof buf, format, args);
        va_end(args);
        logLines.push_back(buf);
    }
    bool System_Launch(const char*) override { return false; }
    void System_Snapshot(const char*) override {}
    bool System_IsActive() override { return true; }
    void System_SetStateBool(tarnBoolState, bool) override {}
    void System_SetStateFunc(tarnFuncState, tarnCallback) override {}
    void System_SetStateHwnd(tarnHwndState, HWND) override {}
    void System_SetStateInt(tarnIntState, int) override {}
    void System_SetStateString(tarnStringState, const char*) override {}
    bool System_GetStateBool(tarnBoolState) override { return false; }
    tarnCallback System_GetStateFunc(tarnFuncState) override { return nullptr; }
    HWND System_GetStateHwnd(tarnHwndState) override { return nullptr; }
    int System_GetStateInt(tarnIntState) override { return 0; }
    const char* System_GetStateString(tarnStringState) override { return nullptr; }

    void* Resource_Load(const char* filename, uint32_t* size) override
    {
        std::string content;
        // A failed read logs the same text as a failed Texture_Load and leaves *size unchanged.
        if (!ReadFile(filename ? filename : "", &content)) {
            System_Log("Can't load resource: %s", filename ? filename : "");
            return nullptr;
        }
        // At least one byte is allocated, so an empty file still gives a distinct non-null block
        // that must be freed.
        void* buf = std::malloc(content.size() ? content.size() : 1);
        std::memcpy(buf, content.data(), content.size());
        // Recorded so that Resource_Free can tell a live block from any other pointer.
        buffers.insert(buf);
        if (size) *size = static_cast<uint32_t>(content.size());
        return buf;
    }
    void Resource_Free(void* res) override
    {
        if (!res) return;
        // A pointer not in buffers is counted and not passed to free, so a double free shows up in
        // badFrees instead of corrupting the heap.
        if (!buffers.erase(res)) {
            ++badFrees;
            return;
        }
        std::free(res);
    }
    bool Resource_AttachPack(const char*, const char*) override { return false; }
    void Resource_RemovePack(const char*) override {}
    void Resource_RemoveAllPacks() override {}
    // Ignores its argument and returns the zero-filled member buffer path. Ini_GetString does the
    // same and ignores its default.
    char* Resource_MakePath(const char*) override { return path; }
    char* Resource_EnumFiles(const char*) override { return nullptr; }
    char* Resource_EnumFolders(const char*) override { return nullptr; }

    void Ini_SetInt(const char*, const char*, int) override {}
    int Ini_GetInt(const char*, const char*, int def) override { return def; }
    void Ini_SetFloat(const char*, const char*, float) override {}
    float Ini_GetFloat(const char*, const char*, float def) override { return def; }
    void Ini_SetString(const char*, const char*, const char*) override {}
    char* Ini_GetString(const char*, const char*, const char*) override { return path; }

    void Random_Seed(int) override {}
    // Always returns min and, unlike Random_Float, is not recorded in randomCalls.
    int Random_Int(int min, int) override { return min; }
    float Random_Float(float min, float max) override
    {
        // Both bounds are recorded before the fraction is taken. For example, QueueRandom({0.25})
        // then Random_Float(10, 20) gives 12.5; a second call with 10 and 20 gives 15 from the
        // default 0.5.
        randomCalls.push_back({min, max});
        float t = 0.5f;
        if (!randomFractions.empty()) {
            t = randomFractions.front();
            randomFractions.pop_front();
        }
        return min + t * (max - min);
    }

    float Timer_GetTime() override { return 0.0f; }
    float Timer_GetDelta() override { return 0.0f; }
    int Timer_GetFPS() override { return 0; }

    HEFFECT Effect_Load(const char*, uint32_t) override { return 0; }
    void Effect_Free(HEFFECT) override {}
    HCHANNEL Effect_Play(HEFFECT) override { return 0; }
    HCHANNEL Effect_PlayEx(HEFFECT, int, int, float, bool) override { return 0; }
    HMUSIC Music_Load(const char*, uint32_t) override { return 0; }
    void Music_Free(HMUSIC) override {}
    HCHANNEL Music_Play(HMUSIC, bool, int, int, int) override { return 0; }
    void Music_SetAmplification(HMUSIC, int) override {}
    int Music_GetAmplification(HMUSIC) override { return 0; }
    int Music_GetLength(HMUSIC) override { return 0; }
    void Music_SetPos(HMUSIC, int, int) override {}
    bool Music_GetPos(HMUSIC, int*, int*) override { return false; }
    void Music_SetInstrVolume(HMUSIC, int, int) override {}
    int Music_GetInstrVolume(HMUSIC, int) override { return 0; }
    void Music_SetChannelVolume(HMUSIC, int, int) override {}
    int Music_GetChannelVolume(HMUSIC, int) override { return 0; }
    HSTREAM Stream_Load(const char*, uint32_t) override { return 0; }
    void Stream_Free(HSTREAM) override {}
    HCHANNEL Stream_Play(HSTREAM, bool, int) override { return 0; }
    void Channel_SetPanning(HCHANNEL, int) override {}
    void Channel_SetVolume(HCHANNEL, int) override {}
    void Channel_SetPitch(HCHANNEL, float) override {}
    void Channel_Pause(HCHANNEL) override {}
    void Channel_Resume(HCHANNEL) override {}
    void Channel_Stop(HCHANNEL) override {}
    void Channel_PauseAll() override {}
    void Channel_ResumeAll() override {}
    void Channel_StopAll() override {}
    bool Channel_IsPlaying(HCHANNEL) override { return false; }
    float Channel_GetLength(HCHANNEL) override { return -1.0f; }
    float Channel_GetPos(HCHANNEL) override { return -1.0f; }
    void Channel_SetPos(HCHANNEL, float) override {}
    void Channel_SlideTo(HCHANNEL, float, int, int, float) override {}
    bool Channel_IsSliding(HCHANNEL) override { return false; }

    void Input_GetMousePos(float* x, float* y) override { *x = *y = 0.0f; }
    void Input_SetMousePos(float, float) override {}
    int Input_GetMouseWheel() override { return 0; }
    bool Input_IsMouseOver() override { return false; }
    bool Input_KeyDown(int) override { return false; }
    bool Input_KeyUp(int) override { return false; }
    bool Input_GetKeyState(int) override { return false; }
    const char* Input_GetKeyName(int) override { return nullptr; }
    int Input_GetKey() override { return 0; }
    int Input_GetChar() override { return 0; }
    bool Input_GetEvent(tarnInputEvent*) override { return false; }

    bool Gfx_BeginScene(HTARGET) override { return true; }
    void Gfx_EndScene() override {}
    void Gfx_Clear(uint32_t) override {}
    void Gfx_RenderLine(float, float, float, float, uint32_t, float) override {}
    void Gfx_RenderTriple(const tarnTriple*) override {}
    // The quad is copied, so the caller may reuse or change its struct afterwards.
    void Gfx_RenderQuad(const tarnQuad* quad) override { quads.push_back(*quad); }
    tarnVertex* Gfx_StartBatch(int, HTEXTURE, HTEXTURE, int, int*) override { return nullptr; }
    void Gfx_FinishBatch(int) override {}
    void Gfx_SetClipping(int, int, int, int) override {}
    void Gfx_SetTransform(float, float, float, float, float, float, float) override {}

    HTARGET Target_Create(int width, int height, bool) override
    {
        // A width or height of zero or less fails without using up a handle.
        if (width <= 0 || height <= 0) return 0;
        HTARGET h = nextHandle++;
        targets.insert(h);
        // The size is kept as given, not rounded to a power of two. For example, target 0x101 gets
        // texture 0x10101.
        textures[h + 0x10000] = Texture{"", width, height, 0, 0};
        return h;
    }
    void Target_Free(HTARGET target) override
    {
        // Freeing an unknown target does nothing and is not counted in badFrees.
        if (targets.erase(target)) textures.erase(target + 0x10000);
    }
    HTEXTURE Target_GetTexture(HTARGET target) override { return targets.count(target) ? target + 0x10000 : 0; }

    // Sizes round up to powers of two: Texture_Create(100, 30) gives a 128x32 surface with
    // original size 0x0.
    HTEXTURE Texture_Create(int width, int height) override { return MakeTexture(Pow2(width), Pow2(height), 0, 0); }
    HTEXTURE Texture_Load(const char* filename, uint32_t size, bool) override
    {
        std::string name = filename ? filename : "";
        auto image = imageSizes.find(name);
        // Succeeds only for names registered with AddImage and only when size is 0, so loading an
        // image from memory always fails.
        if (size || image == imageSizes.end()) {
            System_Log("Can't load resource: %s", name.c_str());
            return 0;
        }
        ++textureLoads;
        // For example, AddImage("a.png", 100, 60) makes a 128x64 surface whose original size is
        // 100x60.
        HTEXTURE h = MakeTexture(Pow2(image->second.first), Pow2(image->second.second), image->second.first,
                                 image->second.second);
        // Set after MakeTexture, which stores an empty name.
        textures[h].name = name;
        return h;
    }
    void Texture_Free(HTEXTURE tex) override
    {
        if (!tex) return;
        // A handle of 0 is ignored above. An unknown handle is counted as a bad free.
        if (!textures.erase(tex)) ++badFrees;
    }
    int Texture_GetWidth(HTEXTURE tex, bool original) override
    {
        auto t = textures.find(tex);
        // An unknown or freed handle gives 0 in both modes.
        return t == textures.end() ? 0 : (original ? t->second.origWidth : t->second.width);
    }
    int Texture_GetHeight(HTEXTURE tex, bool original) override
    {
        auto t = textures.find(tex);
        return t == textures.end() ? 0 : (original ? t->second.origHeight : t->second.height);
    }
    // No pixel memory exists, so a lock always returns null.
    uint32_t* Texture_Lock(HTEXTURE, bool, int, int, int, int) override { return nullptr; }
    void Texture_Unlock(HTEXTURE) override {}
    bool System_SwitchDisplayMode() override { return false; }

private:
    // Reset sets every field except refs, which starts at 0 from its initializer.
    FakeTarn() { Reset(); }

    static int Pow2(int v)
    {
        // Smallest power of two at or above v: 100 gives 128, 64 stays 64, and 0 or less gives 1.
        int p = 1;
        while (p < v) p *= 2;
        return p;
    }

    bool ReadFile(const std::string& name, std::string* content)
    {
        // In-memory files match the name exactly, with case kept and no slash conversion, and take
        // priority over the disk.
        auto f = files.find(name);
        if (f != files.end()) {
            *content = f->second;
            return true;
        }
        if (name.empty()) return false;
        std::string path = std::string(VEILMARK_SOURCE_DIR) + "/" + name;
        // Every backslash in the joined path is turned into a slash, including any in the
        // source-folder prefix.
        for (char& c : path)
            if (c == '\\') c = '/';
        // Binary mode keeps the bytes as they are on disk, so Resource_Load sizes match the file.
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        std::ostringstream ss;
        ss << in.rdbuf();
        *content = ss.str();
        return true;
    }

    std::map<std::string, std::string> files;
    std::map<std::string, std::pair<int, int>> imageSizes;
    // Fractions waiting for Random_Float, used first in, first out.
    std::deque<float> randomFractions;
    HTEXTURE nextHandle = 0x100;
    char path[260] = {0};
};

// Put this in exactly one source file of a test program that uses the fake.
#define FAKE_TARN_DEFINE_CREATE                              \
    TARN* tarnCreate(int version)                            \
    {                                                        \
        if (version != TARN_VERSION) return nullptr;         \
        ++FakeTarn::Get().refs;                              \
        return &FakeTarn::Get();                             \
    }

// Base fixture: a clean fake for every test; references must balance.
#include <gtest/gtest.h>

class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset runs before refs is read. Reset leaves refs alone, so TearDown compares against
        // this recorded value rather than zero.
        fake().Reset();
        refsAtStart = fake().refs;
    }
    void TearDown() override
    {
        EXPECT_EQ(fake().refs, refsAtStart) << "engine references taken and not given back";
        EXPECT_EQ(fake().badFrees, 0) << "a buffer or texture freed that was not live";
        // Any block still here was loaded and never freed. The check must run here because the
        // next SetUp's Reset would free and forget it.
        EXPECT_TRUE(fake().buffers.empty()) << "a loaded file was not given back";
    }
    static FakeTarn& fake() { return FakeTarn::Get(); }

    int refsAtStart = 0;
};
