// A first program over the engine layer, until the game takes its place: a
// 1024 x 768 window showing the drawing classes' demo scene, the demo texture
// in several blend modes and a pattern of lines, with a tone played through the
// audio manager at start. Escape or closing the window ends it.
// Without a desktop (VEILMARK_HEADLESS=1) it draws a few frames, saves a
// snapshot in the program folder and ends.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "clock.h"
#include "engine2d/TARN.h"
#include "Tessarin/Audio/AudioManager.h"
#include "src/Base/DemoScene.h"

namespace {

TARN* tarn = nullptr;
HTEXTURE tex = 0;
AudioManager* audio = nullptr;
bool headless = false;
int frames = 0;

void SetQuad(tarnQuad* q, float x, float y, float w, float h, uint32_t col, int blend, HTEXTURE t) {
    std::memset(q, 0, sizeof(*q));
    const float xs[4] = {x, x + w, x + w, x};
    const float ys[4] = {y, y, y + h, y + h};
    const float us[4] = {0, 1, 1, 0};
    const float vs[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; i++) {
        q->v[i].x = xs[i];
        q->v[i].y = ys[i];
        q->v[i].z = 0.5f;
        q->v[i].col = col;
        q->v[i].tx = us[i];
        q->v[i].ty = vs[i];
    }
    q->tex = t;
    q->blend = blend;
    q->tex2ScaleX = q->tex2ScaleY = 1.0f;
}

bool FrameFunc() {
    frames++;
    DemoScene::Frame(tarn->Timer_GetDelta());
    audio->Update(tarn->Timer_GetDelta());
    if (headless && frames == 3) {
        tarn->System_Snapshot();
        return true;
    }
    return tarn->Input_KeyDown(VK_ESCAPE);
}

bool RenderFunc() {
    if (!tarn->Gfx_BeginScene()) return false;
    tarn->Gfx_Clear(0xFF000000);

    // Backdrop: a vertical gradient from deep blue to plum.
    tarnQuad q;
    SetQuad(&q, 0, 0, 1024, 768, 0xFF102040, TARN_BLEND_DEFAULT, 0);
    q.v[2].col = q.v[3].col = 0xFF503050;
    tarn->Gfx_RenderQuad(&q);

    DemoScene::Render();

    // A row of the demo texture in eight blend modes: the four derived modes
    // with an orange tint, then explicit factors (multiply, add, screen,
    // invert) in white.
    const int modes[8] = {
        TARN_BLEND_COLORMUL | TARN_BLEND_ALPHABLEND,
        TARN_BLEND_COLORADD | TARN_BLEND_ALPHABLEND,
        TARN_BLEND_COLORMUL | TARN_BLEND_ALPHAADD,
        TARN_BLEND_COLORADD | TARN_BLEND_ALPHAADD,
        TARN_BLEND_EXPLICIT | TARN_BLEND_SRC_DESTCOLOR | TARN_BLEND_DST_ZERO,
        TARN_BLEND_EXPLICIT | TARN_BLEND_SRC_ONE | TARN_BLEND_DST_ONE,
        TARN_BLEND_EXPLICIT | TARN_BLEND_SRC_ONE | TARN_BLEND_DST_INVSRCCOLOR,
        TARN_BLEND_EXPLICIT | TARN_BLEND_SRC_INVDESTCOLOR | TARN_BLEND_DST_ZERO,
    };
    for (int i = 0; i < 8; i++) {
        SetQuad(&q, 22.0f + i * 126.0f, 480, 100, 100, i < 4 ? 0xFFFFA060 : 0xFFFFFFFF, modes[i], tex);
        tarn->Gfx_RenderQuad(&q);
    }

    // A line pattern: a fan of coloured rays and a grid beside it.
    const float cx = 190, cy = 712;
    for (int i = 0; i <= 36; i++) {
        float a = 3.14159265f * i / 36.0f;
        uint32_t r = uint32_t(127 + 127 * std::cos(a)), g = uint32_t(127 + 127 * std::sin(a));
        uint32_t col = 0xFF000000 | (r << 16) | (g << 8) | 0xC0;
        tarn->Gfx_RenderLine(cx, cy, cx + 160 * std::cos(a), cy - 105 * std::sin(a), col);
    }
    for (int i = 0; i <= 10; i++) {
        float x = 400.0f + i * 30.0f;
        tarn->Gfx_RenderLine(x, 600, x, 712, 0xFF80FFC0);
        float y = 600.0f + i * 11.2f;
        tarn->Gfx_RenderLine(400, y, 700, y, 0xFFFFE080);
    }

    tarn->Gfx_EndScene();
    return false;
}

}  // namespace

int main() {
    const char* env = std::getenv("VEILMARK_HEADLESS");
    headless = env && *env && std::strcmp(env, "0") != 0;
    // Headless time is a manual clock: let each reading move it on, so the
    // frame loop's waits end.
    if (headless) platform::SetManualClockAutoStep(1);

    tarn = tarnCreate(TARN_VERSION);
    if (!tarn) return 1;
    tarn->System_SetStateString(TARN_LOGFILE, "app.log");
    tarn->System_SetStateString(TARN_TITLE, "Veilmark");
    tarn->System_SetStateBool(TARN_WINDOWED, true);
    tarn->System_SetStateBool(TARN_USESOUND, false);
    tarn->System_SetStateBool(TARN_HIDEMOUSE, false);
    tarn->System_SetStateInt(TARN_SCREENWIDTH, 1024);
    tarn->System_SetStateInt(TARN_SCREENHEIGHT, 768);
    tarn->System_SetStateInt(TARN_FPS, 60);
    tarn->System_SetStateFunc(TARN_FRAMEFUNC, FrameFunc);
    tarn->System_SetStateFunc(TARN_RENDERFUNC, RenderFunc);

    if (!tarn->System_Initiate()) {
        std::fprintf(stderr, "veilmark: %s\n", tarn->System_GetErrorMessage());
        tarn->Release();
        return 1;
    }
    tex = tarn->Texture_Load("data\\Textures\\Test\\test_pattern.png");
    if (!tex) std::fprintf(stderr, "veilmark: %s\n", tarn->System_GetErrorMessage());

    // Without an audio device the demo runs silent.
    AudioManager audioManager;
    audio = &audioManager;
    if (!audioManager.OpenDevice())
        std::fprintf(stderr, "veilmark: no audio device, running silent\n");
    else if (audioManager.LoadSound("Tone", "data\\Sounds\\Tone.ogg", 1.0f))
        audioManager.PlaySound("Tone", false);

    DemoScene::Start();
    tarn->System_Start();
    DemoScene::Stop();

    tarn->Texture_Free(tex);
    tarn->System_Shutdown();
    tarn->Release();
    return 0;
}
