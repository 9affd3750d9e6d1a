-- The options: music and sound volume (the sound slider plays a sample as it
-- moves), full screen and the game's own cursor. Every change applies at
-- once and is kept in the current player's preferences; Back returns to the
-- menu.

local C = ScreenClass("COptionsScreen")

local CX = SCR_W / 2
local LEFT = CX - 240   -- the labels, clear of the lighthouse
local RIGHT = CX + 60   -- the controls start here

local function Slider(screen, name, y, value, action)
    local slider = CreateSlider()
    slider:SetRect(0, 0, 300, 24)
    slider:SetXY(RIGHT + 150, y)
    slider:SetZ(3)
    slider:SetKnobSize(28)
    slider:SetBackgroundTexture("data\\Textures\\Interface\\SliderTrack.png")
    slider:SetFillTexture("data\\Textures\\Interface\\SliderFill.png")
    slider:SetKnobTexture("data\\Textures\\Interface\\SliderKnob.png")
    slider:SetNumbersTexture("data\\Textures\\Interface\\SliderDigits.png", 14, 20)
    slider:SetValue(value)
    slider:SetContinuous(true)
    slider:SetAction(action)
    slider:AttachTo(screen)
    -- From the left end to the right end of the track.
    UiPoints[name] = { x = RIGHT + 150, y = y, left = RIGHT + 14, right = RIGHT + 300 - 14 }
    return slider
end

local function CheckBox(screen, name, y, on, action)
    local box = CreateCheckBox()
    box:SetRect(0, 0, 40, 40)
    box:SetXY(RIGHT + 20, y)
    box:SetZ(3)
    box:SetOnTexture("data\\Textures\\Interface\\CheckOn.png")
    box:SetOffTexture("data\\Textures\\Interface\\CheckOff.png")
    if on then box:SetState(1) else box:SetState(0) end
    box:SetAction(action)
    box:AttachTo(screen)
    UiPoints[name] = { x = RIGHT + 20, y = y }
    return box
end

function C:Build()
    local screen = self.screen
    Picture(screen, "data\\Textures\\Backgrounds\\Options.jpg", CX, SCR_H / 2, 0)
    Label(screen, FONT_TITLE, "OPTIONS_TITLE", CX, 90, COLOR_TITLE)

    Label(screen, FONT_TEXT, "OPTIONS_MUSIC", LEFT, 220, COLOR_TEXT, false, 0)
    self.music = Slider(screen, "Options.Music", 220, GM:GetMusicVolume(), "OnOptionsMusic")
    Label(screen, FONT_TEXT, "OPTIONS_SOUND", LEFT, 300, COLOR_TEXT, false, 0)
    self.sound = Slider(screen, "Options.Sound", 300, GM:GetSoundVolume(), "OnOptionsSound")
    Label(screen, FONT_TEXT, "OPTIONS_FULLSCREEN", LEFT, 380, COLOR_TEXT, false, 0)
    self.fullscreen = CheckBox(screen, "Options.FullScreen", 380, APP:IsFullScreen(), "OnOptionsFullScreen")
    Label(screen, FONT_TEXT, "OPTIONS_CURSOR", LEFT, 460, COLOR_TEXT, false, 0)
    self.cursor = CheckBox(screen, "Options.Cursor", 460, GM:GetShowCustomCursor(), "OnOptionsCursor")

    Button(screen, "Options.Back", "BUTTON_BACK", CX, 620, function() ShowMainMenu() end, "Small")
    self.lastSample = -1
    OptionsScreen = self
end

-- The check box follows the display mode (Alt+Enter, a refused switch).
function C:ShowDisplayMode()
    if APP:IsFullScreen() then self.fullscreen:SetState(1) else self.fullscreen:SetState(0) end
end

function OnOptionsMusic(control)
    GM:SetMusicVolume(OptionsScreen.music:GetValue())
end

-- The sample plays again whenever the value has moved on by a step.
function OnOptionsSound(control)
    local options = OptionsScreen
    local value = options.sound:GetValue()
    GM:SetSoundVolume(value)
    if math.abs(value - options.lastSample) >= 0.1 or not options.sound:IsDragging() then
        options.lastSample = value
        PlaySound("SoundTest")
    end
end

function OnOptionsFullScreen(control)
    Trace("COptionsScreen:FullScreen " .. OptionsScreen.fullscreen:GetState())
    GM:SetFullScreen(OptionsScreen.fullscreen:GetState() ~= 0)
    OptionsScreen:ShowDisplayMode()
end

function OnOptionsCursor(control)
    Trace("COptionsScreen:Cursor " .. OptionsScreen.cursor:GetState())
    GM:SetShowCustomCursor(OptionsScreen.cursor:GetState() ~= 0)
end

function C:OnBeforeDestroy()
    Trace(self.className .. ":OnBeforeDestroy")
    if OptionsScreen == self then
        OptionsScreen = nil
    end
end
