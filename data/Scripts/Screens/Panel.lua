-- The panel at the foot of a room: the task list in two columns, the hint
-- button with its recharge, and the object "panel_bottom", whose layer the
-- found objects take on their flight to their caption. Each caption says
-- what is still to find ("3 gull feathers"); a finished task is dimmed.

local C = ScreenClass("CPanel")

local HINT_X, HINT_Y = 72, 688
local CAPTION_HALF_LINE = 14

-- Where the captions stand when the room's table names no places: two
-- columns of four rows.
local DEFAULT_SLOTS = {
    { x = 330, y = 640 }, { x = 330, y = 672 }, { x = 330, y = 704 }, { x = 330, y = 736 },
    { x = 690, y = 640 }, { x = 690, y = 672 }, { x = 690, y = 704 }, { x = 690, y = 736 },
}

function C:Build()
    local screen = self.screen
    screen:SetLayer(LAYER_PANEL)
    screen:CreateObject("panel_bottom", NewAnimation("data\\Textures\\Interface\\Panel.png", 1024, 160),
                        SCR_W / 2, SCR_H - 80, 0, 0, 1, 1)
    self.captions = {}
    self.charge = HINT_RECHARGE

    local hint = CreateButton("HintButtonUp", "HintButtonOver", "HintButtonDown", "Panel.Hint", nil)
    hint:SetXY(HINT_X, HINT_Y)
    hint:SetZ(3)
    hint:SetTitle(GetString("PANEL_HINT"))
    hint:GetCaption():SetFont(FONT_SMALL)
    hint:GetCaption():SetColor(COLOR_TEXT)
    hint:GetCaption():SetHighlightColor(COLOR_HIGHLIGHT)
    hint:SetEventHandlerOnEnter("OnButtonHover")
    hint:SetAction("OnHintButton")
    hint:AttachTo(screen)
    self.hint = hint
    UiPoints["Panel.Hint"] = { x = HINT_X, y = HINT_Y }

    -- Over the button while it recharges: a dial that fills in ten steps.
    local recharge = screen:CreateAnimationByRef("HintRecharge")
    recharge:SetXY(HINT_X, HINT_Y)
    recharge:SetZ(4)
    recharge:SetVisible(false)
    self.recharge = recharge
    CurrentPanel = self
end

-- The captions of the room's tasks, in the order the room added them.
function C:FillTaskList()
    Trace(self.className .. ":FillTaskList")
    for _, caption in pairs(self.captions) do
        caption.label:Destroy()
    end
    self.captions = {}
    local level = play_field:GetLevelScreen()
    local slots = (CurrentLevelData and CurrentLevelData.panelTaskSlots) or DEFAULT_SLOTS
    local i = 0
    for task in level:GetTasks() do
        i = i + 1
        local slot = slots[i] or DEFAULT_SLOTS[i] or DEFAULT_SLOTS[#DEFAULT_SLOTS]
        -- The room's slots give the top of a caption's line; a label stands
        -- on the middle of its line.
        local y = slot.y + ((CurrentLevelData and CurrentLevelData.panelTaskSlots) and CAPTION_HALF_LINE or 0)
        local label = Label(self.screen, FONT_TEXT, "", slot.x, y, COLOR_TEXT, true)
        local caption = { label = label, x = slot.x, y = y }
        self.captions[task:GetTextSingular()] = caption
        self:ShowCaption(caption, task)
    end
end

-- What a caption says for a task with `left` objects still to find.
function TaskCaptionText(singular, plural, left)
    if left > 1 and plural ~= "" then
        return string.format(GetString(plural), left)
    end
    return GetString(singular)
end

function C:ShowCaption(caption, task)
    local left = task:GetNumberOfObjects() + task:GetNumberOfObjectsWithFindAnimationPlaying()
    local count = left
    if left == 0 then
        -- A finished task keeps its last words, dimmed.
        count = 1
        caption.label:SetColor(COLOR_DIM)
    end
    caption.label:SetText(TaskCaptionText(task:GetTextSingular(), task:GetTextPlural(), count))
    caption.left = left
end

-- Where the object of this task flies to: its caption.
function C:GetTaskTextPos(key)
    local caption = self.captions[key]
    if caption then
        return Vector(caption.x, caption.y)
    end
    return Vector(SCR_W / 2, SCR_H - 80)
end

-- An object has reached its caption: the count goes down.
function C:UpdateTaskCaption(task)
    Trace(self.className .. ":UpdateTaskCaption " .. task:GetTextSingular())
    local caption = self.captions[task:GetTextSingular()]
    if caption then
        self:ShowCaption(caption, task)
    end
end

-- The hint recharges over twenty seconds; while it does, the button is off
-- and the dial over it fills. Escape asks whether to leave the room: the
-- panel watches for it rather than the room's own script, so that a room
-- whose script fails still lets the player out.
function C:OnUpdate(dt)
    local escape = Input_GetKeyState(KEY_ESCAPE)
    if escape and not self.escapeHeld then
        AskLeaveLevel()
    end
    self.escapeHeld = escape
    if self.charge < HINT_RECHARGE then
        self.charge = math.min(HINT_RECHARGE, self.charge + dt)
        local ready = self.charge >= HINT_RECHARGE
        self.hint:SetEnabled(ready)
        self.recharge:SetVisible(not ready)
        if not ready then
            self.recharge:SetFrame(math.floor(self.charge / HINT_RECHARGE * 9))
        end
    end
end

function C:UseHint()
    if self.charge < HINT_RECHARGE then
        return
    end
    Trace(self.className .. ":UseHint")
    if play_field:Hint() then
        CountHint()
        self.charge = 0
        self.hint:SetEnabled(false)
        self.recharge:SetFrame(0)
        self.recharge:SetVisible(true)
    end
end

function OnHintButton(control)
    if CurrentPanel then
        CurrentPanel:UseHint()
    end
end

function C:OnBeforeDestroy()
    Trace(self.className .. ":OnBeforeDestroy")
    if CurrentPanel == self then
        CurrentPanel = nil
    end
end
