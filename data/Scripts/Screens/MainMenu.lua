-- The main menu: the title with its shimmer, a greeting for the current
-- player, and Play, Options, Intro, Credits, Players and Exit. The theme
-- plays on.

local C = ScreenClass("CMainMenu")

local CX = SCR_W / 2

function C:Build()
    local screen = self.screen
    Picture(screen, "data\\Textures\\Backgrounds\\MainMenu.jpg", CX, SCR_H / 2, 0)
    Picture(screen, "data\\Textures\\Logos\\GameTitle.png", CX, 110, 1)
    local shimmer = CreateParticleSystemEntity("data\\ParticleSystem\\TitleShimmer.psi", "SparkleParticle")
    shimmer:SetXY(CX, 110)
    shimmer:SetZ(2)
    shimmer:AffectedByOpacity(true)
    shimmer:AttachTo(screen)

    local player = GM:GetCurrPlayer()
    if player then
        Label(screen, FONT_TEXT, string.format(GetString("MENU_GREETING"), player.name), CX, 222, COLOR_HIGHLIGHT, true)
    end

    Picture(screen, "data\\Textures\\Interface\\MenuCard.png", CX, 480, 1)
    local label = "MENU_PLAY"
    if player and (IsDone("Study") or IsDone("LanternRoom")) and not (IsDone("Study") and IsDone("LanternRoom")) then
        label = "MENU_CONTINUE"
    end
    Button(screen, "Menu.Play", label, CX, 290 + 0 * 76, function() self:Play() end)
    Button(screen, "Menu.Options", "MENU_OPTIONS", CX, 290 + 1 * 76, function() ShowOptions() end)
    Button(screen, "Menu.Intro", "MENU_INTRO", CX, 290 + 2 * 76, function() ShowIntro() end)
    Button(screen, "Menu.Credits", "MENU_CREDITS", CX, 290 + 3 * 76, function() ShowCredits() end)
    Button(screen, "Menu.Players", "MENU_PLAYERS", CX, 290 + 4 * 76, function() ShowProfiles() end)
    Button(screen, "Menu.Exit", "MENU_EXIT", CX, 290 + 5 * 76, function() self:Exit() end)
    Label(screen, FONT_SMALL, "ALL_RIGHTS", CX, SCR_H - 22, COLOR_DIM)

    if GetCurrentMusicTrackName() ~= "Theme" then
        PlayMusic("Theme", true)
    end
end

function C:Play()
    Trace(self.className .. ":Play")
    StartLevel(NextLevelIndex())
end

function C:Exit()
    Trace(self.className .. ":Exit")
    APP:Exit()
end
