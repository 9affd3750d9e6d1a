-- The main menu: the title with its shimmer, a greeting for the current
-- player, and Play, Options, Intro, Credits, Players and Exit. The theme
-- plays on.

local C = ScreenClass("CMainMenu")

local CX = SCR_W / 2
-- The widest greeting the card holds inside its border.
local GREETING_WIDTH = 370

function C:Build()
    local screen = self.screen
    Picture(screen, "data\\Textures\\Backgrounds\\MainMenu.jpg", CX, SCR_H / 2, 0)
    Picture(screen, "data\\Textures\\Logos\\GameTitle.png", CX, 110, 1)
    local shimmer = CreateParticleSystemEntity("data\\ParticleSystem\\TitleShimmer.psi", "SparkleParticle")
    shimmer:SetXY(CX, 110)
    shimmer:SetZ(2)
    shimmer:AffectedByOpacity(true)
    shimmer:AttachTo(screen)

    -- The card with the buttons, and at its top, inside its border and
    -- above the buttons, the greeting: "Welcome" for a player made in this
    -- session, "Welcome back" for one who returns.
    self.card = Picture(screen, "data\\Textures\\Interface\\MenuCard.png", CX, 480, 1)
    local player = GM:GetCurrPlayer()
    if player then
        local greeting = NewPlayerName == player.name and "MENU_GREETING_NEW" or "MENU_GREETING"
        self.greeting = Label(screen, FONT_TEXT, string.format(GetString(greeting), player.name), CX, 252,
                              COLOR_HIGHLIGHT, true)
        -- A long name makes the line smaller rather than run over the border.
        local width = self.greeting:GetWidth()
        if width > GREETING_WIDTH then
            self.greeting:SetScale(GREETING_WIDTH / width)
        end
    end
    local label = "MENU_PLAY"
    if player and (IsDone("Study") or IsDone("LanternRoom")) and not (IsDone("Study") and IsDone("LanternRoom")) then
        label = "MENU_CONTINUE"
    end
    Button(screen, "Menu.Play", label, CX, 306 + 0 * 74, function() self:Play() end)
    Button(screen, "Menu.Options", "MENU_OPTIONS", CX, 306 + 1 * 74, function() ShowOptions() end)
    Button(screen, "Menu.Intro", "MENU_INTRO", CX, 306 + 2 * 74, function() ShowIntro() end)
    Button(screen, "Menu.Credits", "MENU_CREDITS", CX, 306 + 3 * 74, function() ShowCredits() end)
    Button(screen, "Menu.Players", "MENU_PLAYERS", CX, 306 + 4 * 74, function() ShowProfiles() end)
    Button(screen, "Menu.Exit", "MENU_EXIT", CX, 306 + 5 * 74, function() self:Exit() end)
    Label(screen, FONT_SMALL, "ALL_RIGHTS", CX, SCR_H - 22, COLOR_DIM)

    if GetCurrentMusicTrackName() ~= "Theme" then
        PlayMusic("Theme", true)
    end
    MainMenuScreen = self
end

function C:Play()
    Trace(self.className .. ":Play")
    StartLevel(NextLevelIndex())
end

function C:Exit()
    Trace(self.className .. ":Exit")
    APP:Exit()
end

function C:OnBeforeDestroy()
    Trace(self.className .. ":OnBeforeDestroy")
    if MainMenuScreen == self then
        MainMenuScreen = nil
    end
end
