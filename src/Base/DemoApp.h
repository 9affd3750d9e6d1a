// The program's application until the game takes its place: the scene that
// the script "data\Scripts\Demo.lua" builds from screens, sprites,
// animations, particles, a movie and a control, the options screen of
// "data\Scripts\Options.lua" that the screen controller switches to and
// back from, and an element drawing lines. Alt+Enter
// switches between the window and the scaled full screen; the grave-accent
// key shows and hides the developer console, on which typed lines run as Lua;
// Escape or the window's close button ends it. Without a desktop (VEILMARK_HEADLESS=1) it
// draws a few frames, saves a snapshot in the program folder and ends.
#pragma once

#include "Tessarin/Core/Application.h"
#include "Tessarin/Scene/ScreenController.h"

#include <memory>

class tarnAnimation;

class DemoApp : public Tessarin::CApplication {
public:
    // The settings copy and the logs go to the save folder: by default the
    // user's application data for the program.
    DemoApp();
    explicit DemoApp(const std::string& saveFolder);
    ~DemoApp() override;

    // The engine's start-up, then the demonstration's scripts, element,
    // cursor and tone.
    bool Initiate() override;
    bool Update(float dt) override;
    // Closing the window asks the application to end, at the next frame.
    bool Exit() override;

private:
    // Writes the window mode back to the settings and ends the run.
    void Quit();

    bool m_headless;
    int m_frames;
    std::unique_ptr<tarnAnimation> m_cursorAnimation;
    // Which screen is current; the script global "Controller".
    Tessarin::CScreenController m_screens;
};
