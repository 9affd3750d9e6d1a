-- The game's message screen: a card over whatever is shown, with a caption,
-- the message in plain words, and OK (a notice) or Yes and No (a question).
-- It is the current screen while it shows, so the screen below waits (a
-- level's play field stops); when it goes, the game manager makes the
-- screen below current again. The request comes in MessageRequest.

local C = ScreenClass("CMessageScreen")
-- The cards made so far. It outlives this file, which runs again for every
-- card: each card has a name of its own, by which its buttons are found.
MessageSerial = MessageSerial or 0
-- The depth from one card to the next, beyond what a card's own pictures,
-- texts and buttons take.
local CARD_DEPTH = 10

-- However many cards show, one veil darkens the game: the top card's.
local function ShadeTopCard()
    for i, message in ipairs(MessageScreens) do
        if message.shade then
            message.shade:SetVisible(i == #MessageScreens)
        end
    end
end

function C:Build()
    local request = MessageRequest or { caption = "", text = "" }
    local screen = self.screen
    MessageSerial = MessageSerial + 1
    self.name = "Message" .. MessageSerial
    self.onYes = request.onYes
    screen:SetLayer(LAYER_DIALOG)
    -- A card lies above every card made before it: it covers one still
    -- showing below, whose buttons its area keeps from the mouse.
    screen:SetZ(MessageSerial * CARD_DEPTH)
    -- The whole game area, so that no control below takes the mouse.
    screen:SetRect(0, 0, SCR_W, SCR_H)
    screen:SetOpacity(0)
    screen:SetFadeSpeedMultiplier(5)

    -- A dark veil over the screen below.
    if IsFileExists("data\\Textures\\Interface\\Shade.png") then
        local shade = screen:CreateAnimation("data\\Textures\\Interface\\Shade.png")
        shade:SetXY(SCR_W / 2, SCR_H / 2)
        shade:SetScaleXY(SCR_W / 16, SCR_H / 16)
        shade:SetZ(0)
        self.shade = shade
    end
    Picture(screen, "data\\Textures\\Interface\\Dialog.png", SCR_W / 2, SCR_H / 2, 1)
    Label(screen, FONT_TITLE, request.caption, SCR_W / 2, SCR_H / 2 - 120, COLOR_TITLE, true)
    TextBox(screen, FONT_SMALL, request.text, SCR_W / 2, SCR_H / 2 - 70, 520, 160)

    local y = SCR_H / 2 + 120
    if self.onYes then
        self:Answer("Yes", SCR_W / 2 - 110, y, true)
        self:Answer("No", SCR_W / 2 + 110, y, false)
    else
        self:Answer("OK", SCR_W / 2, y, false)
    end
    screen:ScreenShow()
    MessageScreens = MessageScreens or {}
    table.insert(MessageScreens, self)
    ShadeTopCard()
end

-- A button of this card; its point is also known as "Message.<answer>".
function C:Answer(answer, x, y, yes)
    Button(self.screen, self.name .. "." .. answer, "BUTTON_" .. string.upper(answer), x, y,
           function() self:Close(yes) end, "Small")
    UiPoints["Message." .. answer] = { x = x, y = y }
end

function C:Close(yes)
    if self.closed then
        return
    end
    self.closed = true
    Trace(self.className .. ":Close " .. tostring(yes))
    for i, message in ipairs(MessageScreens) do
        if message == self then
            table.remove(MessageScreens, i)
            break
        end
    end
    -- A card that leaves one below it takes its veil at once: the one
    -- below has its own again.
    if self.shade and #MessageScreens > 0 then
        self.shade:SetVisible(false)
    end
    ShadeTopCard()
    self.screen:ScreenDestroy()
    if yes and self.onYes then
        self.onYes()
    end
end

-- Enter or Escape answer the card on top like its buttons: Enter as its
-- default button (Yes, or OK), Escape as No. A card counts only a press made
-- after it showed, and one a card above it answered is not its own.
function C:OnUpdate(dt)
    local enter = Input_GetKeyState(KEY_RETURN)
    local escape = Input_GetKeyState(KEY_ESCAPE)
    if MessageScreens[#MessageScreens] == self and not self.closed and self.keysReleased and (enter or escape) then
        self:Close(enter and self.onYes ~= nil)
    end
    self.keysReleased = not (enter or escape)
end
