-- The Profiles screen: the players in a list, a field for a new name, and
-- New, Select, Delete and Back. A name the game cannot use is refused with a
-- message that says why; deleting asks first. Creating or selecting a
-- player leads to the main menu. The list shows six players at a time; the
-- arrows beside it, and the Up and Down keys, reach the others.

local C = ScreenClass("CProfilesScreen")

local CX = SCR_W / 2
local LIST_Y, LIST_H, ROW_H = 270, 238, 34
-- The list box draws its items from the first one, as many rows as end
-- inside its height; so it is given the players in view, ROWS at a time.
local ROWS = 6
-- The engine's key codes of the arrow keys.
local KEY_UP, KEY_DOWN = 38, 40

local function Shown(button, on)
    if on then button:Show() else button:Hide() end
    button:SetEnabled(on)
end

-- The place of the player `name` in the players list (from 0), or nil.
local function IndexOf(players, name)
    for i = 0, players:size() - 1 do
        if players:get(i).name == name then
            return i
        end
    end
    return nil
end

function C:Build()
    local screen = self.screen
    Picture(screen, "data\\Textures\\Backgrounds\\Profiles.jpg", CX, SCR_H / 2, 0)
    Label(screen, FONT_TITLE, "PROFILES_TITLE", CX, 70, COLOR_TITLE)

    Picture(screen, "data\\Textures\\Interface\\ListBox.png", CX, LIST_Y, 1)
    local list = CreateListBoxEntityEx("Profiles.List", screen)
    list:SetXY(CX, LIST_Y)
    list:SetRectSize(400, LIST_H)
    list:SetFont(FONT_TEXT)
    list:SetLineHeight(ROW_H)
    list:SetSelectSprite(GetAnimation("ListSelect"))
    list:SetDisplaySelectionUnderText(true)
    list:SetZ(2)
    list:AttachTo(screen)
    self.list = list
    UiPoints["Profiles.List"] = { x = CX, y = LIST_Y - LIST_H / 2 + ROW_H / 2, row = ROW_H, rows = ROWS }
    -- The list's view: the player in its top row (from 0), and the player
    -- chosen in it, which may be scrolled out of view.
    self.first = 0
    self.chosen = nil
    self.held = {}
    -- The arrows beside the list, each a button that is its picture alone.
    local arrowX = CX + 242
    self.up = Button(screen, "Profiles.Up", nil, arrowX, LIST_Y - 96, function() self:Scroll(-1) end, "ListUp")
    self.down = Button(screen, "Profiles.Down", nil, arrowX, LIST_Y + 96, function() self:Scroll(1) end, "ListDown")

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

-- The list shows every player, the current one selected: it is chosen
-- (unless a player still in the list is chosen already) and scrolled into
-- view.
function C:Refresh()
    local current = GM:GetCurrPlayer()
    if not (self.chosen and GM:GetPlayer(self.chosen)) then
        self.chosen = current and current.name or nil
    end
    self:Reveal()
    -- Back leads to the menu, which needs a player.
    Shown(self.back, current ~= nil)
end

-- Fills the list box with the players in view, the chosen one selected
-- when it is among them; an arrow shows where more players lie.
function C:Fill()
    local list = self.list
    local players = GM:GetPlayers()
    local count = players:size()
    self.first = math.max(0, math.min(self.first, count - ROWS))
    list:RemoveAllItems()
    for i = self.first, math.min(count, self.first + ROWS) - 1 do
        local name = players:get(i).name
        list:AddItem(name, i + 1)
        if name == self.chosen then
            list:SetSelectedPos(i - self.first)
        end
    end
    Shown(self.up, self.first > 0)
    Shown(self.down, self.first + ROWS < count)
end

-- Scrolls the list as little as it takes to show the chosen player.
function C:Reveal()
    local at = self.chosen and IndexOf(GM:GetPlayers(), self.chosen)
    if at then
        if at < self.first then
            self.first = at
        elseif at >= self.first + ROWS then
            self.first = at - ROWS + 1
        end
    end
    self:Fill()
end

-- The player the list box has selected (a click on a row) is the one chosen.
function C:Remember()
    local name = self.list:GetSelectedName()
    if name ~= "" then
        self.chosen = name
    end
end

-- The arrows: the view moves by `rows`, the choice stays.
function C:Scroll(rows)
    self:Remember()
    self.first = self.first + rows
    self:Fill()
end

-- The arrow keys: the choice moves by `step` players, and the view with it.
function C:Move(step)
    self:Remember()
    local players = GM:GetPlayers()
    local count = players:size()
    if count == 0 then
        return
    end
    local at = self.chosen and IndexOf(players, self.chosen)
    if at then
        at = math.max(0, math.min(count - 1, at + step))
    else
        at = step > 0 and self.first or math.min(count, self.first + ROWS) - 1
    end
    self.chosen = players:get(at).name
    self:Reveal()
end

-- Up and Down move the choice, one player a press (not while a message is
-- shown over the screen).
function C:OnUpdate(dt)
    local message = MessageScreens and #MessageScreens > 0
    for key, step in pairs({ [KEY_UP] = -1, [KEY_DOWN] = 1 }) do
        local held = Input_GetKeyState(key)
        if held and not self.held[key] and not message then
            self:Move(step)
        end
        self.held[key] = held
    end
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

-- The chosen player, brought into view; nil (and the player told) when
-- none is chosen.
function C:Selected()
    self:Remember()
    local name = self.chosen
    if not (name and GM:GetPlayer(name)) then
        DisplayMessage(GetString("PROFILES_CAPTION"), GetString("PROFILES_CHOOSE_FIRST"))
        return nil
    end
    self:Reveal()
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
    self:Remember()
    Trace(self.className .. ":OnListboxClicked " .. self.list:GetSelectedName())
end

function C:OnBeforeDestroy()
    Trace(self.className .. ":OnBeforeDestroy")
    if ProfilesScreen == self then
        ProfilesScreen = nil
    end
end
