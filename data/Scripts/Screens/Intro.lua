-- The intro: the movie of the lighthouse in the fog with its own sound, its
-- key green made transparent and its edges softened over the dark sea; the
-- title comes up at its end. A click or Escape skips it; at its end the menu
-- returns.

local C = ScreenClass("CIntroScreen")

function C:Build()
    local screen = self.screen
    Picture(screen, "data\\Textures\\Backgrounds\\Intro.jpg", SCR_W / 2, SCR_H / 2, 0)
    StopMusic("Theme", true)
    local movie = CreateMovieEntity()
    movie:SetXY(SCR_W / 2, SCR_H / 2)
    movie:SetZ(1)
    movie:SetAlpha(true, 1)
    movie:SetSoftEdges(true)
    movie:SetDestroyOnEnd(false)
    movie:AttachTo(screen)
    self.movie = movie
    self.started = movie:PlayMovie("data\\Movies\\Intro.ogv", "data\\Movies\\Intro.ogg") == 1
    self.held = true
    Label(screen, FONT_SMALL, "INTRO_SKIP", SCR_W / 2, SCR_H - 30, COLOR_DIM)
end

function C:OnUpdate(dt)
    if self.leaving then
        return
    end
    local pressed = Input_GetKeyState(KEY_LBUTTON) or Input_GetKeyState(KEY_ESCAPE)
    -- A press that began before the intro (the menu's click) does not skip it.
    if pressed and not self.held then
        self:Leave("skipped")
    elseif not self.started or not self.movie:IsPlaying() then
        self:Leave("ended")
    end
    self.held = pressed
end

function C:Leave(how)
    Trace(self.className .. ":Leave " .. how)
    self.leaving = true
    self.movie:StopMovie()
    PlayMusic("Theme", true)
    ShowMainMenu()
end
