-- The game's constants: read by the program right after the game area is
-- set (SCR_W and SCR_H are known here), before any other script runs.

-- The Standard Edition: the title "Veilmark" and the save folder "SE".
IS_COLLECTORS_EDITION = false

GAME_TITLE = "The Keeper's Lantern"

-- Fonts (bitmap fonts made by the font generator from DejaVu Sans Bold).
FONT_TEXT = "data\\Font\\comics.fnt"
FONT_TITLE = "data\\Font\\comics_title.fnt"
FONT_SMALL = "data\\Font\\comics_small.fnt"

-- Text colours.
COLOR_TEXT = "0xFFF4E6C8"
COLOR_HIGHLIGHT = "0xFFFFD36E"
COLOR_DIM = "0xFF8C8270"
COLOR_TITLE = "0xFFFFE9B0"
COLOR_WARNING = "0xFFFF9E7A"

-- Layers: the room, the panel and inventory over it, dialogs over all.
LAYER_PANEL = 10
LAYER_DIALOG = 50

-- The play area ends where the panel begins.
PANEL_TOP = 608

-- Engine key codes.
KEY_LBUTTON = 1
KEY_RBUTTON = 2
KEY_RETURN = 13
KEY_ESCAPE = 27

-- Keyed effector channels.
CH_X, CH_Y, CH_ANGLE, CH_OPACITY, CH_SCALE, CH_SCALE_X, CH_SCALE_Y = 1, 2, 3, 4, 5, 6, 7

-- A player's name: letters, digits and separators, at most this long.
PLAYER_NAME_MAX = 16

-- Seconds the hint button takes to recharge.
HINT_RECHARGE = 20

-- The two rooms in the order they are played.
LEVELS = {
    { name = "Study", class = "CLevelStudy", file = "data/Scripts/Levels/Study.lua" },
    { name = "LanternRoom", class = "CLevelLanternRoom", file = "data/Scripts/Levels/LanternRoom.lua" },
}
