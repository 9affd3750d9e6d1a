#include "Tessarin/Core/Engine.h"

#include <cstring>

#include "Tessarin/Audio/AudioManager.h"
#include "Tessarin/Audio/Track.h"
#include "Tessarin/Core/Conversions.h"
#include "Tessarin/Entities/Entity.h"
#include "Tessarin/Entities/EntityManager.h"
#include "Tessarin/System/GameLog.h"
#include "engine2d/TARN_Impl.h"
#include "engine2d/tarnFailure.h"
#include "engine2d/tarnResourceManager.h"
#include "engine2d/tarnSprite.h"
#include "platform/common/display.h"
#include "platform/common/paths.h"
#include "platform/d3d8/d3d8_report.h"

namespace EbrelFramework {

namespace {
// The graphics device giving up its OpenGL back end (it goes on in software).
// "app.log" named the device at start; it names the one drawing from now on.
void ReportDeviceProblem(const char* text)
{
    GameLog::GetInstance()->Warning(text);
    CEngine* engine = CEngine::GetInstance();
    TARN_Impl* tarn = engine ? engine->GetTarn() : nullptr;
    if (!tarn)
        return;
    tarn->System_Log("-WARNING: %s", text);
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d)
        return;
    D3DADAPTER_IDENTIFIER8 id;
    std::memset(&id, 0, sizeof id);
    if (SUCCEEDED(d3d->GetAdapterIdentifier(D3DADAPTER_DEFAULT, D3DENUM_NO_WHQL_LEVEL, &id))) {
        tarn->System_Log("D3D Driver: %s", id.Driver);
        tarn->System_Log("Description: %s", id.Description);
    }
    d3d->Release();
}

// A file the engine layer cannot load (a string table, font, picture,
// particle system or resource script, missing or damaged): an Error row of
// "Log.html". The text names the file and what is wrong; bytes of the file
// in it are printable already, and it is made safe for the row here.
void ReportLoaderFailure(const char* text)
{
    GameLog::GetInstance()->Error(GameLog::Escape(text));
}

// Why a file copy failed, as the system's error number says it.
std::string DescribeCopyError(DWORD error)
{
    const char* text = nullptr;
    switch (error) {
    case ERROR_ACCESS_DENIED:
        text = "access denied, or what is in the way of the copy is no file";
        break;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
        text = "the folder is missing";
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        text = "the disk is full";
        break;
    case ERROR_FILENAME_EXCED_RANGE:
        text = "the name is too long";
        break;
    default:
        break;
    }
    return "error " + std::to_string(error) + (text ? std::string(", ") + text : std::string());
}
}  // namespace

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
    // From construction on, so that what the application loads before its
    // start-up (its texts) is reported too.
    tarnSetFailureFunc(&ReportLoaderFailure);
}

CEngine::~CEngine()
{
    // A program that was refused before its engine started (another copy of
    // it runs on the same save folder) writes nothing into that folder's logs.
    GameLog* log = m_initCalled ? GameLog::GetInstance() : nullptr;

    delete m_entityManager;
    m_entityManager = nullptr;
    const int entities = CCountBase::GetLiveCount();
    if (m_tarn && log)
        m_tarn->System_Log("----HINT: EntityManager is destroyed (%d).", entities);
    if (log)
        log->Info("EntityManager is destroyed: " + ToString(entities));

    delete m_audioManager;
    m_audioManager = nullptr;
    const int tracks = CTrack::GetLiveCount();
    if (m_tarn && log)
        m_tarn->System_Log("----HINT: AudioManager is destroyed (%d).", tracks);
    if (log)
        log->Info("AudioManager is destroyed: " + ToString(tracks));

    if (m_resourceManager) {
        m_resourceManager->Purge();
        delete m_resourceManager;
        m_resourceManager = nullptr;
        if (m_tarn)
            m_tarn->System_Log("----HINT: ResourceManager is destroyed.");
        log->Info("ResourceManager is destroyed.");
    }

    if (m_tarn) {
        m_tarn->System_Shutdown();
        if (log) {
            m_tarn->System_Log("----HINT: TARN is destroyed.");
            log->Info("TARN is destroyed.");
        }
    }

    // An engine object going away must not stay reachable: whatever asks for
    // the engine object from here on gets none rather than a dead one.
    if (s_instance == this) {
        s_instance = nullptr;
        tarnSetFailureFunc(nullptr);
        platform::SetDisplayLostHandler(nullptr);
    }
    if (m_tarn)
        m_tarn->Release();
    m_tarn = nullptr;
}

std::string CEngine::GetSavePath(const std::string& fileName) const
{
    if (m_saveFolder.empty())
        return fileName;
    const char last = m_saveFolder[m_saveFolder.size() - 1];
    if (last == '\\' || last == '/')
        return m_saveFolder + fileName;
    return m_saveFolder + "\\" + fileName;
}

bool CEngine::Init()
{
    m_initCalled = true;
    GameLog* log = GameLog::GetInstance();
    TARN_Impl* tarn = m_tarn;

    m_audioManager = new AudioManager;
    if (!m_audioManager->OpenDevice())
        MessageBoxA(nullptr, "Sound Card not detected. The game will continue without audio.", "Warning", MB_OK);

    log->SetPath(GetSavePath("Log.html"));
    log->WriteHeader();
    platform::d3d8::SetDeviceProblemReport(&ReportDeviceProblem);

    const std::string modulePath = ProgramFileName();
    if (!modulePath.empty())
        log->Info("Executable file path: " + modulePath);
    else
        log->Info("Executable file path: Error GetModuleFileName(). GetLastError() returns " +
                  ToString(int(GetLastError())));

    tarn->System_SetStateFunc(TARN_FRAMEFUNC, &CEngine::OnTarnFrame);
    tarn->System_SetStateFunc(TARN_RENDERFUNC, &CEngine::OnTarnRender);
    tarn->System_SetStateFunc(TARN_GFXRESTOREFUNC, &CEngine::OnTarnGfxRestore);
    tarn->System_SetStateFunc(TARN_FOCUSLOSTFUNC, &CEngine::OnTarnFocusLost);
    tarn->System_SetStateFunc(TARN_FOCUSGAINFUNC, &CEngine::OnTarnFocusGain);
    tarn->System_SetStateFunc(TARN_EXITFUNC, &CEngine::OnTarnExit);
    platform::SetDisplayLostHandler(&CEngine::OnDisplayLost);

    // The stored settings become the player's own copy at the first start;
    // a copy already in the save folder is never replaced. A first copy that
    // fails (something in the way of its temporary file, a full disk) is
    // told: the game then starts on the default settings.
    const std::string settingsPath = GetSavePath(m_settingsFile);
    const std::string logPath = GetSavePath(m_logFile);
    if (!CopyFileA(m_settingsFile.c_str(), settingsPath.c_str(), TRUE)) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && GetFileAttributesA(m_settingsFile.c_str()) != INVALID_FILE_ATTRIBUTES)
            log->Warning("Unable to copy the settings \"" + GameLog::Escape(m_settingsFile) + "\" to \"" +
                         GameLog::Escape(platform::ToPosixPath(settingsPath)) + "\" (" + DescribeCopyError(error) +
                         "): the game starts on the default settings.");
    }
    tarn->System_SetStateString(TARN_INIFILE, settingsPath.c_str());
    tarn->System_SetStateString(TARN_LOGFILE, logPath.c_str());
    // The engine logs only into a file it could open (never into a named
    // pipe or anything else in the file's place); without one it logs
    // nothing, and the game log says so.
    if (!tarn->System_GetStateString(TARN_LOGFILE))
        log->Warning("The engine log \"" + GameLog::Escape(platform::ToPosixPath(logPath)) +
                     "\" cannot be written; the engine logs nothing this time.");

    log->Info("Production name: " + m_title + " ( version: " + m_version + " )");
    tarn->System_Log("Production name: %s ( version: %s )", m_title.c_str(), m_version.c_str());

    tarn->System_SetStateString(TARN_ICON, MAKEINTRESOURCEA(m_iconResource));
    tarn->System_SetStateString(TARN_TITLE, m_title.c_str());
    tarn->System_SetStateInt(TARN_SCREENWIDTH, ToInt(m_width));
    tarn->System_SetStateInt(TARN_SCREENHEIGHT, ToInt(m_height));

    tarn->System_SetStateBool(TARN_WINDOWED, tarn->Ini_GetInt("SYSTEM", "Windowed", 0) != 0);
    tarn->System_SetStateBool(TARN_HIDEMOUSE, tarn->Ini_GetInt("SYSTEM", "SysCursor", 0) == 0);

    tarn->System_SetStateInt(TARN_FPS, ToInt(m_frameRate));
    tarn->System_SetStateBool(TARN_SHOWSPLASH, false);
    // Audio goes through the audio manager; the engine's own sound library
    // stays unloaded.
    tarn->System_SetStateBool(TARN_USESOUND, false);

    if (!tarn->System_Initiate()) {
        tarn->System_Log("ERORR: Error TARN creating.");
        log->Error("Error TARN creating.");
        return false;
    }
    tarn->System_Log("----HINT: TARN is created.");
    log->Info("TARN is created.");

    if (m_audioManager) {
        tarn->System_Log("----HINT: AudioManager is created.");
        log->Info("AudioManager is created.");
        if (m_audioManager->GetDevice()) {
            m_audioManager->SetSoundVolume(tarn->Ini_GetFloat("SYSTEM", "SoundVolume", 1.0f));
            m_audioManager->SetMusicVolume(tarn->Ini_GetFloat("SYSTEM", "MusicVolume", 0.8f));
            tarn->System_Log("----HINT: Audio device is created.");
            log->Info("Audio device is created.");
        } else {
            tarn->System_Log("-WARNING: Audio device is NOT created.");
            log->Warning("Audio device is NOT created.");
        }
    }

    if (!m_resourcePack.empty()) {
        if (!tarn->Resource_AttachPack(m_resourcePack.c_str(), m_resourcePackPassword.c_str())) {
            tarn->System_Log("ERORR: Error ResPack attaching.");
            log->Error("Error ResPack attaching.");
            return false;
        }
    }

    if (!m_resourceScript.empty()) {
        m_resourceManager = new tarnResourceManager(m_resourceScript.c_str());
        tarn->System_Log("----HINT: ResourceManager is created. Resource file: %s", m_resourceScript.c_str());
        log->Info("ResourceManager is created. Resource file: " + m_resourceScript);
        if (m_resourceManager->Precache()) {
            tarn->System_Log("----HINT: Init resource group is loaded.");
            log->Info("Init resource group is loaded.");
        } else {
            tarn->System_Log("-WARNING: Init resource group is NOT loaded.");
            log->Warning("Init resource group is NOT loaded.");
        }
    } else {
        tarn->System_Log("-WARNING: Resource file is not used.");
        log->Warning("Resource file is not used.");
    }

    m_entityManager = new EntityManager;
    tarn->System_Log("----HINT: EntityManager is created.");
    log->Info("EntityManager is created.");
    return true;
}

bool CEngine::Frame()
{
    const float dt = m_tarn->Timer_GetDelta() * m_timeScale;
    m_tarn->Input_GetMousePos(&m_mouseX, &m_mouseY);
    if (m_entityManager)
        m_entityManager->Update(dt);
    if (m_audioManager)
        m_audioManager->Update(dt);
    Update(dt);
    return m_quit;
}

bool CEngine::RenderFrame()
{
    m_tarn->Gfx_BeginScene();
    m_tarn->Gfx_Clear(m_clearColor);
    if (m_entityManager)
        m_entityManager->Render();
    Render();
    if (m_tarn->System_GetStateBool(TARN_HIDEMOUSE) && m_tarn->Input_IsMouseOver() && m_engineCursor &&
        m_resourceManager) {
        if (tarnSprite* cursor = m_resourceManager->GetSprite(m_cursorSprite.c_str()))
            cursor->Render(m_mouseX, m_mouseY);
    }
    m_tarn->Gfx_EndScene();
    return false;
}

void CEngine::Run()
{
    m_tarn->Random_Seed(0);
    m_tarn->System_Start();
}

bool CEngine::OnTarnFrame()
{
    return s_instance ? s_instance->Frame() : true;
}

bool CEngine::OnTarnRender()
{
    return s_instance ? s_instance->RenderFrame() : false;
}

bool CEngine::OnTarnGfxRestore()
{
    return s_instance ? s_instance->GfxRestored() : false;
}

bool CEngine::OnTarnFocusLost()
{
    return s_instance ? s_instance->FocusLost() : false;
}

bool CEngine::OnTarnFocusGain()
{
    return s_instance ? s_instance->FocusGain() : false;
}

bool CEngine::OnTarnExit()
{
    return s_instance ? s_instance->Exit() : true;
}

void CEngine::OnDisplayLost()
{
    CEngine* engine = s_instance;
    if (!engine)
        return;
    const char text[] = "The display was lost (its X server ended or the connection to it broke): "
                        "the game saves and ends.";
    if (engine->m_tarn)
        engine->m_tarn->System_Log("ERORR: %s", text);
    GameLog::GetInstance()->Error(text);
    // An engine already quitting went through its exit path.
    if (!engine->m_quit)
        engine->Exit();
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
