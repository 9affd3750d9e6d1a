// A headless engine started windowed on the software device, with helpers to
// read the device's draw log and back buffer.
#pragma once

#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "d3d8_drawlog.h"
#include "engine2d/interface/engine_fixture.h"

using platform::d3d8::DrawLogEntry;
using platform::d3d8::DrawLogKind;

class DeviceTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Set to 1 for the test and set back to 0 in TearDown, so the setting never outlives one
        // test.
        platform::SetManualClockAutoStep(1);
        engine->System_SetStateBool(TARN_WINDOWED, true);
        engine->System_SetStateBool(TARN_USESOUND, false);
        engine->System_SetStateInt(TARN_SCREENWIDTH, width);
        engine->System_SetStateInt(TARN_SCREENHEIGHT, height);
        // A fatal failure in SetUp makes gtest skip the test body. The engine's own message is
        // printed with it.
        ASSERT_TRUE(engine->System_Initiate()) << engine->System_GetErrorMessage();
        // Log, ClearLog and Pixel all go through this device.
        ASSERT_NE(engine->pD3DDevice, nullptr);
    }
    void TearDown() override {
        // Restored before EngineTest::TearDown releases the engine, undoing SetUp in reverse
        // order.
        platform::SetManualClockAutoStep(0);
        EngineTest::TearDown();
    }

    const std::vector<DrawLogEntry>& Log() { return platform::d3d8::GetDrawLog(engine->pD3DDevice); }
    // Lets a test look only at the calls made after a chosen point.
    void ClearLog() { platform::d3d8::ClearDrawLog(engine->pD3DDevice); }

    // The draw calls in the log, as (kind, primitive count).
    std::vector<std::pair<DrawLogKind, DWORD>> Draws() {
        // Every other log entry is skipped, so index i here is the i-th draw, matching index i of
        // StatesAtDraws.
        std::vector<std::pair<DrawLogKind, DWORD>> out;
        for (const auto& e : Log())
            if (e.kind == DrawLogKind::DrawPrimitive || e.kind == DrawLogKind::DrawIndexedPrimitive)
                out.push_back({e.kind, e.b});
        return out;
    }

    // Render and stage states in force at each draw call, replayed from the log.
    struct States {
        // Latest value of each render state, keyed by state.
        std::map<DWORD, DWORD> render;
        // Keyed by (stage, state type).
        std::map<std::pair<DWORD, DWORD>, DWORD> stage;
        std::map<DWORD, const void*> texture;
        // The last matrix set for D3DTS_TEXTURE1. It stays all zero if none was logged.
        D3DMATRIX tex1{};
    };
    std::vector<States> StatesAtDraws() {
        std::vector<States> out;
        States s;
        for (const auto& e : Log()) {
            switch (e.kind) {
                // Later entries overwrite earlier ones. A state set before the last ClearLog is
                // absent from the map, not shown with its value.
                case DrawLogKind::RenderState: s.render[e.a] = e.b; break;
                case DrawLogKind::TextureStageState: s.stage[{e.stage, e.a}] = e.b; break;
                case DrawLogKind::Texture: s.texture[e.stage] = e.object; break;
                case DrawLogKind::Transform:
                    if (e.a == D3DTS_TEXTURE1) s.tex1 = e.matrix;
                    break;
                case DrawLogKind::DrawPrimitive:
                // A copy of the state so far is taken at each draw, so later changes do not alter
                // earlier snapshots.
                case DrawLogKind::DrawIndexedPrimitive: out.push_back(s); break;
                default: break;
            }
        }
        return out;
    }

    // The back buffer's pixel, colour bits only.
    uint32_t Pixel(int x, int y) {
        IDirect3DSurface8* surf = nullptr;
        EXPECT_EQ(engine->pD3DDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surf), D3D_OK);
        // The surface could not be obtained. This 0xDEADBEEF is returned unmasked, while a failed
        // lock returns it masked as 0xADBEEF.
        if (!surf) return 0xDEADBEEF;
        D3DLOCKED_RECT lr;
        uint32_t v = 0xDEADBEEF;
        if (SUCCEEDED(surf->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
            // Steps down y rows of Pitch bytes, then x 32-bit pixels, so the back buffer must use
            // four bytes per pixel.
            v = reinterpret_cast<const uint32_t*>(static_cast<const char*>(lr.pBits) + y * lr.Pitch)[x];
            surf->UnlockRect();
        }
        // Drops the reference GetBackBuffer added to the surface.
        surf->Release();
        // Clears the top byte, so results compare the same whatever alpha the device wrote.
        return v & 0xFFFFFF;
    }

    static tarnQuad Quad(float x, float y, float w, float h, uint32_t col, HTEXTURE tex = 0,
                         int blend = TARN_BLEND_DEFAULT) {
        tarnQuad q;
        // Zeroes every field that the loop and the lines below do not set.
        std::memset(&q, 0, sizeof(q));
        // Corners go top-left, top-right, bottom-right, bottom-left. For example, Quad(10, 5, 20,
        // 8, c) gives (10,5), (30,5), (30,13), (10,13), with the full 0..1 texture range on both
        // coordinate sets.
        const float xs[4] = {x, x + w, x + w, x};
        const float ys[4] = {y, y, y + h, y + h};
        const float us[4] = {0, 1, 1, 0};
        const float vs[4] = {0, 0, 1, 1};
        for (int i = 0; i < 4; i++) {
            q.v[i].x = xs[i];
            q.v[i].y = ys[i];
            q.v[i].z = 0.5f;
            q.v[i].col = col;
            q.v[i].tx = q.v[i].tx2 = us[i];
            q.v[i].ty = q.v[i].ty2 = vs[i];
        }
        q.tex = tex;
        q.blend = blend;
        q.tex2ScaleX = q.tex2ScaleY = 1.0f;
        return q;
    }

    // Read by SetUp as the screen size, so a derived fixture may change it before calling
    // DeviceTest::SetUp.
    int width = 64;
    int height = 48;
};
