-- The options screen. The "Options" button at the top right of the
-- demonstration builds it and makes it the current screen through the screen
-- controller, while the demonstration fades out (its movie and sound stop).
-- On it the volume slider, the subtitles check box and the name field report
-- on the status line as they change, and the difficulty list lights the
-- chosen row. "Done" keeps what they hold for the next opening and
-- finishes the screen: "ScreenDidFinish" brings the demonstration back, and
-- when the options screen is gone the controller falls back to the last
-- screen of its history, the demonstration.

local FONT = "data\\Fonts\\Body.fnt"
local TITLE_FONT = "data\\Fonts\\Title.fnt"
local CX, CY = 512, 384   -- the panel's centre
local LEVELS = { "Relaxed", "Normal", "Expert" }

-- What the widgets held when "Done" was last pressed.
options = { kept = { volume = 0.8, subtitles = 1, name = "Player", difficulty = "Normal" } }
local kept = options.kept

local function Label(screen, text, x, y, alignment, font)
    local label = CreateTextEntityWOLocalization(font or FONT, text)
    label:SetTextAlignment(alignment)
    label:SetXY(x, y)
    label:AttachTo(screen)
    return label
end

local function Button(screen, title, x, y, action)
    local button = CreateButton("ButtonUp", "ButtonOver", "ButtonDown", title, nil)
    button:SetXY(x, y)
    button:SetTitle(title)
    button:GetCaption():SetFont(FONT)
    button:GetCaption():SetHighlightColor("0xFFFFE080")
    button:SetAction(action)
    button:AttachTo(screen)
    return button
end

-- The way to the options stays on the demonstration.
options.open = Button(demo.screen, "Options", 940, 36, "OnOptionsOpen")

local function BuildOptionsScreen()
    local screen = CreateScreen()
    screen:SetName("options")
    screen:SetOpacity(0)
    screen:SetFadeSpeedMultiplier(3)

    -- The demonstration's backdrop, tinted and dimmed, behind the panel.
    local backdrop = CreateSpriteEntity()
    backdrop:SetSprite("Backdrop")
    backdrop:SetXY(512, 384)
    backdrop:SetScaleX(4)
    backdrop:SetScaleY(3)
    backdrop:SetColor("0xFF402A40")
    backdrop:SetZ(-1)
    backdrop:AttachTo(screen)

    local ground = screen:CreateAnimation("data\\Textures\\Widgets\\Panel.png")
    ground:SetXY(CX, CY)

    Label(screen, "Options", CX, CY - 176, 2, TITLE_FONT)

    Label(screen, "Music volume", CX - 190, CY - 110, 0)
    local slider = CreateSlider()
    slider:SetRect(0, 0, 200, 28)
    slider:SetXY(CX + 90, CY - 110)
    slider:SetKnobSize(20)
    slider:SetBackgroundTexture("data\\Textures\\Widgets\\SliderTrack.png")
    slider:SetFillTexture("data\\Textures\\Widgets\\SliderFill.png")
    slider:SetKnobTexture("data\\Textures\\Widgets\\SliderKnob.png")
    slider:SetNumbersTexture("data\\Textures\\Widgets\\Digits.png", 12, 16)
    slider:SetValue(kept.volume)
    slider:SetContinuous(false)
    slider:SetAction("OnOptionsChanged")
    slider:AttachTo(screen)
    options.slider = slider

    Label(screen, "Subtitles", CX - 190, CY - 60, 0)
    local subtitles = CreateCheckBox()
    subtitles:SetRect(0, 0, 32, 32)
    subtitles:SetXY(CX + 6, CY - 60)
    subtitles:SetOnTexture("data\\Textures\\Widgets\\CheckOn.png")
    subtitles:SetOffTexture("data\\Textures\\Widgets\\CheckOff.png")
    subtitles:SetState(kept.subtitles)
    subtitles:SetAction("OnOptionsChanged")
    subtitles:AttachTo(screen)
    options.subtitles = subtitles

    Label(screen, "Name", CX - 190, CY - 10, 0)
    local name = CreateTextField()
    name:SetRect(0, 0, 200, 30)
    name:SetXY(CX + 90, CY - 10)
    name:SetAttribute("Font name", FONT)
    name:SetEditable(true)
    name:SetMaxLength(16)
    name:SetText(kept.name)
    name:SetAction("OnOptionsChanged")   -- Enter
    name:AttachTo(screen)
    options.name = name

    Label(screen, "Difficulty", CX - 190, CY + 40, 0)
    local difficulty = CreateListBoxEntityEx("difficulty", screen)
    difficulty:SetXY(CX + 90, CY + 85)
    difficulty:SetRectSize(200, 110)
    difficulty:SetFont(FONT)
    difficulty:SetLineHeight(34)
    difficulty:SetDisplaySelectionUnderText(true)
    for i, level in ipairs(LEVELS) do
        difficulty:AddItem(level, i)
        if level == kept.difficulty then difficulty:SetSelectedPos(i - 1) end
    end
    difficulty:AttachTo(screen)
    options.difficulty = difficulty

    options.status = Label(screen, "", CX, CY + 140, 2)
    options.status:SetColor("0xFFA0D0FF")

    local done = Button(screen, "Done", CX, CY + 175, "OnOptionsDone")
    -- The chosen difficulty lies on a copy of the buttons' lit look.
    difficulty:SetSelectSprite(done:GetSpriteOver())

    options.screen = screen
    OnOptionsChanged(nil)
    screen:ScreenShow()
    return screen
end

-- The status line tells what the slider, the check box and the name hold.
function OnOptionsChanged(control)
    local subtitlesText = "off"
    if options.subtitles:GetState() ~= 0 then subtitlesText = "on" end
    options.status:SetText(string.format("volume %d%%, subtitles %s, name %s",
        math.floor(options.slider:GetValue() * 100 + 0.5), subtitlesText, options.name:GetText()))
end

-- Every typed or erased character of the name, while the screen is there.
function OnOptionsTextChanged(notification)
    if options.screen then OnOptionsChanged(nil) end
end
NotificationCenter:AddObserver("OnOptionsTextChanged", "TextChanged", nil)

function OnOptionsOpen(control)
    -- A second click while the screen shows opens nothing more.
    if options.screen then return end
    demo.screen:ScreenHide()
    Controller:SetCurrentScreen(BuildOptionsScreen())
end

function OnOptionsDone(control)
    if not options.screen then return end
    kept.volume = options.slider:GetValue()
    kept.subtitles = options.subtitles:GetState()
    kept.name = options.name:GetText()
    kept.difficulty = options.difficulty:GetSelectedName()
    options.screen:ScreenDestroy()
end

-- The controller tells the scripts that a screen it made current has finished.
function ScreenDidFinish(screen)
    if screen:GetName() == "options" then
        options.screen = nil
        demo.screen:ScreenShow()
    end
end
