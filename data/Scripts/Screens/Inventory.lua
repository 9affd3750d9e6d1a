-- The inventory: a box at the right end of the panel holding the tools the
-- player has found. A click on the box takes the tool into the hand; a click
-- there while a tool is held puts it back. The tools are left out of the
-- box's own under-mouse test, so that a held tool, which follows the
-- pointer, never hides the room's objects from the play field.

local C = ScreenClass("CInventory")

local BOX_X, BOX_Y, BOX_SIZE = 952, 688, 128

function C:Build()
    local screen = self.screen
    screen:SetLayer(LAYER_PANEL)
    Picture(screen, "data\\Textures\\Interface\\Inventory.png", BOX_X, BOX_Y, 1)
    self.tools = {}
    self.order = {}
    UiPoints["Inventory"] = { x = BOX_X, y = BOX_Y }
    CurrentInventory = self
end

-- A tool found in the room: `info` of the room's table gives its pictures.
function C:AddTool(name, found, other)
    Trace(self.className .. ":AddTool " .. name)
    local info = CurrentLevel and CurrentLevel:ToolInfo(name)
    if not info then
        return
    end
    local tool = {
        icon = NewAnimation(info.icon, info.iconW or 96, info.iconH or 96),
        hand = info.hand and NewAnimation(info.hand, info.handW, info.handH),
        handHotX = info.handHotX, handHotY = info.handHotY,
    }
    if tool.hand and tool.handHotX then
        tool.hand:SetHotSpot(tool.handHotX, tool.handHotY)
    end
    self.tools[name] = tool
    table.insert(self.order, name)
    self.screen:IgnoreOnTestPoint(name)
    self.screen:CreateObject(name, tool.icon, BOX_X, BOX_Y, 5, 0, 1, 1)
end

function C:GetToolObject(name)
    if name ~= "" and self.screen:HasObject(name) then
        return self.screen:GetObject(name)
    end
    return nil
end

-- In the hand the tool shows its working end at the pointer.
function C:OnToolTaken(name)
    local tool = self.tools[name]
    local object = self:GetToolObject(name)
    if tool and object and tool.hand then
        object:SetAnimation(tool.hand)
    end
end

-- Back into the box, as its icon.
function C:ReturnTool(name)
    local tool = self.tools[name]
    local object = self:GetToolObject(name)
    if tool and object then
        object:AttachTo(self.screen)
        object:SetXY(BOX_X, BOX_Y)
        object:SetAnimation(tool.icon)
    end
end

-- A tool used up.
function C:RemoveTool(name)
    Trace(self.className .. ":RemoveTool " .. name)
    if self.screen:HasObject(name) then
        self.screen:DeleteObject(name)
    end
    self.tools[name] = nil
    for i, other in ipairs(self.order) do
        if other == name then
            table.remove(self.order, i)
            break
        end
    end
end

-- A click on the box (its own test: the tools take no part in the
-- under-mouse test).
function C:OnUpdate(dt)
    local down = Input_GetKeyState(KEY_LBUTTON)
    if down and not self.wasDown then
        local mouse = GetMousePos()
        if math.abs(mouse.x - BOX_X) <= BOX_SIZE / 2 and math.abs(mouse.y - BOX_Y) <= BOX_SIZE / 2 then
            self:OnBoxClicked()
        end
    end
    self.wasDown = down
end

function C:OnBoxClicked()
    local held = play_field:GetTool()
    Trace(self.className .. ":OnBoxClicked " .. held)
    if held ~= "" then
        play_field:SetTool("")
        self:ReturnTool(held)
    elseif self.order[1] then
        play_field:SetTool(self.order[1])
    end
end

function C:OnBeforeDestroy()
    Trace(self.className .. ":OnBeforeDestroy")
    if CurrentInventory == self then
        CurrentInventory = nil
    end
end
