-- Level 1, "The Keeper's Study": feathers, keys and the keeper's things
-- among the clutter; the crowbar in a corner, and the sea chest that only
-- the crowbar opens, with the last object inside. When everything is found
-- the room is saved as done and the stairs lead up to the lantern room.

dofile("data/Scripts/Levels/Level.lua")
dofile("data/Scripts/Levels/StudyObjects.lua")

local C = LevelClass("CLevelStudy", "StudyObjects")

local TOOL = "Crowbar"
local CLOSED, OPEN, INSIDE = "SeaChestClosed", "SeaChestOpen", "Matchbox"

function C:Setup()
    local info = self.info
    info[CLOSED] = info[CLOSED] or {}
    info[CLOSED].clickable = true
    self.field:GetObject(OPEN):SetVisible(false)
    self.field:GetObject(INSIDE):SetVisible(false)
    -- The chest was opened in an earlier game: the crowbar is no longer needed.
    if IsDone("ChestOpened") then
        self:OpenChest()
        self.field:DeleteObject(TOOL)
    end
end

function C:OpenChest()
    self.field:GetObject(CLOSED):SetVisible(false)
    self.field:GetObject(OPEN):SetVisible(true)
    self.field:GetObject(INSIDE):SetVisible(true)
    self.chestOpen = true
end

-- The crowbar is picked up; the chest is locked until it is used on it.
function C:OnOtherObject(object)
    local name = object:GetName()
    if name == TOOL then
        self.field:OnToolFound(TOOL, object, nil)
    elseif name == CLOSED then
        self:Say("STUDY_CHEST_LOCKED")
    else
        LevelBase.OnOtherObject(self, object)
    end
end

function C:ApplyTool(tool, object)
    if tool ~= TOOL or object:GetName() ~= CLOSED then
        return false
    end
    self:Trace("ChestOpened")
    self.field:SetTool("")
    if CurrentInventory then
        CurrentInventory:RemoveTool(TOOL)
    end
    self:Unkeep("Tool", TOOL)
    APP:SetCustomCursor("CursorDefault")
    PlaySound("ChestOpen")
    self:OpenChest()
    MarkDone("ChestOpened")
    self:Say("STUDY_CHEST_OPEN")
    return true
end

-- When only the chest's content is left, the hint shows the crowbar, then
-- the chest.
function C:AddHintObjects(list)
    if self.chestOpen then
        return
    end
    if self.field:HasObject(TOOL) then
        list:push_back(TOOL)
    else
        list:push_back(CLOSED)
    end
end

function C:Finish()
    LevelBase.Finish(self)
    self:Say("STUDY_DONE")
    Timer("GoToLanternRoom", 2.5, self.screen:GetTimer())
end

function GoToLanternRoom()
    Trace("GoToLanternRoom")
    StartLevel(2)
end
