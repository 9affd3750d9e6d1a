// Rendering through the engine onto the software device: batching, blend
// states, the mask matrix, clipping, clears and pixels of small scenes.
#include <array>

#include <gtest/gtest.h>

#include "engine2d/interface/device_fixture.h"

namespace {

// Fixture whose device is 800 by 600, the size the clipping cases below are worked against. For
// example, a rectangle at 790 with width 100 is cut to 10 at the right edge.
class GfxTest : public DeviceTest {
protected:
    // The size is set before the base SetUp runs, so it is already in place while that SetUp
    // works.
    void SetUp() override {
        width = 800;
        height = 600;
        DeviceTest::SetUp();
    }
};

// Pixel tests keep the base fixture's size and read back-buffer colours through Pixel, which
// compares RGB without alpha.
class PixelTest : public DeviceTest {};

}  // namespace

// The first scene shows a batch's limit. 1001 identical quads give two draws: 1000 quads of two
// triangles each (2000 primitives), then the one quad left over (2). The second scene shows that a
// texture change ends the batch.
TEST_F(GfxTest, QuadsBatchUntilTheStateChanges) {
    HTEXTURE a = engine->Texture_Create(8, 8), b = engine->Texture_Create(8, 8);
    ASSERT_TRUE(a && b);

    ASSERT_TRUE(engine->Gfx_BeginScene());
    // The log is cleared after BeginScene, so only the draws caused by this scene's quads are
    // counted.
    ClearLog();
    tarnQuad q = Quad(0, 0, 4, 4, 0xFFFFFFFF, a);
    for (int i = 0; i < 1001; i++) engine->Gfx_RenderQuad(&q);
    engine->Gfx_EndScene();
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0], std::make_pair(DrawLogKind::DrawIndexedPrimitive, DWORD(2000)));
    EXPECT_EQ(draws[1], std::make_pair(DrawLogKind::DrawIndexedPrimitive, DWORD(2)));

    ASSERT_TRUE(engine->Gfx_BeginScene());
    ClearLog();
    for (int i = 0; i < 6; i++) {
        // Even i binds a and odd i binds b, so every quad differs in texture from the one before
        // it and each of the six quads gets its own draw.
        q.tex = (i & 1) ? b : a;
        engine->Gfx_RenderQuad(&q);
    }
    engine->Gfx_EndScene();
    EXPECT_EQ(Draws().size(), 6u);

    engine->Texture_Free(a);
    engine->Texture_Free(b);
}

// Outside a scene, quads and lines are dropped and StartBatch returns null rather than a vertex
// pointer.
TEST_F(GfxTest, DrawingOutsideASceneIsDropped) {
    ClearLog();
    tarnQuad q = Quad(0, 0, 4, 4, 0xFFFFFFFF);
    engine->Gfx_RenderQuad(&q);
    engine->Gfx_RenderLine(0, 0, 5, 5);
    EXPECT_EQ(engine->Gfx_StartBatch(TARNPRIM_QUADS, 0, 0, 2, nullptr), nullptr);
    engine->Gfx_FinishBatch(5);  // no batch was started: nothing is pending
    // An empty scene follows. Nothing may have been kept and flushed at its EndScene, so the log
    // must hold no draw.
    ASSERT_TRUE(engine->Gfx_BeginScene());
    engine->Gfx_EndScene();
    EXPECT_TRUE(Draws().empty());
}

// A second BeginScene fails with the message below and leaves the open scene alone. The quad still
// draws, and Present happens only once, at the single EndScene.
TEST_F(GfxTest, SecondBeginSceneFailsAndKeepsTheFirst) {
    ASSERT_TRUE(engine->Gfx_BeginScene());
    EXPECT_FALSE(engine->Gfx_BeginScene());
    EXPECT_STREQ(engine->System_GetErrorMessage(), "Gfx_BeginScene: Scene is already being rendered");
    ClearLog();
    tarnQuad q = Quad(0, 0, 4, 4, 0xFFFFFFFF);
    engine->Gfx_RenderQuad(&q);
    engine->Gfx_EndScene();
    EXPECT_EQ(Draws().size(), 1u);
    EXPECT_EQ(platform::d3d8::CountDrawLog(engine->pD3DDevice, DrawLogKind::Present), 1u);
}

// After a masked quad using colour add and alpha add, a plain line must unbind both texture
// stages. It must also bring back the default blend state: destination factor inverse source
// alpha, stage 0 modulating, and CurBlendMode at the default.
TEST_F(GfxTest, LineAfterMaskedQuadUnbindsBothStages) {
    HTEXTURE a = engine->Texture_Create(8, 8), m = engine->Texture_Create(8, 8);
    ASSERT_TRUE(engine->Gfx_BeginScene());
    ClearLog();
    tarnQuad q = Quad(0, 0, 8, 8, 0xFFFFFFFF, a, TARN_BLEND_COLORADD | TARN_BLEND_ALPHAADD);
    q.tex2 = m;
    engine->Gfx_RenderQuad(&q);
    engine->Gfx_RenderLine(0, 0, 10, 10);
    engine->Gfx_EndScene();

    auto states = StatesAtDraws();
    ASSERT_EQ(states.size(), 2u);
    // The masked quad has its mask bound on stage 1 at its draw.
    EXPECT_NE(states[0].texture[1], nullptr);
    EXPECT_EQ(states[1].texture[0], nullptr);
    EXPECT_EQ(states[1].texture[1], nullptr);
    EXPECT_EQ(states[1].render[D3DRS_DESTBLEND], DWORD(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ((states[1].stage[{0, D3DTSS_COLOROP}]), DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(engine->CurBlendMode, TARN_BLEND_DEFAULT);
    engine->Texture_Free(a);
    engine->Texture_Free(m);
}

// Each step draws one quad in its mode, and every quad lands in its own draw because the mode
// changes each time. The state at that draw is compared with the step's expected factors, depth
// write and stage-0 colour op, so any state carried over from the step before shows up as a
// mismatch.
TEST_F(GfxTest, BlendModesSetTheirWholeState) {
    struct Step {
        int blend;
        DWORD src, dst, zwrite, colorop;
    } steps[] = {
        // The very first mode, with bits the "nothing applied yet" marker also
        // has: colour add must still be applied.
        {TARN_BLEND_COLORADD | TARN_BLEND_ALPHABLEND, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, FALSE, D3DTOP_ADD},
        {TARN_BLEND_ALPHAADD | TARN_BLEND_ZWRITE, D3DBLEND_SRCALPHA, D3DBLEND_ONE, TRUE, D3DTOP_MODULATE},
        // Explicit factors, with bit 0x2 set but meaningless; no depth write
        // is inherited from the mode before.
        {TARN_BLEND_EXPLICIT | TARN_BLEND_ALPHABLEND | TARN_BLEND_SRC_ONE | TARN_BLEND_DST_ONE,
         D3DBLEND_ONE, D3DBLEND_ONE, FALSE, D3DTOP_MODULATE},
        // Back to derived: the destination factor must come back although bit
        // 0x2 did not change.
        {TARN_BLEND_DEFAULT, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, FALSE, D3DTOP_MODULATE},
        // Explicit without factor bits: source alpha, inverse source alpha.
        {TARN_BLEND_EXPLICIT, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, FALSE, D3DTOP_MODULATE},
        {TARN_BLEND_EXPLICIT | TARN_BLEND_SRC_DESTCOLOR | TARN_BLEND_SRC_ZERO | TARN_BLEND_DST_INVDESTCOLOR,
         D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR, FALSE, D3DTOP_MODULATE},
        {TARN_BLEND_COLORADD, D3DBLEND_SRCALPHA, D3DBLEND_ONE, FALSE, D3DTOP_ADD},
        // Explicit after colour add: the texture is multiplied, not added.
        {TARN_BLEND_EXPLICIT | TARN_BLEND_SRC_ONE | TARN_BLEND_DST_ONE, D3DBLEND_ONE, D3DBLEND_ONE, FALSE,
         D3DTOP_MODULATE},
    };
    ASSERT_TRUE(engine->Gfx_BeginScene());
    ClearLog();
    for (const Step& s : steps) {
        tarnQuad q = Quad(0, 0, 4, 4, 0xFFFFFFFF, 0, s.blend);
        engine->Gfx_RenderQuad(&q);
    }
    engine->Gfx_EndScene();
    auto states = StatesAtDraws();
    // One draw per step is what lets states[i] be matched with steps[i].
    ASSERT_EQ(states.size(), sizeof(steps) / sizeof(steps[0]));
    for (size_t i = 0; i < states.size(); i++) {
        SCOPED_TRACE(i);
        // States not in the log since the scene began are the start-up values.
        auto get = [&](std::map<DWORD, DWORD>& m, DWORD k, DWORD def) { return m.count(k) ? m[k] : def; };
        EXPECT_EQ(get(states[i].render, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), steps[i].src);
        EXPECT_EQ(get(states[i].render, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), steps[i].dst);
        EXPECT_EQ(get(states[i].render, D3DRS_ZWRITEENABLE, FALSE), steps[i].zwrite);
        // Stage states are keyed by the pair of stage and state. When a key is absent, the
        // start-up value, modulate, is used.
        DWORD op = states[i].stage.count({0, D3DTSS_COLOROP}) ? states[i].stage[{0, D3DTSS_COLOROP}]
                                                               : DWORD(D3DTOP_MODULATE);
        EXPECT_EQ(op, steps[i].colorop);
    }
}

// Three masked quads use mask offsets (0.25, 0.125), (0.25, 0.125) and (0.5, 0.25). The mask
// matrix's translation row holds the negated offset, and its scale entry _11 stays 1 for these
// equal-sized 16 by 16 textures.
TEST_F(GfxTest, EachMaskedQuadDrawsWithItsOwnMaskPlacement) {
    HTEXTURE a = engine->Texture_Create(16, 16), m = engine->Texture_Create(16, 16);
    ASSERT_TRUE(engine->Gfx_BeginScene());
    ClearLog();
    const float offsets[3] = {0.25f, 0.25f, 0.5f};
    for (float off : offsets) {
        tarnQuad q = Quad(0, 0, 16, 16, 0xFFFFFFFF, a);
        q.tex2 = m;
        q.tex2OffsetX = off;
        q.tex2OffsetY = off / 2;
        engine->Gfx_RenderQuad(&q);
    }
    engine->Gfx_EndScene();
    // The first two share a placement and a draw; the third has its own.
    auto draws = Draws();
    auto states = StatesAtDraws();
    ASSERT_EQ(draws.size(), 2u);
    // Four primitives means the first two quads of two triangles each shared one draw.
    EXPECT_EQ(draws[0].second, 4u);
    EXPECT_FLOAT_EQ(states[0].tex1._31, -0.25f);
    EXPECT_FLOAT_EQ(states[0].tex1._32, -0.125f);
    EXPECT_FLOAT_EQ(states[1].tex1._31, -0.5f);
    EXPECT_FLOAT_EQ(states[1].tex1._11, 1.0f);
    engine->Texture_Free(a);
    engine->Texture_Free(m);
}

// Rectangles are cut to the 800 by 600 target. (-10, -10, 100, 100) becomes (0, 0, 90, 90), and
// (790, 590, 100, 100) becomes a 10 by 10 viewport. A zero width gives the whole target even when
// the other values are not zero.
TEST_F(GfxTest, ClippingTable) {
    struct Case {
        int x, y, w, h;
        DWORD vx, vy, vw, vh;
    } cases[] = {
        {-10, -10, 100, 100, 0, 0, 90, 90},
        {790, 590, 100, 100, 790, 590, 10, 10},
        {10, 20, 30, 40, 10, 20, 30, 40},
        {0, 0, 0, 0, 0, 0, 800, 600},
        {5, 5, 0, 7, 0, 0, 800, 600},  // w = 0: the whole target
    };
    ASSERT_TRUE(engine->Gfx_BeginScene());
    for (const Case& c : cases) {
        ClearLog();
        engine->Gfx_SetClipping(c.x, c.y, c.w, c.h);
        const DrawLogEntry* vp = nullptr;
        // Only the last Viewport entry that SetClipping logged is kept and checked.
        for (const auto& e : Log())
            if (e.kind == DrawLogKind::Viewport) vp = &e;
        ASSERT_NE(vp, nullptr) << c.x << "," << c.y;
        EXPECT_EQ(vp->a, c.vx);
        EXPECT_EQ(vp->b, c.vy);
        EXPECT_EQ(vp->c, c.vw);
        EXPECT_EQ(vp->d, c.vh);
    }

    // Cut to nothing: nothing is drawn until the clip changes.
    for (auto r : {std::array<int, 4>{900, 10, 50, 50}, std::array<int, 4>{-60, 0, 50, 50}}) {
        engine->Gfx_SetClipping(r[0], r[1], r[2], r[3]);
        ClearLog();
        tarnQuad q = Quad(0, 0, 4, 4, 0xFFFFFFFF);
        engine->Gfx_RenderQuad(&q);
        engine->Gfx_RenderLine(0, 0, 3, 3);
        // The log is read only after the clip is reset. A quad or line that had been kept pending
        // would therefore appear; an empty log shows they were dropped.
        engine->Gfx_SetClipping();
        EXPECT_TRUE(Draws().empty());
    }
    engine->Gfx_EndScene();
}

// The quad at (4, 4), 8 by 6, covers x 4..11 and y 4..9. Pixels (12, 9), (11, 10) and (3, 4) lie
// one step outside it. The line along y = 2 from x 20 to 30 lights (25, 2) but not row 3.
TEST_F(PixelTest, QuadsLinesAndTheClearOnTheBackBuffer) {
    ASSERT_TRUE(engine->Gfx_BeginScene());
    engine->Gfx_Clear(0xFF000000);
    tarnQuad q = Quad(4, 4, 8, 6, 0xFF336699);
    engine->Gfx_RenderQuad(&q);
    engine->Gfx_RenderLine(20, 2, 30, 2, 0xFFFF0000);
    engine->Gfx_EndScene();

    EXPECT_EQ(Pixel(4, 4), 0x336699u);
    EXPECT_EQ(Pixel(11, 9), 0x336699u);
    EXPECT_EQ(Pixel(12, 9), 0x000000u);
    EXPECT_EQ(Pixel(11, 10), 0x000000u);
    EXPECT_EQ(Pixel(3, 4), 0x000000u);
    EXPECT_EQ(Pixel(25, 2), 0xFF0000u);
    EXPECT_EQ(Pixel(25, 3), 0x000000u);
}

// The green clear must first draw the batched white quad and then cover it. The clear ignores the
// 4 by 4 clip, so (0, 0) and (63, 47) are green. The blue quad is cut to x and y 10..13: (11, 11)
// is blue and (14, 14) is green.
TEST_F(PixelTest, ClearDrawsTheBatchFirstAndCoversTheWholeTarget) {
    ASSERT_TRUE(engine->Gfx_BeginScene());
    engine->Gfx_Clear(0xFF000000);
    tarnQuad q = Quad(0, 0, 64, 48, 0xFFFFFFFF);
    engine->Gfx_RenderQuad(&q);  // batched, then covered by the clear
    engine->Gfx_SetClipping(10, 10, 4, 4);
    engine->Gfx_Clear(0xFF00FF00);
    tarnQuad small = Quad(0, 0, 64, 48, 0xFF0000FF);
    engine->Gfx_RenderQuad(&small);  // clipped to the rectangle
    engine->Gfx_EndScene();

    EXPECT_EQ(Pixel(0, 0), 0x00FF00u);
    EXPECT_EQ(Pixel(63, 47), 0x00FF00u);
    EXPECT_EQ(Pixel(11, 11), 0x0000FFu);
    EXPECT_EQ(Pixel(14, 14), 0x00FF00u);
}

// With arguments 10 and 5, the 2 by 2 quad's origin moves to pixel (10, 5). After the reset to
// default, the same quad lands at (0, 0), and (5, 5) between them stays black.
TEST_F(PixelTest, TransformMovesTheView) {
    ASSERT_TRUE(engine->Gfx_BeginScene());
    engine->Gfx_Clear(0xFF000000);
    engine->Gfx_SetTransform(0, 0, 10, 5, 0, 1, 1);
    tarnQuad q = Quad(0, 0, 2, 2, 0xFFFFFFFF);
    engine->Gfx_RenderQuad(&q);
    engine->Gfx_SetTransform();
    engine->Gfx_RenderQuad(&q);
    engine->Gfx_EndScene();
    EXPECT_EQ(Pixel(10, 5), 0xFFFFFFu);
    EXPECT_EQ(Pixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(Pixel(5, 5), 0x000000u);
}

// Each change is made right after a quad is batched. The first draw in the log must come before
// the stage-0 state entry with the new value, which shows the pending quad was drawn under the old
// state.
TEST_F(GfxTest, StateChangesWithADeviceDrawTheBatchFirst) {
    ASSERT_TRUE(engine->Gfx_BeginScene());
    tarnQuad q = Quad(0, 0, 4, 4, 0xFFFFFFFF);
    struct Change {
        // Captureless lambdas convert to this plain function pointer.
        void (*apply)(TARN_Impl*);
        DWORD state;
        DWORD value;
    } changes[] = {
        {[](TARN_Impl* e) { e->System_SetStateBool(TARN_TEXTUREFILTER, false); }, D3DTSS_MAGFILTER, D3DTEXF_POINT},
        {[](TARN_Impl* e) { e->System_SetStateBool(TARN_TEXTURECLAMP, true); }, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP},
    };
    for (const Change& c : changes) {
        ClearLog();
        engine->Gfx_RenderQuad(&q);
        c.apply(engine);
        int draw = -1, state = -1;
        for (size_t i = 0; i < Log().size(); i++) {
            const auto& e = Log()[i];
            // draw keeps the first draw's index, while state keeps the last matching state entry.
            if (e.kind == DrawLogKind::DrawIndexedPrimitive && draw < 0) draw = int(i);
            if (e.kind == DrawLogKind::TextureStageState && e.stage == 0 && e.a == c.state && e.b == c.value)
                state = int(i);
        }
        EXPECT_GE(draw, 0);
        EXPECT_GT(state, draw);
    }
    engine->Gfx_EndScene();
}

// In these steps a device reset happens only when the value moves to or from -1: 60→-1 resets,
// -1→-1 does not, -1→0 resets, and 0→30 does not. Afterwards the windowed swap effect is copy and
// the full-screen interval is immediate.
TEST_F(GfxTest, VerticalSyncChangesResetTheDeviceOnce) {
    struct Step {
        int fps;
        size_t resets;
    } steps[] = {{60, 0}, {-1, 1}, {-1, 1}, {0, 2}, {30, 2}};
    ClearLog();
    for (const Step& s : steps) {
        engine->System_SetStateInt(TARN_FPS, s.fps);
        EXPECT_EQ(platform::d3d8::CountDrawLog(engine->pD3DDevice, DrawLogKind::Reset), s.resets) << s.fps;
    }
    EXPECT_EQ(engine->d3dppW.SwapEffect, D3DSWAPEFFECT_COPY);
    EXPECT_EQ(engine->d3dppFS.FullScreen_PresentationInterval, UINT(D3DPRESENT_INTERVAL_IMMEDIATE));

    // Inside a scene the state is left alone.
    ASSERT_TRUE(engine->Gfx_BeginScene());
    engine->System_SetStateInt(TARN_FPS, -1);
    engine->Gfx_EndScene();
    EXPECT_EQ(engine->System_GetStateInt(TARN_FPS), 30);
    EXPECT_EQ(platform::d3d8::CountDrawLog(engine->pD3DDevice, DrawLogKind::Reset), 2u);
}

namespace {
// Counts calls to OnRestore. It is global, so each test sets it to 0 after installing the
// callback.
int g_restores = 0;
bool OnRestore() {
    g_restores++;
    return true;
}
}  // namespace

// While the device is lost, BeginScene fails and the restore callback is not run. After the
// restore, the next BeginScene runs the callback exactly once and drawing resumes. The target
// keeps its handle and its 32-wide texture handle, and it can begin a scene again.
TEST_F(GfxTest, LostDeviceSkipsScenesThenRestoresEverything) {
    engine->System_SetStateFunc(TARN_GFXRESTOREFUNC, OnRestore);
    g_restores = 0;
    HTARGET target = engine->Target_Create(32, 32, true);
    HTEXTURE tt = engine->Target_GetTexture(target);
    ASSERT_NE(tt, 0u);

    platform::d3d8::LoseDevice(engine->pD3DDevice);
    EXPECT_FALSE(engine->Gfx_BeginScene());
    EXPECT_EQ(g_restores, 0);

    platform::d3d8::RestoreDevice(engine->pD3DDevice);
    ASSERT_TRUE(engine->Gfx_BeginScene());
    EXPECT_EQ(g_restores, 1);
    tarnQuad q = Quad(0, 0, 4, 4, 0xFFFFFFFF);
    ClearLog();
    engine->Gfx_RenderQuad(&q);
    engine->Gfx_EndScene();
    EXPECT_EQ(Draws().size(), 1u);

    // The target kept its handle and got a new texture and depth buffer.
    EXPECT_EQ(engine->Target_GetTexture(target), tt);
    EXPECT_EQ(engine->Texture_GetWidth(tt), 32);
    ASSERT_TRUE(engine->Gfx_BeginScene(target));
    engine->Gfx_EndScene();
    engine->Target_Free(target);
}

// The device comes back, but buffers cannot be made. Both BeginScene calls fail with the
// vertex-buffer message, the RenderQuad and EndScene calls that follow produce no pixels, and the
// callback does not run.
TEST_F(PixelTest, ARestoreThatCannotMakeItsBuffersIsTriedAgain) {
    engine->System_SetStateFunc(TARN_GFXRESTOREFUNC, OnRestore);
    g_restores = 0;
    platform::d3d8::LoseDevice(engine->pD3DDevice);
    platform::d3d8::RestoreDevice(engine->pD3DDevice);
    platform::d3d8::FailBufferCreation(engine->pD3DDevice, true);

    // The reset itself succeeds; the scenes fail cleanly while the buffers
    // cannot be made, and nothing is drawn with buffers that are not there.
    for (int i = 0; i < 2; i++) {
        EXPECT_FALSE(engine->Gfx_BeginScene());
        EXPECT_STREQ(engine->System_GetErrorMessage(), "Can't create D3D vertex buffer");
        tarnQuad q = Quad(0, 0, 4, 4, 0xFFFFFFFF);
        engine->Gfx_RenderQuad(&q);
        engine->Gfx_EndScene();
    }
    EXPECT_EQ(g_restores, 0);

    platform::d3d8::FailBufferCreation(engine->pD3DDevice, false);
    // Once buffers can be made again, the next BeginScene restores and runs the callback. A later
    // scene must not run it a second time, as the count of 1 at the end checks.
    ASSERT_TRUE(engine->Gfx_BeginScene());
    EXPECT_EQ(g_restores, 1);
    engine->Gfx_Clear(0xFF000000);
    tarnQuad q = Quad(40, 30, 4, 4, 0xFFFFFFFF);
    engine->Gfx_RenderQuad(&q);
    engine->Gfx_EndScene();
    EXPECT_EQ(Pixel(41, 31), 0xFFFFFFu);
    ASSERT_TRUE(engine->Gfx_BeginScene());
    engine->Gfx_EndScene();
    EXPECT_EQ(g_restores, 1) << "restored once";
}

// In both cases, after a scene on a 16 by 16 target, the next screen scene draws on the back
// buffer at screen positions. The quad at (40, 30) shows at (41, 31), and (10, 10) stays black
// rather than taking the target's blue.
TEST_F(PixelTest, TheScreenIsCurrentAgainAfterAResetOrWhenTheTargetGoes) {
    struct Case {
        const char* what;
        bool freeInScene;  // else the device is reset after the target's scene
    } cases[] = {{"reset", false}, {"target freed inside its scene", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HTARGET target = engine->Target_Create(16, 16, false);
        ASSERT_NE(target, 0u);
        ASSERT_TRUE(engine->Gfx_BeginScene(target));
        engine->Gfx_Clear(0xFF0000FF);
        if (c.freeInScene) engine->Target_Free(target);
        engine->Gfx_EndScene();
        if (!c.freeInScene) {
            platform::d3d8::LoseDevice(engine->pD3DDevice);
            platform::d3d8::RestoreDevice(engine->pD3DDevice);
        }

        // The next screen scene draws on the back buffer at screen positions.
        ASSERT_TRUE(engine->Gfx_BeginScene());
        engine->Gfx_Clear(0xFF000000);
        tarnQuad q = Quad(40, 30, 4, 4, 0xFFFFFFFF);
        engine->Gfx_RenderQuad(&q);
        engine->Gfx_EndScene();
        EXPECT_EQ(Pixel(41, 31), 0xFFFFFFu);
        EXPECT_EQ(Pixel(10, 10), 0x000000u);
        // In the reset case this is where the target is freed; in the other case it was already
        // freed inside its scene.
        engine->Target_Free(target);
    }
}

// The texture is opaque white. The mask's alpha is FF in columns 0 and 1 of each 4-texel row and
// 00 in columns 2 and 3. Spread over the 8 by 8 quad, x 0..3 stays visible and x 4..7 is cut, so
// (1, 4) is white and (6, 4) black.
TEST_F(PixelTest, FirstModeExplicitStillMasks) {
    // The first mode after start-up chooses its factors: the mask's alpha
    // must still cut the quad.
    HTEXTURE tex = engine->Texture_Create(4, 4), mask = engine->Texture_Create(4, 4);
    uint32_t* p = engine->Texture_Lock(tex, false);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 16; i++) p[i] = 0xFFFFFFFF;
    engine->Texture_Unlock(tex);
    p = engine->Texture_Lock(mask, false);
    ASSERT_NE(p, nullptr);
    // i % 4 picks the column within each 4-texel row.
    for (int i = 0; i < 16; i++) p[i] = (i % 4) < 2 ? 0xFFFFFFFF : 0x00FFFFFF;
    engine->Texture_Unlock(mask);

    ASSERT_TRUE(engine->Gfx_BeginScene());
    engine->Gfx_Clear(0xFF000000);
    tarnQuad q = Quad(0, 0, 8, 8, 0xFFFFFFFF, tex, TARN_BLEND_EXPLICIT);
    q.tex2 = mask;
    engine->Gfx_RenderQuad(&q);
    engine->Gfx_EndScene();
    EXPECT_EQ(Pixel(1, 4), 0xFFFFFFu);
    EXPECT_EQ(Pixel(6, 4), 0x000000u);
    engine->Texture_Free(tex);
    engine->Texture_Free(mask);
}
