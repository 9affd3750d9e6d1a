-- The Profiles screen: the players in a list, a field for a new name, and
-- New, Select, Delete and Back. A name the game cannot use is refused with a
-- message that says why; deleting asks first. Creating or selecting a
-- player leads to the main menu.

local C = ScreenClass("CProfilesScreen")

local CX = SCR_W / 2

function C:Build()
    local screen = self.screen
    Picture(screen, "data\\Textures\\Backgrounds\\Profiles.jpg", CX, SCR_H / 2, 0)
    Label(screen, FONT_TITLE, "PROFILES_TITLE", CX, 70, COLOR_TITLE)

    Picture(screen, "data\\Textures\\Interface\\ListBox.png", CX, 270, 1)
    local list = CreateListBoxEntityEx("Profiles.List", screen)
    list:SetXY(CX, 270)
    list:SetRectSize(400, 238)
    list:SetFont(FONT_TEXT)
    list:SetLineHeight(34)
    list:SetSelectSprite(GetAnimation("ListSelect"))
    list:SetDisplaySelectionUnderText(true)
    list:SetZ(2)
    list:AttachTo(screen)
    self.list = list
    UiPoints["Profiles.List"] = { x = CX, y = 270 - 119 + 17, row = 34 }

    Label(screen, FONT_SMALL, "PROFILES_NEW_NAME", CX, 438, COLOR_TEXT)
    Picture(screen, "data\\Textures\\Interface\\TextField.png", CX, 480, 1)
    local field = CreateTextField()
    field:SetRect(0, 0, 400, 44)
    field:SetXY(CX, 480)
    field:SetZ(2)
    field:SetAttribute("Font name", FONT_TEXT)
    field:SetEditable(true)
    field:SetMaxLength(PLAYER_NAME_MAX)
    field:SetAction("OnProfilesNameEntered")
    field:AttachTo(screen)
    self.field = field
    UiPoints["Profiles.Name"] = { x = CX, y = 480 }

    Button(screen, "Profiles.New", "BUTTON_NEW", CX - 200, 560, function() self:New() end, "Small")
    Button(screen, "Profiles.Select", "BUTTON_SELECT", CX, 560, function() self:Select() end, "Small")
    Button(screen, "Profiles.Delete", "BUTTON_DELETE", CX + 200, 560, function() self:Delete() end, "Small")
    self.back = Button(screen, "Profiles.Back", "BUTTON_BACK", CX, 650, function() self:Back() end, "Small")

    ProfilesScreen = self
    self:Refresh()
end

-- The list shows every player, the current one selected.
function C:Refresh()
    local list = self.list
    list:RemoveAllItems()
    local players = GM:GetPlayers()
    local current = GM:GetCurrPlayer()
    for i = 0, players:size() - 1 do
        local name = players:get(i).name
        list:AddItem(name, i + 1)
        if current and current.name == name then
            list:SetSelectedPos(i)
        end
    end
    -- Back leads to the menu, which needs a player.
    if current then self.back:Show() else self.back:Hide() end
    self.back:SetEnabled(current ~= nil)
end

function OnProfilesNameEntered(control)
    if ProfilesScreen then
        ProfilesScreen:New()
    end
end

-- Why a name cannot be used, or nil when it can.
function ProfileNameProblem(name)
    if name == "" then
        return GetString("NAME_EMPTY")
    end
    if #name > PLAYER_NAME_MAX then
        return string.format(GetString("NAME_TOO_LONG"), PLAYER_NAME_MAX)
    end
    if string.find(name, "[^%w%(%)%-%[%]_ %.]") then
        return GetString("NAME_CHARACTERS")
    end
    if string.find(name, "^[ %.]") or string.find(name, "[ %.]$") then
        return GetString("NAME_EDGES")
    end
    if GM:GetPlayer(name) then
        return string.format(GetString("NAME_TAKEN"), name)
    end
    return nil
end

function C:New()
    local name = self.field:GetText()
    Trace(self.className .. ":New " .. name)
    local problem = ProfileNameProblem(name)
    if not problem and not GM:AddPlayer(name) then
        problem = GetString("NAME_REFUSED")
    end
    if problem then
        PlaySound("WrongClick")
        DisplayMessage(GetString("PROFILES_CAPTION"), problem)
        return
    end
    GM:SetCurrPlayer(name)
    -- The menu welcomes a player made just now, not back.
    NewPlayerName = name
    self.field:SetText("")
    ShowMainMenu()
    SaveProgress()
end

function C:Selected()
    local name = self.list:GetSelectedName()
    if name == "" then
        DisplayMessage(GetString("PROFILES_CAPTION"), GetString("PROFILES_CHOOSE_FIRST"))
        return nil
    end
    return name
end

function C:Select()
    local name = self:Selected()
    if name then
        Trace(self.className .. ":Select " .. name)
        GM:SetCurrPlayer(name)
        ShowMainMenu()
        SaveProgress()
    end
end

function C:Delete()
    local name = self:Selected()
    if not name then
        return
    end
    AskQuestion(GetString("PROFILES_CAPTION"), string.format(GetString("PROFILES_DELETE_ASK"), name), function()
        Trace("CProfilesScreen:Deleted " .. name)
        GM:DeletePlayer(name)
        if ProfilesScreen then
            ProfilesScreen:Refresh()
        end
        SaveProgress()
    end)
end

function C:Back()
    if GM:GetCurrPlayer() then
        ShowMainMenu()
    end
end

function C:OnListboxClicked(list, row)
    Trace(self.className .. ":OnListboxClicked " .. self.list:GetSelectedName())
end

function C:OnBeforeDestroy()
    Trace(self.className .. ":OnBeforeDestroy")
    if ProfilesScreen == self then
        ProfilesScreen = nil
    end
end
