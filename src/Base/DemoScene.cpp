/*
 * Keeps the demonstration's drawing state in file-scope pointers. Start fills them from the
 * resource manager by name, Frame advances them with the frame time, Render draws them and Stop
 * clears them. Any resource may be missing, so each step checks its pointer. Frame and Render do
 * nothing until Start has set the manager. Start creates an engine interface that Stop releases,
 * so the calls must go Start, then Frame and Render each frame, then Stop.
 */
#include "src/Base/DemoScene.h"

#include <cmath>

#include "engine2d/TARN.h"
#include "engine2d/tarnAnimation.h"
#include "engine2d/tarnDistortionMesh.h"
#include "engine2d/tarnFont.h"
#include "engine2d/tarnParticleSystem.h"
#include "engine2d/tarnResourceManager.h"
#include "engine2d/tarnSprite.h"
#include "engine2d/tarnStringTable.h"

namespace DemoScene {

namespace {

// The engine interface made by Start and released by Stop; Render draws the backdrop quad through
// it.
TARN* tarn = nullptr;
tarnResourceManager* resources = nullptr;
float elapsed = 0.0f;
// The elapsed time at which the next burst fires. burstIndex picks one of four spots, wrapping
// around.
float nextBurst = 0.0f;
int burstIndex = 0;

tarnSprite* gem = nullptr;
tarnSprite* arrow = nullptr;
tarnSprite* leaf = nullptr;
tarnAnimation* dial = nullptr;
tarnAnimation* coin = nullptr;
tarnFont* title = nullptr;
tarnFont* body = nullptr;
tarnParticleSystem* fountain = nullptr;
tarnParticleSystem* burst = nullptr;
tarnDistortionMesh* flag = nullptr;
tarnStringTable* texts = nullptr;

// Falls back to the key itself when the table or its string is missing, so the key's name shows
// instead of nothing.
const char* Text(const char* name)
{
    const char* value = texts ? texts->GetString(name) : nullptr;
    return value ? value : name;
}

}  // namespace

bool Start(tarnResourceManager* manager)
{
    // With no manager, every pointer stays null, so Frame and Render stay idle.
    if (!manager) return false;
    tarn = tarnCreate(TARN_VERSION);
    resources = manager;

    gem = resources->GetSprite("Gem");
    arrow = resources->GetSprite("Arrow");
    leaf = resources->GetSprite("Leaf");
    dial = resources->GetAnimation("Dial");
    coin = resources->GetAnimation("Coin");
    title = resources->GetFont("Title");
    body = resources->GetFont("Body");
    fountain = resources->GetParticleSystem("Fountain");
    burst = resources->GetParticleSystem("Burst");
    flag = resources->GetDistortionMesh("Flag");
    texts = resources->GetStringTable("Texts");

    if (dial) dial->Play();
    if (coin) coin->Play();
    if (fountain) fountain->FireAt(860, 700);
    elapsed = 0.0f;
    nextBurst = 0.5f;
    burstIndex = 0;
    // Succeeds only when gem and body were found; every other resource may be absent and is
    // skipped when drawn.
    return gem && body;
}

void Frame(float dt)
{
    if (!resources) return;
    elapsed += dt;
    if (dial) dial->Update(dt);
    if (coin) coin->Update(dt);

    if (fountain) {
        // The fountain sways slowly from side to side.
        fountain->MoveTo(860 + 40 * std::sin(elapsed * 0.7f), 700);
        fountain->Update(dt);
    }
    if (burst) {
        // The first burst comes at 0.5 s, then 1.2 s after each one. A long frame fires at most
        // one burst, and the fifth burst returns to the first spot, since 4 % 4 is 0.
        if (elapsed >= nextBurst) {
            const float spots[][2] = {{560, 300}, {640, 250}, {600, 360}, {700, 320}};
            burst->FireAt(spots[burstIndex % 4][0], spots[burstIndex % 4][1]);
            ++burstIndex;
            nextBurst = elapsed + 1.2f;
        }
        burst->Update(dt);
    }
    if (flag) {
        // A travelling wave across the picture, stronger towards its right edge.
        int cols = flag->GetCols(), rows = flag->GetRows();
        for (int j = 0; j < rows; ++j) {
            // Column 0 is never moved, so the left edge stays fixed. With 5 columns, i = 4 gives
            // an edge of 1 and the full 3 px sway and 10 px wave. With one column the loop does
            // not run, so there is no division by zero.
            for (int i = 1; i < cols; ++i) {
                float edge = static_cast<float>(i) / (cols - 1);
                float dx = std::cos(elapsed * 3 + j * 0.6f) * 3 * edge;
                float dy = std::sin(elapsed * 4 + i * 0.7f) * 10 * edge;
                flag->SetDisplacement(i, j, dx, dy, TARNDISP_NODE);
                // The shade ranges from 175 to 255, an opaque grey that brightens with the wave.
                uint8_t shade = static_cast<uint8_t>(215 + 40 * std::sin(elapsed * 4 + i * 0.7f));
                flag->SetColor(i, j, 0xFF000000u | (shade << 16) | (shade << 8) | shade);
            }
        }
    }
}

void Render()
{
    if (!resources) return;

    // The backdrop: a plain dark gradient over the whole screen.
    tarnQuad bg;
    bg.blend = TARN_BLEND_DEFAULT;
    bg.blend2 = 0;
    ClearQuad(&bg);
    // The corners run top-left, top-right, bottom-right, bottom-left, so the first two get the
    // upper colour.
    const float xs[4] = {0, 1024, 1024, 0}, ys[4] = {0, 0, 768, 768};
    for (int i = 0; i < 4; ++i) {
        bg.v[i].x = xs[i];
        bg.v[i].y = ys[i];
        bg.v[i].z = 0.5f;
        bg.v[i].col = i < 2 ? 0xFF1B2333 : 0xFF302038;
    }
    tarn->Gfx_RenderQuad(&bg);

    if (title) title->Render(512, 24, TARNTEXT_CENTER, Text("DEMO_TITLE"));

    // A row of sprites: plain, flipped each way, turning and breathing.
    if (gem) gem->Render(80, 150);
    if (arrow) {
        // The flip is kept in the sprite, so it is set before each draw and cleared before the
        // turning one and for the next frame.
        arrow->SetFlip(false, false);
        arrow->Render(180, 150);
        arrow->SetFlip(true, false);
        arrow->Render(280, 150);
        arrow->SetFlip(false, true);
        arrow->Render(380, 150);
        arrow->SetFlip(false, false);
        arrow->RenderEx(480, 150, elapsed * 1.5f);
    }
    if (leaf) leaf->RenderEx(580, 150, std::sin(elapsed) * 0.5f, 1.0f + 0.25f * std::sin(elapsed * 2));

    if (dial) dial->Render(80, 270);
    if (coin) coin->RenderEx(180, 270, 0.0f, 1.5f);
    if (body) {
        body->printf(260, 260, TARNTEXT_LEFT, "Frame %d of the dial, %d of the coin", dial ? dial->GetFrame() : 0,
                     coin ? coin->GetFrame() : 0);
        // The colour is changed for the two blocks and then restored to white, which the counter
        // line above uses on the next frame.
        body->SetColor(0xFFE8E0D0);
        body->printfb(60, 380, 560, 220, TARNTEXT_LEFT | TARNTEXT_TOP, "%s", Text("DEMO_PARAGRAPH"));
        body->SetColor(0xFFA0B0C0);
        body->printfb(40, 700, 944, 40, TARNTEXT_RIGHT | TARNTEXT_BOTTOM, "%s", Text("DEMO_FOOTER"));
        body->SetColor(0xFFFFFFFF);
    }

    if (flag) flag->Render(700, 100);
    if (burst) burst->Render();
    if (fountain) fountain->Render();
}

void Stop()
{
    // Only forgets the resources, which belong to the manager; only the engine interface is
    // released.
    resources = nullptr;
    gem = arrow = leaf = nullptr;
    dial = coin = nullptr;
    title = body = nullptr;
    fountain = burst = nullptr;
    flag = nullptr;
    texts = nullptr;
    if (tarn) tarn->Release();
    tarn = nullptr;
}

}  // namespace DemoScene
