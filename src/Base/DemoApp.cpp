#include "src/Base/DemoApp.h"

#include "Tessarin/Audio/AudioManager.h"
#include "Tessarin/Entities/EntityManager.h"
#include "Tessarin/GUI/GUIControl.h"
#include "Tessarin/Resources/Localization.h"
#include "Tessarin/Scene/SceneDrawing.h"
#include "Tessarin/Script/Console.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/System/Desktop.h"
#include "engine2d/TARN_Impl.h"
#include "engine2d/tarnAnimation.h"
#include "engine2d/tarnResourceManager.h"


#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The folder for the settings copy, the logs and the console history: the
// first usable application-data folder joined with the program's own, else
// the current folder.
std::string DemoSaveFolder()
{
    return ChooseSaveFolder("Quelvane\\Veilmark\\SE", ".");
}

// The demonstration's control: a resource-script sprite that lights up and
// grows while the mouse is over it, sinks while it is pressed, and runs its
// action on a click.
class DemoControl : public Tessarin::CGUIControl {
public:
    explicit DemoControl(tarnSprite* sprite) : m_sprite(sprite) {}

    void Render() override
    {
        if (!m_sprite)
            return;
        const uint32_t rest = m_sprite->GetColor(0);
        uint32_t color = 0xFFB0B0B0;
        float scale = 1.0f;
        if (m_over) {
            color = m_leftPressed ? 0xFF808080 : 0xFFFFFFFF;
            scale = m_leftPressed ? 0.9f : 1.25f;
        }
        m_sprite->SetColor(Tessarin::FadeColor(color, GetScrOpacity()), -1);
        m_sprite->RenderEx(GetScrX(), GetScrY(), GetScrAngle(), GetScrScaleX() * scale, GetScrScaleY() * scale);
        m_sprite->SetColor(rest, -1);
    }

private:
    tarnSprite* m_sprite;  // the resource-script manager's
};

// A new control showing the resource-script sprite of that name, handed to
// the entity manager (script function "CreateDemoControl").
DemoControl* CreateDemoControl(const std::string& sprite)
{
    EbrelFramework::CEngine* engine = EbrelFramework::CEngine::GetInstance();
    tarnResourceManager* resources = engine ? engine->GetResourceManager() : nullptr;
    DemoControl* control = new DemoControl(resources ? resources->GetSprite(sprite.c_str()) : nullptr);
    return Tessarin::HandToEntityManagerForScript(control);
}

// "DemoControl" is a control (an entity) without a script constructor:
// "CreateDemoControl" hands its control to the entity manager at once and
// gives the script a borrowed value (Tessarin/Script/ScriptTracked.h).
bool RegisterDemoControlBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<DemoControl, Tessarin::CGUIControl>("DemoControl"),
        luabind::def("CreateDemoControl", &CreateDemoControl)
    ];
    return true;
}

const bool s_demoControlBindingsRegistered = RegisterBinding(BindingOrder::Unordered, &RegisterDemoControlBindings);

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

    // The scene is the scripts': the demonstration's screen of entities
    // made by name, and the options screen its "Options" button switches to
    // through the screen controller (the script global "Controller").
    // A script state opened after the bindings were applied (a second
    // application in one process) has no controller class: no controller.
    try {
        ScriptHost::GetInstance()->SetGlobal("Controller", &m_screens);
    } catch (const std::exception&) {
    }
    ScriptHost::GetInstance()->RunFile("data\\Scripts\\Demo.lua");
    ScriptHost::GetInstance()->RunFile("data\\Scripts\\Options.lua");
    // The developer console, hidden until the grave-accent key; every line
    // typed on it runs as Lua.
    ScriptHost::GetInstance()->RunFile("data\\Scripts\\Console.lua");
    Tessarin::CConsole::GetInstance();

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
    if (m_tarn->Input_KeyDown(VK_OEM_3)) {
        Tessarin::CConsole* console = Tessarin::CConsole::GetInstance();
        if (console->IsVisible()) {
            console->SetVisible(false);
            console->SetPaused(true);
        } else {
            console->Activate();
            console->SetVisible(true);
        }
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
