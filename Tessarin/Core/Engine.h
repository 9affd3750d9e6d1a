// The engine object: starts the 2D engine layer from the settings file, owns
// the entity manager, the audio manager and the resource-script manager,
// turns the engine interface's callbacks into its own virtual operations and
// tears everything down in order. The application object derives from it;
// there is one per process, reached through GetInstance.
#pragma once

#include "engine2d/TARN.h"

#include <cstdint>
#include <string>

class TARN_Impl;
class tarnResourceManager;
class EntityManager;
class AudioManager;

namespace EbrelFramework {

class CEngine {
public:
    // Sets the defaults, takes one counted reference to the shared engine
    // interface (creating it when there is none) and becomes the process's
    // engine object.
    CEngine();
    // The teardown, logged to "app.log" and "Log.html": deletes the entity
    // manager, the audio manager and the resource-script manager, shuts the
    // engine interface down and gives its reference back. When this object is
    // the process's engine object, none is left afterwards.
    virtual ~CEngine();

    // Start-up: the audio manager and device, the game log, the engine
    // callbacks, the settings copy in the save folder and the window's
    // settings read from it, the engine interface's start, the volumes, the
    // resource pack and script, and the entity manager. True when everything
    // needed started.
    bool Init();
    // The update of one frame (managers, then Update); returns the quit flag.
    bool Frame();
    // The drawing of one frame: entities, Render, the engine cursor.
    bool RenderFrame();
    // Runs the engine interface's frame loop with the callbacks of Init.
    void Run();

    // Engine callbacks, each forwarding to the process's engine object.
    static bool OnTarnFrame();
    static bool OnTarnRender();
    static bool OnTarnGfxRestore();
    static bool OnTarnFocusLost();
    static bool OnTarnFocusGain();
    static bool OnTarnExit();
    // The display went away under the program: no window can close as its
    // close button would, and nothing can be drawn. Both logs say so, and
    // the exit operation runs (the saves of the window's close) unless the
    // engine is already quitting; the process then ends (the window
    // stand-in ends it with a failure status).
    static void OnDisplayLost();

    // Virtual operations, called from the engine's frame and callbacks.
    virtual bool Update(float dt);
    virtual bool Render();
    virtual bool GfxRestored();
    virtual bool FocusLost();
    virtual bool FocusGain();
    // True lets the engine close the window.
    virtual bool Exit();

    // The last engine object constructed and not yet destroyed; null before.
    static CEngine* GetInstance() { return s_instance; }

    // A copy of the save folder (a chosen folder ends with a backslash).
    std::string GetSaveFolder() const { return m_saveFolder; }
    void SetSaveFolder(const std::string& folder) { m_saveFolder = folder; }
    // A file in the save folder: one backslash between the two unless the
    // folder already ends with a separator (or is empty).
    std::string GetSavePath(const std::string& fileName) const;

    // Name of the resource-script sprite drawn as the engine's own cursor.
    void SetCursor(const std::string& sprite) { m_cursorSprite = sprite; }
    std::string GetCursor() const { return m_cursorSprite; }

    // The engine interface as its implementation, whose own operation
    // (the window cursor) the application uses.
    TARN_Impl* GetTarn() const { return m_tarn; }
    tarnResourceManager* GetResourceManager() const { return m_resourceManager; }
    EntityManager* GetEntityManager() const { return m_entityManager; }
    AudioManager* GetAudioManager() const { return m_audioManager; }

    float GetMouseX() const { return m_mouseX; }
    float GetMouseY() const { return m_mouseY; }
    void SetMousePos(float x, float y) { m_mouseX = x; m_mouseY = y; }
    float GetWidth() const { return m_width; }
    float GetHeight() const { return m_height; }
    float GetTimeScale() const { return m_timeScale; }
    void SetTimeScale(float scale) { m_timeScale = scale; }
    uint32_t GetClearColor() const { return m_clearColor; }
    void SetClearColor(uint32_t color) { m_clearColor = color; }
    bool IsQuit() const { return m_quit; }
    void SetQuit(bool quit) { m_quit = quit; }
    bool IsEngineCursor() const { return m_engineCursor; }
    void SetEngineCursor(bool on) { m_engineCursor = on; }

    const std::string& GetSettingsFile() const { return m_settingsFile; }
    const std::string& GetLogFile() const { return m_logFile; }
    const std::string& GetResourceScript() const { return m_resourceScript; }
    const std::string& GetTitle() const { return m_title; }
    const std::string& GetVersion() const { return m_version; }
    float GetFrameRate() const { return m_frameRate; }
    int GetIconResource() const { return m_iconResource; }

protected:
    // Fields in declaration order; the application sets those that are its
    // to choose in its own constructor, before start-up.
    int m_iconResource;                  // window icon resource (low 16 bits)
    std::string m_settingsFile;          // relative to the current folder
    std::string m_logFile;               // the engine's text log
    std::string m_resourceScript;        // empty: no resource-script manager
    std::string m_resourcePack;          // empty: no pack
    std::string m_resourcePackPassword;
    std::string m_cursorSprite;
    std::string m_title;
    std::string m_version;
    std::string m_saveFolder;
    bool m_quit;                         // read after every frame
    bool m_engineCursor;                 // draw the cursor sprite
    TARN_Impl* m_tarn;                   // one counted reference
    float m_frameRate;                   // handed to the engine at start-up
    float m_width;
    float m_height;
    float m_mouseX;                      // window coordinates of this frame
    float m_mouseY;
    float m_timeScale;                   // applied to every frame time
    uint32_t m_clearColor;
    tarnResourceManager* m_resourceManager;  // owned
    EntityManager* m_entityManager;          // owned
    AudioManager* m_audioManager;            // owned

private:
    CEngine(const CEngine&) = delete;
    CEngine& operator=(const CEngine&) = delete;

    static inline CEngine* s_instance = nullptr;
    // Init was called: only an engine asked to start reports its teardown
    // (one never started has no log of its own to report to).
    bool m_initCalled = false;
};

}  // namespace EbrelFramework

// Deleter for shared pointers to the engine interface: gives one reference
// back.
void ReleaseEngineInterface(TARN* tarn);
