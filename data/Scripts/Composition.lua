-- A composition for the demonstration: a gem flies along a curve, turning and
-- fading in and out; a leaf hangs from the gem, turns with it and pulses while
-- its life window lets it show; a coin rises and grows while its frames follow
-- its life window. The sequence plays over and over on the given screen.

local SHEET = "data\\Textures\\Sprites.png"

-- The channels of the keyed effectors.
local X, Y, ANGLE, OPACITY, SCALE = 1, 2, 3, 4, 5

-- An element showing one rectangle of the sprite sheet about its middle.
local function SheetElement(name, x, y, w, h)
    local element = CreateCompositionElement(SHEET)
    element:SetName(name)
    element:GetTexture():SetTextureRect(x, y, w, h)
    element:SetHotSpot(w / 2, h / 2)
    return element
end

function PlayComposition(parent)
    local sequence = CreateCompositionSequence()
    sequence:SetName("composition")

    local gem = SheetElement("gem", 0, 0, 64, 64)
    local fx = gem:GetEffector()
    -- From the left to the right along a curve: the end point comes before
    -- the second control point.
    MakePositionKeysBySpline(fx, Vector(90, 700), Vector(260, 560), Vector(690, 690), Vector(520, 820), 24, 3.5, 0.25)
    fx:SetKey(ANGLE, 0, 0)
    fx:SetKey(ANGLE, 4, 2 * math.pi)
    fx:SetKey(OPACITY, 0, 0)
    fx:SetKey(OPACITY, 0.5, 1)
    fx:SetKey(OPACITY, 3.5, 1)
    fx:SetKey(OPACITY, 4, 0)
    sequence:AddElement(gem)

    -- Placed in the gem's picture, so it follows the gem's every turn.
    local leaf = SheetElement("leaf", 128, 0, 64, 64)
    leaf:SetXY(96, 32)
    leaf:SetBlendColor(4290838464)   -- 0xFFC0FFC0
    local leafFx = leaf:GetEffector()
    leafFx:SetKey(SCALE, 0, 0.5)
    leafFx:SetKey(SCALE, 1.5, 1.0)
    leafFx:SetKey(SCALE, 2.25, 0.6)
    leafFx:SetKey(SCALE, 3, 1.0)
    leafFx:SetLifeTime(0.75, 3.25)
    sequence:AddElement(leaf)
    sequence:RegisterParentInfo("leaf", "gem")

    -- Six coin frames spread over the coin's life window.
    local coin = SheetElement("coin", 0, 192, 48, 48)
    local frames = coin:GetTexture()
    frames:SetFrames(6)
    frames:SetMode(0)
    coin:SetFrameSynchronizationActive(true)
    coin:SetXY(390, 700)
    local coinFx = coin:GetEffector()
    coinFx:SetKey(Y, 0.5, 720)
    coinFx:SetKey(Y, 3.5, 620)
    coinFx:SetKey(SCALE, 0.5, 0.75)
    coinFx:SetKey(SCALE, 3.5, 1.75)
    coinFx:SetKey(OPACITY, 3, 1)
    coinFx:SetKey(OPACITY, 3.5, 0)
    coinFx:SetLifeTime(0.5, 3.5)
    sequence:AddElement(coin)

    sequence:SetDuration(4.5)
    sequence:SetCyclic(true)
    -- The first attachment hands the sequence to the entity manager.
    sequence:AttachTo(parent)
    sequence:Play()
    return sequence
end
