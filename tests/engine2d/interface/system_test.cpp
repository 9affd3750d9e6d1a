// The engine object as a whole: counting, the slot order, the state table,
// error posting and the log.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace {

// The vtable slot of a virtual member function (Itanium C++ ABI: the pointer
// holds 1 + the slot's byte offset).
template <class F>
size_t Slot(F f) {
    // Mirrors an Itanium member pointer: the function word, then the adjustment to this.
    struct {
        uintptr_t ptr;
        ptrdiff_t adj;
    } raw;
    // Stops the copy where a member pointer has a different size from this pair.
    static_assert(sizeof(f) == sizeof(raw), "member pointer layout");
    std::memcpy(&raw, &f, sizeof(raw));
    // For a virtual function the word is 1 plus the slot's byte offset: on a 64-bit target, slot 3
    // is 1 + 24 = 25, and (25 - 1) / 8 = 3.
    return (raw.ptr - 1) / sizeof(void*);
}

// Free functions of the callback signature, told apart by address in the state tests.
bool FrameTrue() { return true; }
bool FrameFalse() { return false; }

}  // namespace

// Checks sample slot indices: adding, removing or moving a virtual function earlier in the class
// shifts every later slot and fails here.
TEST(TarnSlots, InterfaceKeepsItsSlotOrder) {
    EXPECT_EQ(Slot(&TARN::Release), 0u);
    EXPECT_EQ(Slot(&TARN::System_Start), 3u);
    EXPECT_EQ(Slot(&TARN::System_Snapshot), 7u);
    EXPECT_EQ(Slot(&TARN::System_GetStateString), 18u);
    EXPECT_EQ(Slot(&TARN::Resource_Load), 19u);
    EXPECT_EQ(Slot(&TARN::Ini_GetString), 32u);
    EXPECT_EQ(Slot(&TARN::Timer_GetFPS), 38u);
    EXPECT_EQ(Slot(&TARN::Effect_Load), 39u);
    EXPECT_EQ(Slot(&TARN::Channel_IsSliding), 72u);
    EXPECT_EQ(Slot(&TARN::Input_GetMousePos), 73u);
    EXPECT_EQ(Slot(&TARN::Gfx_BeginScene), 84u);
    EXPECT_EQ(Slot(&TARN::Target_Create), 94u);
    EXPECT_EQ(Slot(&TARN::Texture_Unlock), 103u);
    EXPECT_EQ(Slot(&TARN::System_SwitchDisplayMode), 104u);
    // Input_SetCursor is declared on TARN_Impl and takes the slot right after the last one checked
    // on TARN.
    EXPECT_EQ(Slot(&TARN_Impl::Input_SetCursor), 105u);
}

TEST(TarnCreate, CountsReferencesToOneObject) {
    platform::headless::Enable();
    // A wrong version is refused before anything is counted or created.
    EXPECT_EQ(tarnCreate(0x181), nullptr);
    EXPECT_EQ(nTarnRef, 0);
    EXPECT_EQ(pTarn, nullptr);

    TARN* a = tarnCreate(TARN_VERSION);
    TARN* b = tarnCreate(TARN_VERSION);
    ASSERT_NE(a, nullptr);
    // A second create returns the same object and raises the count to 2.
    EXPECT_EQ(a, b);
    // A refused create leaves the existing count as it was.
    EXPECT_EQ(tarnCreate(0), nullptr);
    EXPECT_EQ(nTarnRef, 2);

    a->Release();
    // After one release the object still exists, because one reference is left.
    EXPECT_EQ(pTarn, a);
    b->Release();  // the last reference, before any start-up: no shutdown, just gone
    EXPECT_EQ(pTarn, nullptr);
    EXPECT_EQ(nTarnRef, 0);
}

TEST_F(EngineTest, DefaultsBeforeStartUp) {
    struct BoolCase {
        tarnBoolState state;
        bool value;
    } bools[] = {
        {TARN_WINDOWED, false},     {TARN_ZBUFFER, false},   {TARN_TEXTUREFILTER, true},
        {TARN_USESOUND, true},      {TARN_DONTSUSPEND, false}, {TARN_HIDEMOUSE, true},
        {TARN_SHOWSPLASH, false},   {TARN_TEXTURECLAMP, false}, {TARN_FRAMESMOOTHING, false},
    };
    // Streams the state number into the failure message, so the failing case can be told apart.
    for (const auto& c : bools) EXPECT_EQ(engine->System_GetStateBool(c.state), c.value) << c.state;

    struct IntCase {
        tarnIntState state;
        int value;
    } ints[] = {
        {TARN_SCREENWIDTH, 800}, {TARN_SCREENHEIGHT, 600}, {TARN_SCREENBPP, 32},
        {TARN_SAMPLERATE, 44100}, {TARN_FXVOLUME, 100},    {TARN_MUSVOLUME, 100},
        {TARN_STREAMVOLUME, 100}, {TARN_FPS, 0},            {TARN_POWERSTATUS, -2},
    };
    for (const auto& c : ints) EXPECT_EQ(engine->System_GetStateInt(c.state), c.value) << c.state;

    EXPECT_STREQ(engine->System_GetStateString(TARN_TITLE), "TARN");
    // String states that were never set read as null, not as empty strings.
    EXPECT_EQ(engine->System_GetStateString(TARN_ICON), nullptr);
    EXPECT_EQ(engine->System_GetStateString(TARN_INIFILE), nullptr);
    EXPECT_EQ(engine->System_GetStateString(TARN_LOGFILE), nullptr);
    EXPECT_EQ(engine->System_GetStateHwnd(TARN_HWND), nullptr);
    EXPECT_STREQ(engine->System_GetErrorMessage(), "");
    EXPECT_FALSE(engine->System_IsActive());
}

TEST_F(EngineTest, SettersFollowTheStateTable) {
    // Write-only and unreadable states.
    engine->System_SetStateBool(TARN_FRAMESMOOTHING, true);
    // This state reads back false though it was set; the field shows the set value was stored.
    EXPECT_FALSE(engine->System_GetStateBool(TARN_FRAMESMOOTHING));
    EXPECT_TRUE(engine->bFrameSmoothing);
    engine->nExtraDelay = 7;
    // Turning smoothing off also clears the extra delay that was building up.
    engine->System_SetStateBool(TARN_FRAMESMOOTHING, false);
    EXPECT_EQ(engine->nExtraDelay, 0);

    engine->System_SetStateFunc(TARN_FRAMEFUNC, FrameTrue);
    engine->System_SetStateFunc(TARN_EXITFUNC, FrameFalse);
    engine->System_SetStateFunc(TARN_GFXRESTOREFUNC, FrameTrue);
    engine->System_SetStateFunc(TARN_MODECHANGEDFUNC, FrameTrue);
    engine->System_SetStateFunc(TARN_MODECHANGINGFUNC, FrameTrue);
    EXPECT_EQ(engine->System_GetStateFunc(TARN_FRAMEFUNC), &FrameTrue);
    EXPECT_EQ(engine->System_GetStateFunc(TARN_EXITFUNC), &FrameFalse);
    // Only the frame and exit callbacks read back; the others read null though stored, as
    // procGfxRestoreFunc shows.
    EXPECT_EQ(engine->System_GetStateFunc(TARN_GFXRESTOREFUNC), nullptr);
    EXPECT_EQ(engine->System_GetStateFunc(TARN_MODECHANGEDFUNC), nullptr);
    EXPECT_EQ(engine->System_GetStateFunc(TARN_MODECHANGINGFUNC), nullptr);
    EXPECT_EQ(engine->procGfxRestoreFunc, &FrameTrue);

    // A state number handed to the wrong setter or getter is ignored.
    engine->System_SetStateBool(tarnBoolState(TARN_SCREENWIDTH), true);
    engine->System_SetStateInt(tarnIntState(TARN_WINDOWED), 1);
    EXPECT_FALSE(engine->System_GetStateBool(TARN_WINDOWED));
    EXPECT_EQ(engine->System_GetStateInt(TARN_SCREENWIDTH), 800);
    EXPECT_EQ(engine->System_GetStateInt(tarnIntState(TARN_TITLE)), 0);
    EXPECT_EQ(engine->System_GetStateString(tarnStringState(TARN_FPS)), nullptr);
    // Read-only states.
    engine->System_SetStateHwnd(TARN_HWND, reinterpret_cast<HWND>(0x1234));
    engine->System_SetStateInt(TARN_POWERSTATUS, 50);
    EXPECT_EQ(engine->System_GetStateHwnd(TARN_HWND), nullptr);
    EXPECT_EQ(engine->System_GetStateInt(TARN_POWERSTATUS), -2);

    // The frame-rate state and its fixed delta.
    struct FpsCase {
        int fps;
        uint32_t delta;
    } fps[] = {{60, 16}, {0, 0}, {-1, 0}, {-5, 0}, {1000, 1}, {3, 333}};
    for (const auto& c : fps) {
        engine->System_SetStateInt(TARN_FPS, c.fps);
        EXPECT_EQ(engine->System_GetStateInt(TARN_FPS), c.fps);
        EXPECT_EQ(engine->nFixedDelta, c.delta) << c.fps;
    }

    // A long title is kept whole.
    std::string longTitle(400, 'x');
    engine->System_SetStateString(TARN_TITLE, longTitle.c_str());
    EXPECT_EQ(engine->System_GetStateString(TARN_TITLE), longTitle);
}

TEST_F(EngineTest, IconNameIsCopied) {
    char name[16];
    std::strcpy(name, "AppIcon");
    engine->System_SetStateString(TARN_ICON, name);
    // Overwriting the caller's buffer shows that the engine kept its own copy.
    std::strcpy(name, "Changed");
    EXPECT_STREQ(engine->System_GetStateString(TARN_ICON), "AppIcon");
    // A resource number is kept as the number it is.
    engine->System_SetStateString(TARN_ICON, MAKEINTRESOURCEA(101));
    EXPECT_EQ(engine->System_GetStateString(TARN_ICON), MAKEINTRESOURCEA(101));
}

TEST_F(EngineTest, StartWithoutInitiateFailsWithItsMessage) {
    EXPECT_FALSE(engine->System_Start());
    EXPECT_STREQ(engine->System_GetErrorMessage(), "System_Start: System_Initiate wasn't called");
}

TEST_F(EngineTest, LongErrorTextsAreKeptWhole) {
    // A 1,000-character name comes back whole in the message, with nothing cut.
    std::string name(1000, 'n');
    EXPECT_EQ(engine->Resource_Load(name.c_str()), nullptr);
    EXPECT_EQ(engine->System_GetErrorMessage(), "Can't load resource: " + name);

    // A name full of conversion specifiers is text, not a format.
    EXPECT_EQ(engine->Resource_Load("%s%n%s%n.png"), nullptr);
    EXPECT_STREQ(engine->System_GetErrorMessage(), "Can't load resource: %s%n%s%n.png");
}
