-- The game's start: run by the game manager when it is made (the global "GM"
-- exists; "APP", "Console" and "MouseHolder" come later). It defines the
-- functions the program calls (InitResources, StartApplication,
-- DisplayMessage, the focus and display callbacks, the hint functions) and
-- the helpers every screen and level script uses.

dofile("data/Scripts/Console.lua")

---------------------------------------------------------------------------
-- Tracing: every screen and level callback writes one row to Log.html.

function Trace(text)
    Log(text)
end

---------------------------------------------------------------------------
-- Script classes of the screens. The program makes a screen's script object
-- by calling the global function named after its class with the class name
-- and the screen; every method the program may call exists, so no call is
-- ever a missing method.

local function Quiet() end
local function Traced(method)
    return function(self, a)
        local what = ""
        if type(a) == "string" then
            what = " " .. a
        elseif a ~= nil and type(a) == "userdata" then
            what = " " .. a:GetName()
        end
        Trace(self.className .. ":" .. method .. what)
    end
end

ScreenDefaults = {
    OnUpdate = Quiet,
    OnObjectMouseEnter = Traced("OnObjectMouseEnter"),
    OnObjectMouseLeave = Traced("OnObjectMouseLeave"),
    OnObjectMouseDown = Traced("OnObjectMouseDown"),
    OnObjectMouseUp = Traced("OnObjectMouseUp"),
    OnGainFocus = Traced("OnGainFocus"),
    OnLostFocus = Traced("OnLostFocus"),
    OnButtonPress = Traced("OnButtonPress"),
    OnButtonDepress = Traced("OnButtonDepress"),
    OnButtonMouseEnter = Traced("OnButtonMouseEnter"),
    OnButtonMouseLeave = Traced("OnButtonMouseLeave"),
    OnListboxClicked = Traced("OnListboxClicked"),
    OnBeforeDestroy = Traced("OnBeforeDestroy"),
}

-- Declares the screen class `name` (its methods go into the returned table)
-- and its constructor function. `build` runs once for each new screen.
function ScreenClass(name)
    local class = _G[name .. "_class"] or setmetatable({}, { __index = ScreenDefaults })
    class.__index = class
    _G[name .. "_class"] = class
    _G[name] = function(className, screen)
        local self = setmetatable({ className = className, screen = screen }, class)
        Trace(className .. ":Create")
        self:Build()
        return self
    end
    return class
end

---------------------------------------------------------------------------
-- Pictures and texts.

-- A new animation over a picture (frames side by side), its hot spot in the
-- middle of a frame. Game objects take a copy of it.
function NewAnimation(file, width, height, frames, fps)
    local animation = CreateAnimation(file, 0, 0, width, height, frames or 1, fps or 0)
    animation:SetHotSpot(width / 2, height / 2)
    return animation
end

-- A picture on a screen, centred at (x, y).
function Picture(screen, file, x, y, z)
    local picture = screen:CreateAnimation(file)
    picture:SetXY(x, y)
    picture:SetZ(z or 0)
    return picture
end

-- A line of text centred at (x, y); `key` is a key of the string table, or a
-- literal text when `literal` is set.
function Label(screen, font, text, x, y, color, literal, alignment)
    local label
    if literal then
        label = CreateTextEntityWOLocalization(font, text)
    else
        label = CreateTextEntity(font, text)
    end
    label:SetTextAlignment(alignment or 2)
    label:SetXY(x, y)
    label:SetZ(2)
    label:SetColor(color or COLOR_TEXT)
    label:AttachTo(screen)
    return label
end

-- A text wrapped into a box of the given size, centred at (x, y).
function TextBox(screen, font, text, x, y, width, height, color)
    local box = CreateTextEntityWOLocalization(font, text)
    box:SetBorderSize(width, height)
    box:SetTextAlignment(2)
    box:SetXY(x, y)
    box:SetZ(2)
    box:SetColor(color or COLOR_TEXT)
    box:AttachTo(screen)
    return box
end

---------------------------------------------------------------------------
-- Buttons. A click runs the handler given here (the global action function
-- finds it by the button's name); hovering and pressing sound.

ButtonHandlers = {}
UiPoints = {}

function OnButtonAction(control)
    local handler = ButtonHandlers[control:GetName()]
    if handler then
        handler(control)
    end
end

function OnButtonHover()
    PlaySound("Hover")
end

-- style: "Menu" (300 x 64) or "Small" (180 x 48), or any other whose three
-- pictures are named alike. Without a text key the button is its picture
-- alone.
function Button(screen, name, key, x, y, handler, style)
    style = style or "Menu"
    local button = CreateButton(style .. "ButtonUp", style .. "ButtonOver", style .. "ButtonDown", name, nil)
    button:SetXY(x, y)
    button:SetZ(3)
    if key then
        button:SetTitle(GetString(key))
        local caption = button:GetCaption()
        caption:SetFont(FONT_TEXT)
        caption:SetColor(COLOR_TEXT)
        caption:SetHighlightColor(COLOR_HIGHLIGHT)
    end
    button:SetActionSound("Click")
    button:SetEventHandlerOnEnter("OnButtonHover")
    button:SetAction("OnButtonAction")
    button:AttachTo(screen)
    ButtonHandlers[name] = handler
    UiPoints[name] = { x = x, y = y }
    return button
end

---------------------------------------------------------------------------
-- Screens. One screen at a time is the game's own (menu, options, a level);
-- messages show over it. Showing a screen fades it in and takes the old one
-- down.

ActiveScreen = nil      -- the scripted screen shown, when it is not a level
CurrentLevel = nil      -- the level's script object while a level is shown

function CloseActiveScreen()
    if CurrentLevel then
        CurrentLevel:Leave()
    elseif ActiveScreen then
        ActiveScreen:ScreenDestroy()
    end
    ActiveScreen = nil
end

function ShowScreen(file, class)
    CloseActiveScreen()
    local screen = CreateScriptedScreen(file, class)
    screen:SetOpacity(0)
    screen:SetFadeSpeedMultiplier(4)
    screen:ScreenShow()
    GM:SetCurrentScreen(screen)
    ActiveScreen = screen
    return screen
end

function ShowProfiles() ShowScreen("data/Scripts/Screens/Profiles.lua", "CProfilesScreen") end
function ShowMainMenu() ShowScreen("data/Scripts/Screens/MainMenu.lua", "CMainMenu") end
function ShowOptions() ShowScreen("data/Scripts/Screens/Options.lua", "COptionsScreen") end
function ShowIntro() ShowScreen("data/Scripts/Screens/Intro.lua", "CIntroScreen") end
function ShowCredits() ShowScreen("data/Scripts/Screens/Credits.lua", "CCreditsScreen") end

function StartLevel(index)
    CloseActiveScreen()
    local level = LEVELS[index]
    Trace("StartLevel " .. level.name)
    if not load_level(level.class, level.file) then
        -- The room could not be set up (its script is missing or damaged):
        -- the player is back at the menu and told so. Whatever the room's
        -- script made of itself went with its screen.
        CurrentLevel = nil
        ShowMainMenu()
        DisplayMessage(GetString("WARNING"), GetString("LEVEL_FAILED"))
    end
end

-- Asks whether to leave the room for the menu (Escape, the room's Menu
-- button). Yes saves the player and shows the menu.
function AskLeaveLevel()
    AskQuestion(GetString("MENU_CAPTION"), GetString("LEVEL_LEAVE_ASK"), function()
        ShowMainMenu()
        SaveProgress()
    end)
end

---------------------------------------------------------------------------
-- Messages: a card over the current screen with an OK button, or a question
-- with Yes and No. The game manager makes it the current screen; when it
-- goes, the screen below becomes current again.

MessageRequest = nil

local function OpenMessage(caption, text, onYes)
    MessageRequest = { caption = caption, text = text, onYes = onYes }
    local screen = CreateScriptedScreen("data/Scripts/Screens/Message.lua", "CMessageScreen")
    MessageRequest = nil
    GM:SetCurrentScreen(screen)
    return screen
end

-- Called by the program too (caption, text): a notice with an OK button.
function DisplayMessage(caption, text)
    Trace("DisplayMessage " .. text)
    OpenMessage(caption, text, nil)
end

-- A question; `onYes` runs when the player answers Yes.
function AskQuestion(caption, text, onYes)
    Trace("AskQuestion " .. text)
    OpenMessage(caption, text, onYes)
end

---------------------------------------------------------------------------
-- The player's progress: which rooms are done, whether the chest was opened,
-- how many hints were used. It lives in the current player's game state and
-- is saved with the profile.

function Progress()
    local player = GM:GetCurrPlayer()
    if player then
        return player.gameState
    end
    return nil
end

function IsDone(name)
    local state = Progress()
    return state ~= nil and state:HasState(name) and state:GetState(name):Get(0) == "1"
end

function MarkDone(name)
    local state = Progress()
    if state then
        state:SetState(name, "1")
    end
end

function CountHint()
    local state = Progress()
    if state then
        local used = 0
        if state:HasState("HintsUsed") then
            used = tonumber(state:GetState("HintsUsed"):Get(0)) or 0
        end
        state:SetState("HintsUsed", tostring(used + 1))
    end
end

-- The room to play next: the first not done (after the last, the first again).
function NextLevelIndex()
    for i, level in ipairs(LEVELS) do
        if not IsDone(level.name) then
            return i
        end
    end
    return 1
end

---------------------------------------------------------------------------
-- What the program calls.

function InitResources()
    Trace("InitResources")
    for _, name in ipairs({ "Hint", "Click", "Hover", "PickUp", "WrongClick", "ChestOpen", "ToolTake",
                            "Curtain", "LanternLight", "SoundTest", "Sea" }) do
        LoadSound(name, "data\\Sounds\\" .. name .. ".ogg")
    end
    LoadMusic("Theme", "data\\Sounds\\Theme.ogg")
    for _, font in ipairs({ FONT_TEXT, FONT_TITLE, FONT_SMALL }) do
        PreCacheFont(font)
    end
    -- The caption font is made 11 pixels wider per letter for the credits
    -- roll, which sets its own tracking; everywhere else it is drawn with
    -- those pixels taken back.
    SetFontSettings(FONT_TEXT, -11, 1)
end

-- Plain words for what the game manager found damaged or missing at start.
function LoadResultText(result)
    if result == "profiles list corrupted" then
        return GetString("PROFILES_DAMAGED")
    end
    if result == "profiles list folder" or result == "profiles list blocked" then
        return GetString(result == "profiles list folder" and "PROFILES_FOLDER" or "PROFILES_BLOCKED")
    end
    for _, case in ipairs({ { "corrupted", "PROFILE_DAMAGED" }, { "missing", "PROFILE_MISSING" },
                            { "folder", "PROFILE_FOLDER" }, { "link", "PROFILE_LINK" } }) do
        local name = string.match(result, "^profile " .. case[1] .. ":(.*)$")
        if name then
            return string.format(GetString(case[2]), name)
        end
    end
    local name = string.match(result, "^profile blocked:(.*)$")
    if name then
        return string.format(GetString("PROFILE_BLOCKED"), name, "data\\" .. name .. "_state.xml")
    end
    return result
end

-- Saves the players. When that fails the player is told, over whatever
-- screen shows by then, that progress is not being kept. True when saved.
function SaveProgress()
    if GM:SavePlayers() then
        return true
    end
    Trace("SaveProgress failed")
    DisplayMessage(GetString("WARNING"), GetString("SAVE_FAILED"))
    return false
end

function StartApplication()
    Trace("StartApplication")
    PlayMusic("Theme", true)
    if GM:GetCurrPlayer() then
        ShowMainMenu()
    else
        ShowProfiles()
    end
    local result = GM.last_players_load_result_
    if result ~= "" then
        DisplayMessage(GetString("PROFILES_CAPTION"), LoadResultText(result))
    end
    -- A link or the like in the lock file's place was put aside for a new
    -- lock file.
    if APP:GetLockFileMovedTo() ~= "" then
        DisplayMessage(GetString("WARNING"), GetString("LOCK_FILE_MOVED"))
    end
    -- The player's own save folder could not be written: the game keeps its
    -- saves in another folder this time (and the players saved in the usual
    -- one are missing from the list). Shown last, so that it is read first.
    local unwritable = APP:GetUnwritableSaveFolder()
    if unwritable ~= "" then
        DisplayMessage(GetString("WARNING"),
                       string.format(GetString("SAVE_FOLDER_UNWRITABLE"), unwritable, APP:GetSaveFolderShown()))
    end
end

function AppFocusLost()
    Trace("AppFocusLost")
end

function AppFocusGain()
    Trace("AppFocusGain")
end

-- The display changed (Alt+Enter, the options): the options screen shows it.
function FullScreenChange()
    Trace("FullScreenChange")
    if OptionsScreen then
        OptionsScreen:ShowDisplayMode()
    end
end

-- Names the level adds to the hint's choice (a closed chest, a drawn
-- curtain: what hides the last objects).
function GetAdditionalHintObjects(list)
    if CurrentLevel then
        CurrentLevel:AddHintObjects(list)
    end
end

-- A ring that narrows onto the hinted object with a burst of sparkles.
function PlayHintComposition(x, y, z)
    Trace("PlayHintComposition")
    if not CurrentLevel then
        return
    end
    local sequence = CreateCompositionSequence()
    sequence:SetName("hint")
    local ring = CreateCompositionElement("data\\Textures\\Particles\\ZoneHighlight.png")
    ring:SetHotSpot(32, 32)
    ring:SetXY(x, y)
    local effector = ring:GetEffector()
    effector:SetKey(CH_SCALE, 0, 4.0)
    effector:SetKey(CH_SCALE, 1.2, 1.2)
    effector:SetKey(CH_OPACITY, 0, 0)
    effector:SetKey(CH_OPACITY, 0.3, 1)
    effector:SetKey(CH_OPACITY, 1.2, 1)
    effector:SetKey(CH_OPACITY, 1.6, 0)
    sequence:AddElement(ring)
    sequence:SetDuration(1.8)
    sequence:SetDestroysOnEnd(true)
    sequence:SetZ(z)
    sequence:AttachTo(CurrentLevel.screen)
    -- The sparkles go with the sequence when it ends.
    local sparkles = CreateParticleSystemEntity("data\\ParticleSystem\\HintSparkle.psi", "SparkleParticle")
    sparkles:SetXY(x, y)
    sparkles:AttachTo(sequence)
    sequence:Play()
end
