#include "src/Base/DemoApp.h"

#include "Tessarin/Audio/AudioManager.h"
#include "Tessarin/Entities/Entity.h"
#include "Tessarin/Entities/EntityManager.h"
#include "Tessarin/Resources/Localization.h"
#include "engine2d/TARN_Impl.h"
#include "engine2d/tarnAnimation.h"
#include "engine2d/tarnResourceManager.h"
#include "src/Base/DemoScene.h"

#include <shlobj.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The folder for the settings copy and the logs: the user's application data
// joined with the program's own folder, created when missing; the current
// folder when there is none.
std::string DemoSaveFolder()
{
    char base[MAX_PATH];
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, base)))
        return ".";
    std::string folder = std::string(base) + "\\";
    for (const char* part : {"Quelvane\\", "Veilmark\\", "SE\\"}) {
        folder += part;
        CreateDirectoryA(folder.c_str(), nullptr);
    }
    return folder;
}

void SetQuad(tarnQuad& q, float x, float y, float w, float h, uint32_t col, int blend, HTEXTURE t)
{
    std::memset(&q, 0, sizeof(q));
    const float xs[4] = {x, x + w, x + w, x};
    const float ys[4] = {y, y, y + h, y + h};
    const float us[4] = {0, 1, 1, 0};
    const float vs[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; i++) {
        q.v[i].x = xs[i];
        q.v[i].y = ys[i];
        q.v[i].z = 0.5f;
        q.v[i].col = col;
        q.v[i].tx = us[i];
        q.v[i].ty = vs[i];
    }
    q.tex = t;
    q.blend = blend;
    q.tex2ScaleX = q.tex2ScaleY = 1.0f;
}

// The drawing classes' scene: sprites, animations, text, particles, a mesh.
class SceneEntity : public EbrelFramework::CEntity {
public:
    explicit SceneEntity(tarnResourceManager* resources) { DemoScene::Start(resources); }
    ~SceneEntity() override { DemoScene::Stop(); }
    void Update(float dt) override { DemoScene::Frame(dt); }
    void Render() override { DemoScene::Render(); }
};

// The demo texture in eight blend modes: the four derived modes with an
// orange tint, then explicit factors (multiply, add, screen, invert) in white.
class BlendRowEntity : public EbrelFramework::CEntity {
public:
    BlendRowEntity() : m_tarn(tarnCreate(TARN_VERSION))
    {
        m_texture = m_tarn->Texture_Load("data\\Textures\\Test\\test_pattern.png");
        SetZ(1.0f);
    }
    ~BlendRowEntity() override
    {
        m_tarn->Texture_Free(m_texture);
        m_tarn->Release();
    }
    void Render() override
    {
        static const int modes[8] = {
            TARN_BLEND_COLORMUL | TARN_BLEND_ALPHABLEND,
            TARN_BLEND_COLORADD | TARN_BLEND_ALPHABLEND,
            TARN_BLEND_COLORMUL | TARN_BLEND_ALPHAADD,
            TARN_BLEND_COLORADD | TARN_BLEND_ALPHAADD,
            TARN_BLEND_EXPLICIT | TARN_BLEND_SRC_DESTCOLOR | TARN_BLEND_DST_ZERO,
            TARN_BLEND_EXPLICIT | TARN_BLEND_SRC_ONE | TARN_BLEND_DST_ONE,
            TARN_BLEND_EXPLICIT | TARN_BLEND_SRC_ONE | TARN_BLEND_DST_INVSRCCOLOR,
            TARN_BLEND_EXPLICIT | TARN_BLEND_SRC_INVDESTCOLOR | TARN_BLEND_DST_ZERO,
        };
        tarnQuad q;
        for (int i = 0; i < 8; i++) {
            SetQuad(q, 22.0f + i * 126.0f, 480, 100, 100, i < 4 ? 0xFFFFA060 : 0xFFFFFFFF, modes[i], m_texture);
            m_tarn->Gfx_RenderQuad(&q);
        }
    }

private:
    TARN* m_tarn;
    HTEXTURE m_texture;
};

// A fan of coloured rays and a grid beside it, placed by the element's
// transform: its position is the fan's centre.
class LinePatternElement : public Tessarin::CElement {
public:
    LinePatternElement() : m_tarn(tarnCreate(TARN_VERSION)) {}
    ~LinePatternElement() override { m_tarn->Release(); }
    void Render(int frame) override
    {
        const AffineMatrix& m = GetMatrix();
        for (int i = 0; i <= 36; i++) {
            const float a = 3.14159265f * i / 36.0f;
            const uint32_t r = uint32_t(127 + 127 * std::cos(a)), g = uint32_t(127 + 127 * std::sin(a));
            Line(m, 0, 0, 160 * std::cos(a), -105 * std::sin(a), 0xFF000000 | (r << 16) | (g << 8) | 0xC0);
        }
        for (int i = 0; i <= 10; i++) {
            const float x = 210.0f + i * 30.0f;
            Line(m, x, -112, x, 0, 0xFF80FFC0);
            const float y = -112.0f + i * 11.2f;
            Line(m, 210, y, 510, y, 0xFFFFE080);
        }
        CElement::Render(frame);
    }

private:
    void Line(const AffineMatrix& m, float x1, float y1, float x2, float y2, uint32_t color)
    {
        const tarnVector a = TransformAffinePoint(m, x1, y1), b = TransformAffinePoint(m, x2, y2);
        m_tarn->Gfx_RenderLine(a.x, a.y, b.x, b.y, color);
    }
    TARN* m_tarn;
};

}  // namespace

DemoApp::DemoApp() : DemoApp(DemoSaveFolder()) {}

DemoApp::DemoApp(const std::string& saveFolder) : m_frames(0)
{
    const char* env = std::getenv("VEILMARK_HEADLESS");
    m_headless = env && *env && std::strcmp(env, "0") != 0;
    m_width = 1024.0f;
    m_height = 768.0f;
    m_title = "Veilmark";
    m_version = std::string("build ") + __DATE__;
    m_resourceScript = "data\\Resource\\main.res";
    m_saveFolder = saveFolder;
}

DemoApp::~DemoApp()
{
    // The cursor record only points at the animation.
    SetCursor(boost::shared_ptr<Tessarin::CCursor>());
    m_cursorAnimation.reset();
}

bool DemoApp::Initiate()
{
    Tessarin::CLocalization::GetInstance()->Load("data\\Text\\Strings.txt");
    if (!CApplication::Initiate())
        return false;

    m_entityManager->AddEntity(new SceneEntity(m_resourceManager));
    m_entityManager->AddEntity(new BlendRowEntity);

    Tessarin::CPointer<LinePatternElement> pattern(new LinePatternElement);
    pattern->SetPosition(190, 712);
    AddChild(pattern.Get());

    // The system arrow, with the coin turning small beside it.
    if (tarnAnimation* coin = m_resourceManager->GetAnimation("Coin")) {
        m_cursorAnimation.reset(new tarnAnimation(*coin));
        m_cursorAnimation->Play();
        boost::shared_ptr<Tessarin::CCursor> cursor(new Tessarin::CCursor);
        cursor->animation = m_cursorAnimation.get();
        cursor->besideArrow = true;
        cursor->name = "Coin";
        SetCursor(cursor);
    }
    SetCursorMode(Tessarin::CURSOR_ARROW_ICON);

    if (m_audioManager->LoadSound("Tone", "data\\Sounds\\Tone.ogg", 1.0f))
        m_audioManager->PlaySound("Tone", false);
    return true;
}

bool DemoApp::Update(float dt)
{
    CApplication::Update(dt);
    ++m_frames;
    if (m_headless && m_frames == 3) {
        m_tarn->System_Snapshot();
        Quit();
    }
    if (m_tarn->Input_KeyDown(VK_ESCAPE))
        Quit();
    return false;
}

bool DemoApp::Exit()
{
    Quit();
    return false;
}

void DemoApp::Quit()
{
    m_tarn->Ini_SetInt("SYSTEM", "Windowed", IsFullScreen() ? 0 : 1);
    m_quit = true;
}
