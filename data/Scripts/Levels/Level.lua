-- What the two rooms share: building the room from its object table (the
-- picture, the objects, the foreground over them, the tasks), finding
-- objects, the tool in the hand, misses on empty ground, remarks, the door
-- cursors, the way back to the menu, what is kept of a room left before it
-- is finished, and every callback the play field and the level screen
-- make. A room's own script adds what is particular to it.

LevelBase = LevelBase or {}
local B = LevelBase
B.__index = B

-- Declares the level class `name` for the room table `tableName` (the
-- global the room's object table sets). Returns the class for its methods.
function LevelClass(name, tableName)
    local class = _G[name .. "_class"] or setmetatable({}, { __index = LevelBase })
    class.__index = class
    _G[name .. "_class"] = class
    _G[name] = function(className)
        local self = setmetatable({ className = className }, class)
        self.data = _G[tableName]
        self:Construct()
        return self
    end
    return class
end

function B:Trace(text)
    Trace(self.className .. ":" .. text)
end

function B:Construct()
    self:Trace("Create")
    CurrentLevel = self
    CurrentLevelData = self.data
    self.screen = play_field:GetLevelScreen()
    self.field = play_field
    self.misses = 0
    self.sayTime = 0
    self.info = {}
    local screen = self.screen
    local data = self.data

    -- The room and what stands in front of all objects.
    Picture(screen, data.background, SCR_W / 2, SCR_H / 2, 0)
    if data.foreground then
        Picture(screen, data.foreground.image, data.foreground.x or SCR_W / 2, data.foreground.y or SCR_H / 2,
                data.foreground.z or 50)
    end

    -- The objects of the field: task objects, tools, things to open, exits.
    local all = {}
    for _, o in ipairs(data.objects or {}) do table.insert(all, o) end
    for _, o in ipairs(data.extras or {}) do table.insert(all, o) end
    for _, zone in ipairs(data.zones or {}) do
        self.info[zone.name] = { cursor = zone.cursor }
    end
    local animated = data.moth or {}
    for _, o in ipairs(all) do
        local known = self.info[o.name]
        self.info[o.name] = o
        o.cursor = o.cursor or (known and known.cursor)
        if o.name == animated.name then
            o.frames, o.fps = o.frames or animated.frames, o.fps or animated.fps
        end
        if o.layer == nil or o.layer == "field" or o.layer == "zone" then
            local animation = NewAnimation(o.image, o.w, o.h, o.frames, o.fps)
            local object = self.field:CreateObject(o.name, animation, o.x, o.y, o.z or 10, 0, 1, 1)
            if o.frames and o.frames > 1 then
                object:GetAnimation():Play()
            end
        end
    end

    -- The task list; what was found in an earlier visit is no longer asked for.
    local found = {}
    for _, name in ipairs(self:Kept("Found")) do
        found[name] = true
    end
    for _, t in ipairs(data.tasks or {}) do
        local task
        if t.plural and t.plural ~= "" then
            task = CTask(t.key, t.plural)
        else
            task = CTask(t.key)
        end
        for _, name in ipairs(t.objects) do
            if not found[name] then
                task:AddObject(name)
            end
        end
        screen:AddTask(task)
    end

    -- Misses at the top left, the way back to the menu at the top right,
    -- and remarks between the two (clear of the Menu button, 180 wide),
    -- wrapped to a second line when they are long.
    self.missLabel = Label(screen, FONT_SMALL, "", 16, 22, COLOR_TEXT, true, 0)
    self.missLabel:SetZ(90)
    local menuX = SCR_W - 100
    self.menu = Button(screen, "Level.Menu", "BUTTON_MENU", menuX, 34, function() self:AskMenu() end, "Small")
    self.menu:SetZ(95)
    local sayLeft, sayRight = 150, menuX - 90 - 20
    self.sayLabel = TextBox(screen, FONT_TEXT, "", (sayLeft + sayRight) / 2, 40, sayRight - sayLeft, 72, COLOR_HIGHLIGHT)
    self.sayLabel:SetZ(90)

    -- The sea outside, for as long as the room is played.
    local sea = CreateSoundEntity("Sea")
    sea:AttachTo(self.field)
    sea:SetVolume(0.5)
    sea:PlaySound(true)

    self:Setup()
    self:RestoreKept()
end

-- What a room's script adds after the common part.
function B:Setup() end

---------------------------------------------------------------------------
-- What the player did in a room not yet finished: the objects found, the
-- tools picked up, the misses, and what the room's own script keeps (a
-- curtain drawn aside). It lives in the current player's game state under a
-- tag named after the room, so it is saved with the profile whenever the
-- players are saved (leaving through the menu, the next room, the end of the
-- game), and the room is rebuilt from it when it is entered again. A
-- finished room forgets it.

-- The values kept under `name` for this room, in the order kept.
function B:Kept(name)
    local values = {}
    local state = Progress()
    local tag = self.data.name
    if state and state:HasState(name, tag) then
        local record = state:GetState(name, tag)
        for i = 0, record:GetSize() - 1 do
            table.insert(values, record:Get(i))
        end
    end
    return values
end

-- Adds a value to what is kept under `name` (once).
function B:Keep(name, value)
    local state = Progress()
    local tag = self.data.name
    if state and not (state:HasState(name, tag) and state:GetState(name, tag):HasValue(value)) then
        state:AddState(name, value, tag)
    end
end

-- Makes `value` the one value kept under `name`.
function B:SetKept(name, value)
    local state = Progress()
    if state then
        state:SetState(name, tostring(value), self.data.name)
    end
end

-- Drops a value kept under `name`.
function B:Unkeep(name, value)
    local state = Progress()
    local tag = self.data.name
    if state and state:HasState(name, tag) and state:GetState(name, tag):HasValue(value) then
        state:RemoveStateValue(name, value, tag)
    end
end

-- The room as the player left it: the objects found are gone (the task list
-- left them out already), the tools picked up are in the box, the misses
-- counted; then what the room's own script restores.
function B:RestoreKept()
    for _, name in ipairs(self:Kept("Found")) do
        if self.field:HasObject(name) then
            self.field:DeleteObject(name)
        end
    end
    for _, name in ipairs(self:Kept("Tool")) do
        -- A tool the room has taken away already (used up) stays away.
        if self.field:HasObject(name) and CurrentInventory then
            CurrentInventory:AddTool(name)
            self.field:DeleteObject(name)
        end
    end
    local misses = tonumber(self:Kept("Misses")[1] or "")
    if misses and misses > 0 then
        self.misses = misses
        self.missLabel:SetText(string.format(GetString("LEVEL_MISSES"), misses))
    end
    self:Restore()
end

-- What a room's script restores of its own.
function B:Restore() end

-- The pictures of a tool, for the inventory: its icon in the box and the
-- picture it shows in the hand, held at its working end.
function B:ToolInfo(name)
    local tool = self.info[name]
    if not tool or not tool.icon then
        return nil
    end
    return {
        icon = tool.icon, iconW = tool.iconW or 96, iconH = tool.iconH or 96,
        hand = tool.hand, handW = tool.handW or 128, handH = tool.handH or 128,
        handHotX = tool.handHotX, handHotY = tool.handHotY,
    }
end

function B:Say(key, ...)
    self.sayLabel:SetText(string.format(GetString(key), ...))
    self.sayTime = 3
end

function B:AskMenu()
    AskLeaveLevel()
end

-- Taken down by the screen flow (the menu, the next room, the credits).
function B:Leave()
    self:Trace("Leave")
    if CurrentLevel == self then
        CurrentLevel = nil
    end
    self.left = true
    self.screen:DestroySelf()
end

function B:IsTaskObject(object)
    return object ~= nil and self.screen:IsTaskObject(object:GetName())
end

function B:HeldTool()
    return self.field:GetTool()
end

-- The held tool goes back into the box.
function B:PutToolBack()
    local tool = self:HeldTool()
    if tool ~= "" then
        self.field:SetTool("")
        if CurrentInventory then
            CurrentInventory:ReturnTool(tool)
        end
    end
end

function B:AddHintObjects(list) end

-- Cursor names for objects that are not hidden objects.
function B:CursorFor(object)
    local o = self.info[object:GetName()]
    if o and o.cursor then
        return o.cursor
    end
    if o and o.clickable then
        return "CursorActive"
    end
    return nil
end

---------------------------------------------------------------------------
-- Calls of the level screen.

function B:OnLoaded()
    self:Trace("OnLoaded")
    self.screen:SetOpacity(0)
    self.screen:SetFadeSpeedMultiplier(3)
    self.screen:ScreenShow()
    if GetCurrentMusicTrackName() ~= "Theme" then
        PlayMusic("Theme", true)
    end
    -- Left during the last object's flight: everything was found, and the
    -- room ends now.
    if self.screen:GetNTasks() > 0 and not self.screen:HasTaskObjects() then
        self:Finish()
    end
end

function B:OnButtonPress(name)
    self:Trace("OnButtonPress " .. name)
end

function B:OnDestroy()
    self:Trace("OnDestroy")
    if CurrentLevel == self then
        CurrentLevel = nil
    end
end

function B:OnLastItemFound(name)
    self:Trace("OnLastItemFound " .. name)
end

function B:OnObjectReachPanel(object)
    self:Trace("OnObjectReachPanel " .. object:GetName())
end

function B:OnAllItemsFound()
    self:Trace("OnAllItemsFound")
    self:Finish()
end

---------------------------------------------------------------------------
-- Calls of the play field.

function B:OnMouseMove(px, py, x, y)
    local tool = self:HeldTool()
    if tool ~= "" and CurrentInventory then
        local object = CurrentInventory:GetToolObject(tool)
        if object then
            object:SetXY(x, y)
        end
    end
end

function B:OnUpdateCursorOverObject(object) end

function B:OnUpdate(dt)
    if self.sayTime > 0 then
        self.sayTime = self.sayTime - dt
        if self.sayTime <= 0 then
            self.sayLabel:SetText("")
        end
    end
end

function B:OnObjectMouseEnter(object)
    self:Trace("OnObjectMouseEnter " .. object:GetName())
    local cursor = self:CursorFor(object)
    if cursor then
        APP:SetCustomCursor(cursor)
    end
end

function B:OnObjectMouseLeave(object)
    self:Trace("OnObjectMouseLeave " .. object:GetName())
    APP:SetCustomCursor("CursorDefault")
end

-- A press on an object without a tool: a hidden object is found; anything
-- else is the room's business.
function B:OnObjectMouseDown(object, button)
    self:Trace("OnObjectMouseDown " .. object:GetName())
    if self:IsTaskObject(object) then
        PlaySound("PickUp")
        object:DestroyEffectors()
        self.field:OnObjectFound(object)
    else
        self:OnOtherObject(object)
    end
end

function B:OnOtherObject(object)
    local o = self.info[object:GetName()]
    if o and o.cursor then
        self:Say("LEVEL_EXIT_LOCKED")
    end
end

function B:OnObjectMouseUp(object, button)
    local name = ""
    if object then name = " " .. object:GetName() end
    self:Trace("OnObjectMouseUp" .. name)
end

-- A press with a tool in the hand, or on empty ground (tool "").
function B:OnToolApply(tool, object)
    if tool == "" then
        self:Trace("OnToolApply")
        local mouse = GetMousePos()
        if mouse.y >= PANEL_TOP or self.menu:IsMouseOver() then
            return
        end
        if self:HeldTool() ~= "" then
            self:PutToolBack()
            return
        end
        self.misses = self.misses + 1
        self:SetKept("Misses", self.misses)
        PlaySound("WrongClick")
        self.missLabel:SetText(string.format(GetString("LEVEL_MISSES"), self.misses))
        return
    end
    self:Trace("OnToolApply " .. tool .. " " .. object:GetName())
    if not self:ApplyTool(tool, object) then
        self:Say("LEVEL_TOOL_USELESS")
        self:PutToolBack()
    end
end

-- The room's answer to a tool used on an object: true when it did something.
function B:ApplyTool(tool, object)
    return false
end

function B:OnSetTool(name)
    self:Trace("OnSetTool " .. name)
    if CurrentInventory then
        CurrentInventory:OnToolTaken(name)
    end
    PlaySound("ToolTake")
end

function B:OnObjectFound(object)
    self:Trace("OnObjectFound " .. object:GetName())
    self:Keep("Found", object:GetName())
end

-- A tool picked up in the room goes into the box and leaves the room.
function B:OnToolFound(object)
    local name = object:GetName()
    self:Trace("OnToolFound " .. name)
    self:Keep("Tool", name)
    self.field:DeleteObject(name)
    PlaySound("ToolTake")
end

-- Every task done: the room is marked done, what was kept of it while it was
-- being played is dropped, and the players are saved; what follows is the
-- room's own.
function B:Finish()
    MarkDone(self.data.name)
    local state = Progress()
    if state then
        state:Clear(self.data.name)
    end
    SaveProgress()
end
