-- Level 2, "The Lantern Room": the keeper's things around the dark lantern,
-- a moth circling its glass, a journal behind a curtain that has to be drawn
-- aside, and door cursors at the exits. The last find relights the lantern;
-- then the credits.

dofile("data/Scripts/Levels/Level.lua")
dofile("data/Scripts/Levels/LanternRoomObjects.lua")

local C = LevelClass("CLevelLanternRoom", "LanternRoomObjects")

local MOTH, CURTAIN, BEHIND = "Moth", "Curtain", "Journal"

function C:Setup()
    local info = self.info
    info[CURTAIN] = info[CURTAIN] or {}
    info[CURTAIN].clickable = true
    -- The journal cannot be seen, clicked or hinted while the curtain hangs.
    self.field:IgnoreOnTestPoint(BEHIND)
    for _, name in ipairs({ "LanternLit", "LanternGlow" }) do
        if self.field:HasObject(name) then
            self.field:GetObject(name):SetVisible(false)
        end
    end
    self:CircleMoth()
end

-- The moth flies round the lantern glass for ever (until it is found).
function C:CircleMoth()
    if not self.field:HasObject(MOTH) then
        return
    end
    local circle = self.data.mothCircle or {}
    local cx, cy = circle.x or 512, circle.y or 290
    -- Round the glass, seen a little from above: flatter than high.
    local rx, ry = circle.radius or 120, (circle.radius or 120) * 0.55
    local seconds = circle.seconds or 9
    local effector = CreateAnimationEffector()
    effector:AttachTo(self.field:GetObject(MOTH))
    local steps = 24
    for i = 0, steps do
        local a = 2 * math.pi * i / steps
        effector:SetKey(CH_X, seconds * i / steps, cx + rx * math.cos(a))
        effector:SetKey(CH_Y, seconds * i / steps, cy + ry * math.sin(a))
    end
    effector:SetMode(4)
    effector:Play()
end

-- The curtain slides aside and shows the journal.
function C:OnOtherObject(object)
    if object:GetName() == CURTAIN and not self.curtainOpen then
        self:OpenCurtain(object)
    elseif object:GetName() == "LanternDark" then
        self:Say("LANTERN_DARK")
    else
        LevelBase.OnOtherObject(self, object)
    end
end

-- The curtain slides aside (`atOnce`: it is shown aside, as it was left in
-- an earlier visit).
function C:OpenCurtain(curtain, atOnce)
    self.curtainOpen = true
    local o = self.info[CURTAIN]
    local open = self.data.curtainOpen or { x = -150, y = 0 }
    if atOnce then
        curtain:SetXY(o.x + (open.x or 0), o.y + (open.y or 0))
    else
        self:Trace("CurtainOpened")
        self:Keep("Opened", CURTAIN)
        local effector = CreateAnimationEffector()
        effector:AttachTo(curtain)
        effector:SetKey(CH_X, 0, o.x)
        effector:SetKey(CH_X, 0.8, o.x + (open.x or 0))
        effector:SetKey(CH_Y, 0, o.y)
        effector:SetKey(CH_Y, 0.8, o.y + (open.y or 0))
        effector:Play()
        PlaySound("Curtain")
        APP:SetCustomCursor("CursorDefault")
    end
    self.field:IgnoreOnTestPoint(CURTAIN)
    self.field:DoNotIgnoreOnTestPoint(BEHIND)
end

-- A curtain drawn aside in an earlier visit stays aside.
function C:Restore()
    for _, name in ipairs(self:Kept("Opened")) do
        if name == CURTAIN and self.field:HasObject(CURTAIN) then
            self:OpenCurtain(self.field:GetObject(CURTAIN), true)
        end
    end
end

function C:AddHintObjects(list)
    if not self.curtainOpen then
        list:push_back(CURTAIN)
    end
end

-- The last find lights the lantern: the lit glass fades in under a growing,
-- pulsing glow, with a shower of light; then the credits.
function C:Finish()
    LevelBase.Finish(self)
    self:Trace("RelightLantern")
    local lantern = self.data.lantern or {}
    local o = self.info[lantern.lit or "LanternLit"]
    local glow = self.info[lantern.glow or "LanternGlow"]
    local sequence = CreateCompositionSequence()
    sequence:SetName("relight")

    local lit = CreateCompositionElement(o.image)
    lit:SetName("lit")
    lit:SetHotSpot(o.w / 2, o.h / 2)
    lit:SetXY(o.x, o.y)
    local litEffector = lit:GetEffector()
    litEffector:SetKey(CH_OPACITY, 0, 0)
    litEffector:SetKey(CH_OPACITY, 1.5, 1)
    litEffector:SetKey(CH_OPACITY, 4, 1)
    sequence:AddElement(lit)

    local halo = CreateCompositionElement(glow.image)
    halo:SetName("glow")
    halo:SetHotSpot(glow.w / 2, glow.h / 2)
    halo:SetXY(glow.x, glow.y)
    local haloEffector = halo:GetEffector()
    haloEffector:SetKey(CH_SCALE, 0, 0.2)
    haloEffector:SetKey(CH_SCALE, 1.5, 1.2)
    haloEffector:SetKey(CH_SCALE, 2.5, 1.0)
    haloEffector:SetKey(CH_SCALE, 3.5, 1.15)
    haloEffector:SetKey(CH_SCALE, 4, 1.1)
    haloEffector:SetKey(CH_OPACITY, 0, 0)
    haloEffector:SetKey(CH_OPACITY, 1.0, 1)
    haloEffector:SetKey(CH_OPACITY, 4, 0.9)
    sequence:AddElement(halo)

    sequence:SetDuration(4)
    sequence:SetDestroysOnEnd(false)
    sequence:SetEndAction("OnLanternLit")
    sequence:SetZ(60)
    sequence:AttachTo(self.screen)
    local light = CreateParticleSystemEntity("data\\ParticleSystem\\LanternGlow.psi", "GlowParticle")
    light:SetXY(o.x, o.y)
    light:AttachTo(sequence)
    sequence:Play()
    PlaySound("LanternLight")
end

function OnLanternLit(sequence)
    Trace("OnLanternLit")
    if CurrentLevel then
        Timer("GoToCredits", 1.5, CurrentLevel.screen:GetTimer())
    end
end

function GoToCredits()
    Trace("GoToCredits")
    ShowCredits()
end
