#include "Tessarin/Core/Engine.h"

#include "engine2d/TARN_Impl.h"

namespace EbrelFramework {

CEngine::CEngine()
    : m_iconResource(0),
      m_settingsFile("app.ini"),
      m_logFile("app.log"),
      m_cursorSprite("Cursor"),
      m_title("Quelvane Application"),
      m_quit(false),
      m_engineCursor(true),
      m_tarn(static_cast<TARN_Impl*>(tarnCreate(TARN_VERSION))),
      m_frameRate(300.0f),
      m_width(800.0f),
      m_height(600.0f),
      m_mouseX(0.0f),
      m_mouseY(0.0f),
      m_timeScale(1.0f),
      m_clearColor(0xFF000000u),
      m_resourceManager(nullptr),
      m_entityManager(nullptr),
      m_audioManager(nullptr)
{
    s_instance = this;
}

CEngine::~CEngine()
{
    // An engine object going away must not stay reachable: whatever asks for
    // the engine object from here on gets none rather than a dead one.
    if (s_instance == this)
        s_instance = nullptr;
    if (m_tarn)
        m_tarn->Release();
    m_tarn = nullptr;
}

bool CEngine::Update(float)
{
    return false;
}

bool CEngine::Render()
{
    return false;
}

bool CEngine::GfxRestored()
{
    return false;
}

bool CEngine::FocusLost()
{
    return false;
}

bool CEngine::FocusGain()
{
    return false;
}

bool CEngine::Exit()
{
    return true;
}

}  // namespace EbrelFramework

void ReleaseEngineInterface(TARN* tarn)
{
    if (tarn)
        tarn->Release();
}
