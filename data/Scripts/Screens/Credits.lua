-- The credits: the roll with the two logos, the ten headings of the string
-- table and the names, scrolling up through a frame; Back returns to the
-- menu.

local C = ScreenClass("CCreditsScreen")

function C:Build()
    local screen = self.screen
    Picture(screen, "data\\Textures\\Backgrounds\\Credits.jpg", SCR_W / 2, SCR_H / 2, 0)
    local roll = CreateCreditsText()
    roll:SetRect(212, 60, 600, 560)
    roll:SetSpeed(45)
    roll:SetColorGroup(0xFFFFE9B0)
    roll:SetColorName(0xFFF4E6C8)
    roll:SetZ(2)
    roll:AttachTo(screen)
    Button(screen, "Credits.Back", "BUTTON_BACK", SCR_W / 2, 690, function() ShowMainMenu() end, "Small")
    if GetCurrentMusicTrackName() ~= "Theme" then
        PlayMusic("Theme", true)
    end
end
