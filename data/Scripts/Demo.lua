-- The demonstration scene: a screen holding a title, a dimmed backdrop, a
-- row of sprites turned, scaled and faded, two animations and a scrolling
-- picture, the sample texture in eight blend modes, a particle fountain, and
-- a gem that answers the mouse: it lights up under the pointer, sinks while
-- pressed, and a click switches the fountain on and off; and the sample
-- movie with its sound, keyed over the scene. The screen controller makes it
-- the current screen; data/Scripts/Options.lua adds the button that switches
-- to the options screen.

-- Blend-mode bits of the engine.
local COLORMUL, COLORADD, ALPHAADD, ALPHABLEND = 0, 1, 0, 2
local EXPLICIT = 8
local SRC_ONE, SRC_DESTCOLOR, SRC_INVDESTCOLOR = 0x20, 0x1000, 0x2000
local DST_ZERO, DST_ONE, DST_INVSRCCOLOR = 0x4000, 0x8000, 0x20000

demo = {}

local screen = CreateScreen()
screen:SetName("demo")
demo.screen = screen

-- A part of the sprite sheet, its hot spot in the middle.
local function SheetSprite(x, y, w, h)
    local s = CreateSpriteEntity()
    s:SetSprite("Sheet")
    s:SetTextureRect(Rect(x, y, w, h))
    s:SetHotSpot(w / 2, h / 2)
    s:AttachTo(screen)
    return s
end

-- The title at the top.
local title = CreateTextEntityWOLocalization("data\\Fonts\\Title.fnt", "Veilmark engine demonstration")
title:SetTextAlignment(2)  -- centred
title:SetXY(512, 36)
title:AttachTo(screen)

-- The backdrop, four times its size and dimmed, behind everything.
local backdrop = CreateSpriteEntity()
backdrop:SetSprite("Backdrop")
backdrop:SetXY(512, 384)
backdrop:SetScaleX(4)
backdrop:SetScaleY(3)
backdrop:SetColor("0xFF30304A")
backdrop:SetZ(-1)
backdrop:AttachTo(screen)

-- The gem, the arrow turned four ways, and the leaf fading out.
local row = {
    { 0, 0, 0, 1.0, 1.0 },
    { 64, 0, 0, 1.0, 1.0 },
    { 64, 0, math.pi / 2, 1.0, 1.0 },
    { 64, 0, math.pi, 0.8, 1.0 },
    { 64, 0, -math.pi / 2, 1.2, 1.0 },
    { 128, 0, 0, 1.0, 0.5 },
}
for i, r in ipairs(row) do
    local s = SheetSprite(r[1], r[2], 64, 64)
    s:SetXY(80 + (i - 1) * 100, 120)
    s:SetAngle(r[3])
    s:SetScale(r[4])
    s:SetOpacity(r[5])
end

-- The animations of the resource script, each the screen's own copy.
local dial = screen:CreateAnimationByRef("Dial")
dial:SetXY(80, 250)
dial:Play()
local coin = screen:CreateAnimationByRef("Coin")
coin:SetXY(180, 250)
coin:Play()
local bigCoin = screen:CreateAnimationByRef("Coin")
bigCoin:SetXY(300, 250)
bigCoin:SetScaleXY(1.5, 1.5)
bigCoin:SetColor("0xFF80C0FF")
bigCoin:SetMode(1 + 4)  -- reverse, loop
bigCoin:Play()

-- The backdrop once more as a framed picture on the right.
local picture = screen:CreateAnimation("data\\Textures\\Backdrop.png")
picture:SetXY(830, 230)
demo.picture = picture

-- The sample texture in eight blend modes: the four derived modes tinted
-- orange, then explicit factors (multiply, add, screen, invert) in white.
local modes = {
    COLORMUL + ALPHABLEND, COLORADD + ALPHABLEND, COLORMUL + ALPHAADD, COLORADD + ALPHAADD,
    EXPLICIT + SRC_DESTCOLOR + DST_ZERO, EXPLICIT + SRC_ONE + DST_ONE,
    EXPLICIT + SRC_ONE + DST_INVSRCCOLOR, EXPLICIT + SRC_INVDESTCOLOR + DST_ZERO,
}
for i, mode in ipairs(modes) do
    local a = screen:CreateAnimation("data\\Textures\\Test\\test_pattern.png")
    a:SetXY(72 + (i - 1) * 126, 530)
    a:SetScaleXY(100 / 256, 100 / 256)
    a:SetBlendMode(mode)
    if i <= 4 then a:SetColor("0xFFFFA060") end
end

-- A fountain that sways with its entity, and embers turning with theirs.
local fountain = CreateParticleSystemEntity("data\\Particles\\Fountain.psi", "Spark")
fountain:SetXY(860, 720)
fountain:AffectedByOpacity(true)
fountain:AttachTo(screen)
demo.fountain = fountain
demo.fountainOn = true

local embers = CreateParticleSystemEntity("data\\Particles\\Burst.psi", "Ember")
embers:SetXY(620, 300)
embers:SetAngle(math.pi / 2)
embers:AffectedByEntityAngle(true)
embers:AttachTo(screen)

-- The gem that answers the mouse.
local gem = CreateDemoControl("Gem")
gem:SetRect(0, 0, 64, 64)
gem:SetXY(512, 400)
gem:SetAction("OnGemClicked")
gem:AttachTo(screen)
demo.gem = gem

function OnGemClicked(control)
    demo.fountainOn = not demo.fountainOn
    demo.fountain:SetGeneration(demo.fountainOn)
end

-- The composition of data/Scripts/Composition.lua, played over and over.
dofile("data/Scripts/Composition.lua")
demo.composition = PlayComposition(screen)

screen:ScreenShow()

-- The sample movie in the corner: a lantern swinging in front of key green,
-- the green keyed out so that the scene shows through, with its chime,
-- repeating. (Soft edges would bring the keyed green back along the
-- borders: their ramps replace the key's alpha.)
local movie = CreateMovieEntity()
movie:SetXY(840, 630)
movie:SetAlpha(true, 1)
-- Its backdrop's green dominates by about 160: all of it keyed out.
movie:SetAlphaSettings(50, 100, 150)
movie:SetRepeat(true)
movie:AttachTo(screen)
movie:PlayMovie("data\\Movies\\Lantern.ogv", "data\\Movies\\Lantern.ogg")
demo.movie = movie

-- The screen controller (when the program has one) makes the screen current.
if Controller then
    Controller:SetCurrentScreen(screen)
end
