-- An options screen over the demonstration: a button at the top right opens
-- a panel with a volume slider, a subtitles check box, a name field and a
-- difficulty list; every one of them reports on the panel's status line, and
-- "Done" closes the panel again.

local FONT = "data\\Fonts\\Body.fnt"
local CX, CY = 512, 384   -- the panel's centre

options = {}

local function Label(screen, text, x, y, alignment)
    local label = CreateTextEntityWOLocalization(FONT, text)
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

-- The button that opens the panel stays on the demonstration.
local opener = CreateScreen()
opener:SetName("options opener")
opener:SetLayer(1)
options.open = Button(opener, "Options", 940, 36, "OnOptionsOpen")
opener:ScreenShow()

-- The panel starts closed.
local screen = CreateScreen()
screen:SetName("options")
screen:SetLayer(2)
screen:SetOpacity(0)
screen:ScreenHide()
options.screen = screen

local ground = screen:CreateAnimation("data\\Textures\\Widgets\\Panel.png")
ground:SetXY(CX, CY)

Label(screen, "Options", CX, CY - 170, 2)

Label(screen, "Music volume", CX - 190, CY - 110, 0)
local slider = CreateSlider()
slider:SetRect(0, 0, 200, 28)
slider:SetXY(CX + 90, CY - 110)
slider:SetKnobSize(20)
slider:SetBackgroundTexture("data\\Textures\\Widgets\\SliderTrack.png")
slider:SetFillTexture("data\\Textures\\Widgets\\SliderFill.png")
slider:SetKnobTexture("data\\Textures\\Widgets\\SliderKnob.png")
slider:SetNumbersTexture("data\\Textures\\Widgets\\Digits.png", 12, 16)
slider:SetValue(0.8)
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
subtitles:SetState(1)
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
name:SetText("Player")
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
for i, level in ipairs({ "Relaxed", "Normal", "Expert" }) do
    difficulty:AddItem(level, i)
end
difficulty:SetSelectedPos(1)
difficulty:AttachTo(screen)
options.difficulty = difficulty

options.status = Label(screen, "", CX, CY + 140, 2)
options.status:SetColor("0xFFA0D0FF")

local done = Button(screen, "Done", CX, CY + 175, "OnOptionsDone")
-- The chosen difficulty lies on a copy of the buttons' lit look.
difficulty:SetSelectSprite(done:GetSpriteOver())

-- The status line tells what every widget now holds.
function OnOptionsChanged(control)
    local subtitlesText = "off"
    if options.subtitles:GetState() ~= 0 then subtitlesText = "on" end
    options.status:SetText(string.format("volume %d%%, subtitles %s, %s, %s",
        math.floor(options.slider:GetValue() * 100 + 0.5), subtitlesText,
        options.name:GetText(), options.difficulty:GetSelectedName()))
end

function OnOptionsOpen(control)
    OnOptionsChanged(control)
    options.screen:ScreenShow()
end

function OnOptionsDone(control)
    OnOptionsChanged(control)
    options.screen:ScreenHide()
end
