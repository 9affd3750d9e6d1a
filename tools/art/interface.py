"""The game's interface art: the panel with the task list, the inventory box,
the hint button, the widgets, logos, cursors, particle textures and particle
files, and the backgrounds of the menu screens."""

import math
import os
import random
import struct

import cairo

import artlib as al
from artlib import (BRASS, BRASS_D, BRASS_L, CREAM, FOG, INK, IRON, IRON_L, LAMP, LAMP_L, NAVY, NAVY_L, NIGHT,
                    NIGHT_L, PAPER, PAPER_D, RED, SEA, SEA_D, SEA_L, SKY, WHITE, GREEN, WOOD, WOOD_D, WOOD_L, darken, ellipse,
                    flat_fill, glow, lighten, mix, poly, rrect, shade_fill, src, surface, context, text)
import objects as ob

# The dark ground of every surface that carries the game's light lettering.
SLATE = (0.16, 0.18, 0.22)


def slate_fill(ctx, x0, y0, x1, y1, outline=BRASS_D, width=1.5):
    g = cairo.LinearGradient(x0, y0, x1, y1)
    g.add_color_stop_rgb(0, *lighten(SLATE, 0.10))
    g.add_color_stop_rgb(1, *darken(SLATE, 0.25))
    ctx.set_source(g)
    ctx.fill_preserve()
    src(ctx, outline)
    ctx.set_line_width(width)
    ctx.stroke()


# Caption anchors of the task list on the panel, in screen coordinates: two
# columns of four rows; a caption is centred on its x and its line's top is
# at its y (the fonts' lines are about 31 pixels high with their rim).
PANEL_TASK_SLOTS = [(x, 625 + row * 30) for x in (352, 672) for row in range(4)]


def panel():
    """1024 x 160: a wooden board with a parchment for the tasks, a brass
    socket for the hint button at the left and a box for the inventory at
    the right."""
    s = surface(1024, 160)
    ctx = context(s)
    ctx.move_to(0, 14)
    ctx.curve_to(300, 2, 724, 2, 1024, 14)
    ctx.line_to(1024, 160)
    ctx.line_to(0, 160)
    ctx.close_path()
    shade_fill(ctx, WOOD, 0.25, outline=INK, width=2)
    src(ctx, darken(WOOD_D, 0.2), 0.5)
    ctx.set_line_width(1)
    for y in (50, 90, 130):
        ctx.move_to(0, y)
        ctx.curve_to(300, y - 4, 700, y + 3, 1024, y - 2)
    ctx.stroke()
    ctx.move_to(0, 14)
    ctx.curve_to(300, 2, 724, 2, 1024, 14)
    src(ctx, BRASS, 0.9)
    ctx.set_line_width(4)
    ctx.stroke()
    # parchment for the task list
    ctx.move_to(160, 20)
    ctx.curve_to(400, 12, 620, 28, 862, 18)
    ctx.curve_to(872, 60, 856, 110, 866, 150)
    ctx.curve_to(620, 156, 400, 142, 158, 152)
    ctx.curve_to(150, 110, 168, 60, 160, 20)
    ctx.close_path()
    slate_fill(ctx, 160, 12, 866, 156, outline=BRASS, width=2.5)
    src(ctx, BRASS_D, 0.6)
    ctx.set_line_width(1)
    ctx.move_to(512, 30)
    ctx.line_to(512, 140)
    ctx.stroke()
    # hint socket and inventory box
    ellipse(ctx, 72, 80, 58, 58)
    shade_fill(ctx, BRASS_D, 0.35, outline=INK, width=2)
    ellipse(ctx, 72, 80, 50, 50)
    flat_fill(ctx, darken(WOOD_D, 0.4))
    rrect(ctx, 886, 14, 132, 132, 10)
    shade_fill(ctx, BRASS_D, 0.35, outline=INK, width=2)
    rrect(ctx, 894, 22, 116, 116, 8)
    flat_fill(ctx, darken(WOOD_D, 0.4))
    for x, y in ((12, 150), (140, 150), (880, 150), (1012, 150)):
        ellipse(ctx, x, y, 3, 3)
        flat_fill(ctx, BRASS_L, outline=BRASS_D, width=1)
    return s


def inventory_box():
    s = surface(128, 128)
    ctx = context(s)
    rrect(ctx, 2, 2, 124, 124, 10)
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    rrect(ctx, 10, 10, 108, 108, 7)
    shade_fill(ctx, BRASS, 0.4, outline=INK, width=1.5)
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING)
    for x, y in ((10, 10), (118, 10), (10, 118), (118, 118)):
        ellipse(ctx, x, y, 3.5, 3.5)
        flat_fill(ctx, BRASS_L, outline=BRASS_D, width=1)
    return s


def zone_mask(pts):
    """A full-screen picture whose polygon has alpha 1: invisible, yet hit by
    the pixel test."""
    s = surface(1024, 768)
    ctx = cairo.Context(s)
    ctx.set_antialias(cairo.ANTIALIAS_NONE)
    al.poly(ctx, pts)
    ctx.set_source_rgba(0, 0, 0, 1 / 255.0)
    ctx.fill()
    return s


def crowbar_pictures():
    icon = surface(96, 96)
    ctx = context(icon)
    ctx.translate(48, 48)
    ctx.rotate(math.radians(-40))
    ctx.scale(0.8, 0.8)
    ob.crowbar(ctx, 110)
    hand = surface(128, 128)
    ctx = context(hand)
    # the claw at the upper left (the hot spot), the grip to the lower right
    ctx.translate(68, 70)
    ctx.rotate(math.radians(-135))
    ctx.scale(0.85, 0.85)
    ob.crowbar(ctx)
    # the hot spot: the tip of the claw (see objects.crowbar, length 120)
    hx, hy = ctx.user_to_device(120 / 2 - 2, 16)
    return icon, hand, (int(round(hx)), int(round(hy)))


def moth_strip():
    s = surface(512, 64)
    ctx = context(s)
    for f in range(8):
        ctx.save()
        ctx.translate(32 + f * 64, 34)
        ob.moth(ctx, f / 8.0)
        ctx.restore()
    return s


def lantern_glow():
    s = surface(256, 256)
    ctx = context(s)
    glow(ctx, 128, 128, 127, LAMP_L, 0.9)
    return s


# ---------------------------------------------------------------------------
# Hint button

def hint_button(over):
    s = surface(104, 104)
    ctx = context(s)
    ellipse(ctx, 52, 52, 48, 48)
    shade_fill(ctx, BRASS, 0.4, outline=INK, width=2)
    ellipse(ctx, 52, 52, 40, 40)
    g = cairo.RadialGradient(44, 40, 4, 52, 52, 42)
    c = LAMP if over else (0.80, 0.62, 0.30)
    g.add_color_stop_rgb(0, *lighten(c, 0.6))
    g.add_color_stop_rgb(0.6, *c)
    g.add_color_stop_rgb(1, *darken(c, 0.35))
    ctx.set_source(g)
    ctx.fill()
    # a small lantern as the sign of the hint
    ctx.save()
    ctx.translate(52, 56)
    ctx.scale(0.2, 0.2)
    ob.lantern(ctx, over)
    ctx.restore()
    if over:
        glow(ctx, 52, 50, 46, LAMP_L, 0.35)
    return s


def hint_recharge():
    """Ten frames 104 x 104: a dark veil over the button that clears clockwise
    as the hint recharges (frame 0 just used, frame 9 almost ready)."""
    s = surface(1040, 104)
    ctx = context(s)
    for f in range(10):
        cx, cy = f * 104 + 52, 52
        left = 1.0 - (f + 0.5) / 10.0
        ctx.move_to(cx, cy)
        a0 = -math.pi / 2 + (1 - left) * 2 * math.pi
        ctx.arc(cx, cy, 41, a0, 3 * math.pi / 2)
        ctx.close_path()
        src(ctx, (0.05, 0.05, 0.08), 0.62)
        ctx.fill()
        ellipse(ctx, cx, cy, 45, 45)
        src(ctx, BRASS_L, 0.9)
        ctx.set_line_width(3)
        ctx.new_path()
        ctx.arc(cx, cy, 45, -math.pi / 2, -math.pi / 2 + (1 - left) * 2 * math.pi)
        ctx.stroke()
    return s


# ---------------------------------------------------------------------------
# Widgets

def button_sheet(w, h, size):
    """Three looks side by side: up, over (warmer, lit), down (pressed in)."""
    s = surface(w * 3, h)
    ctx = context(s)
    looks = [(WOOD, BRASS), (lighten(WOOD, 0.12), BRASS_L), (darken(WOOD, 0.2), BRASS_D)]
    for i, (body, rim) in enumerate(looks):
        x = i * w
        dy = 2 if i == 2 else 0
        rrect(ctx, x + 2, 2, w - 4, h - 4, h * 0.3)
        shade_fill(ctx, rim, 0.4, outline=INK, width=1.6)
        rrect(ctx, x + 7, 7 + dy, w - 14, h - 14 - dy, h * 0.22)
        shade_fill(ctx, body, 0.3 if i != 2 else -0.2, outline=darken(body, 0.5), width=1.0)
        src(ctx, (1, 1, 1), 0.12 if i != 2 else 0.04)
        rrect(ctx, x + 12, 10 + dy, w - 24, (h - 20) * 0.4, h * 0.15)
        ctx.fill()
        if i == 1:
            glow(ctx, x + w / 2, h / 2, w * 0.45, LAMP, 0.18)
    return s


def list_arrows(size=48):
    """The scroll arrows beside a list: the arrow pointing up on the first row,
    the one pointing down on the second, each in the buttons' three looks
    (up, over, down) side by side."""
    s = surface(size * 3, size * 2)
    ctx = context(s)
    looks = [(WOOD, BRASS, CREAM), (lighten(WOOD, 0.12), BRASS_L, LAMP_L), (darken(WOOD, 0.2), BRASS_D, PAPER_D)]
    for row, sign in enumerate((-1, 1)):
        for i, (body, rim, mark) in enumerate(looks):
            x, y = i * size, row * size
            dy = 2 if i == 2 else 0
            rrect(ctx, x + 2, y + 2, size - 4, size - 4, size * 0.3)
            shade_fill(ctx, rim, 0.4, outline=INK, width=1.6)
            rrect(ctx, x + 7, y + 7 + dy, size - 14, size - 14 - dy, size * 0.22)
            shade_fill(ctx, body, 0.3 if i != 2 else -0.2, outline=darken(body, 0.5), width=1.0)
            if i == 1:
                glow(ctx, x + size / 2, y + size / 2, size * 0.45, LAMP, 0.18)
            cx, cy = x + size / 2, y + size / 2 + dy / 2
            poly(ctx, [(cx, cy + sign * 10), (cx - 11, cy - sign * 7), (cx + 11, cy - sign * 7)])
            flat_fill(ctx, mark, outline=INK, width=1.6)
    return s


def slider_track():
    s = surface(300, 24)
    ctx = context(s)
    rrect(ctx, 1, 5, 298, 14, 7)
    shade_fill(ctx, darken(WOOD_D, 0.3), -0.3, outline=BRASS_D, width=1.5)
    return s


def slider_fill():
    s = surface(300, 24)
    ctx = context(s)
    rrect(ctx, 3, 7, 294, 10, 5)
    g = cairo.LinearGradient(0, 7, 0, 17)
    g.add_color_stop_rgb(0, *LAMP_L)
    g.add_color_stop_rgb(1, *darken(LAMP, 0.2))
    ctx.set_source(g)
    ctx.fill()
    return s


def slider_knob():
    s = surface(28, 40)
    ctx = context(s)
    rrect(ctx, 2, 2, 24, 36, 8)
    shade_fill(ctx, BRASS, 0.45, outline=INK, width=1.5)
    rrect(ctx, 7, 7, 14, 26, 5)
    shade_fill(ctx, BRASS_L, 0.3, outline=BRASS_D, width=0.8)
    return s


def slider_digits():
    s = surface(140, 20)
    ctx = context(s)
    for d in range(10):
        text(ctx, str(d), d * 14 + 7, 16, 15, INK, bold=True)
    return s


def check_box(on):
    s = surface(40, 40)
    ctx = context(s)
    rrect(ctx, 2, 2, 36, 36, 7)
    shade_fill(ctx, BRASS, 0.4, outline=INK, width=1.5)
    rrect(ctx, 7, 7, 26, 26, 5)
    flat_fill(ctx, PAPER, outline=BRASS_D, width=1)
    if on:
        ctx.move_to(11, 20)
        ctx.line_to(18, 28)
        ctx.line_to(31, 9)
        src(ctx, INK)
        ctx.set_line_width(6)
        ctx.stroke_preserve()
        src(ctx, (0.20, 0.45, 0.25))
        ctx.set_line_width(3.5)
        ctx.stroke()
    return s


def parchment_card(w, h, r=14, border=BRASS_D):
    s = surface(w, h)
    ctx = context(s)
    rrect(ctx, 2, 2, w - 4, h - 4, r)
    shade_fill(ctx, WOOD, 0.25, outline=INK, width=2)
    rrect(ctx, 10, 10, w - 20, h - 20, r * 0.7)
    slate_fill(ctx, 10, 10, w - 10, h - 10, outline=BRASS, width=2)
    for x, y in ((16, 16), (w - 16, 16), (16, h - 16), (w - 16, h - 16)):
        ellipse(ctx, x, y, 3, 3)
        flat_fill(ctx, BRASS_L, outline=BRASS_D, width=1)
    return s


def list_box():
    s = surface(420, 260)
    ctx = context(s)
    rrect(ctx, 2, 2, 416, 256, 10)
    shade_fill(ctx, BRASS_D, 0.35, outline=INK, width=2)
    rrect(ctx, 8, 8, 404, 244, 7)
    slate_fill(ctx, 8, 8, 412, 252, outline=INK, width=1)
    src(ctx, BRASS_D, 0.45)
    ctx.set_line_width(1)
    for k in range(1, 7):
        ctx.move_to(16, 8 + k * 34)
        ctx.line_to(404, 8 + k * 34)
    ctx.stroke()
    return s


def list_select():
    s = surface(400, 34)
    ctx = context(s)
    rrect(ctx, 1, 1, 398, 32, 8)
    src(ctx, LAMP, 0.45)
    ctx.fill_preserve()
    src(ctx, BRASS_D, 0.9)
    ctx.set_line_width(1.5)
    ctx.stroke()
    return s


def text_field():
    s = surface(420, 50)
    ctx = context(s)
    rrect(ctx, 2, 2, 416, 46, 9)
    shade_fill(ctx, BRASS, 0.4, outline=INK, width=1.6)
    rrect(ctx, 7, 7, 406, 36, 6)
    g = cairo.LinearGradient(0, 7, 0, 43)
    g.add_color_stop_rgb(0, *darken(SLATE, 0.4))
    g.add_color_stop_rgb(0.3, *SLATE)
    g.add_color_stop_rgb(1, *lighten(SLATE, 0.08))
    ctx.set_source(g)
    ctx.fill()
    return s


def shade():
    """16 x 16 of black at alpha 150: the veil a message stretches over the screen."""
    s = surface(16, 16)
    ctx = context(s)
    ctx.set_source_rgba(0, 0, 0, 150 / 255.0)
    ctx.paint()
    return s


def task_done():
    s = surface(180, 6)
    ctx = context(s)
    ctx.move_to(3, 4)
    ctx.curve_to(60, 1, 120, 5, 177, 2)
    src(ctx, RED)
    ctx.set_line_width(3)
    ctx.stroke()
    return s


# ---------------------------------------------------------------------------
# Logos

def lighthouse(ctx, x, base, height, lit=True, scale=1.0):
    """A small lighthouse standing on (x, base)."""
    h = height
    w0, w1 = 0.16 * h, 0.10 * h
    poly(ctx, [(x - w0 / 2, base), (x + w0 / 2, base), (x + w1 / 2, base - h * 0.78), (x - w1 / 2, base - h * 0.78)])
    shade_fill(ctx, WHITE, 0.3, outline=INK, width=1.5 * scale)
    for k in range(3):
        t0 = 0.12 + k * 0.24
        t1 = t0 + 0.11
        wa = w0 + (w1 - w0) * t0
        wb = w0 + (w1 - w0) * t1
        poly(ctx, [(x - wa / 2, base - h * t0), (x + wa / 2, base - h * t0), (x + wb / 2, base - h * t1),
                   (x - wb / 2, base - h * t1)])
        flat_fill(ctx, RED)
    rrect(ctx, x - w1 * 0.75, base - h * 0.80, w1 * 1.5, h * 0.04, 1)
    shade_fill(ctx, IRON, 0.3, outline=INK, width=1 * scale)
    rrect(ctx, x - w1 * 0.4, base - h * 0.92, w1 * 0.8, h * 0.12, 1)
    flat_fill(ctx, LAMP if lit else darken(SKY, 0.2), outline=INK, width=1 * scale)
    poly(ctx, [(x - w1 * 0.55, base - h * 0.92), (x + w1 * 0.55, base - h * 0.92), (x, base - h)])
    shade_fill(ctx, RED_DARK, 0.3, outline=INK, width=1 * scale)
    if lit:
        glow(ctx, x, base - h * 0.86, h * 0.35, LAMP_L, 0.6)


RED_DARK = darken(RED, 0.25)


def quelvane_logo():
    """The studio's mark: a weather vane over the name."""
    s = surface(220, 110)
    ctx = context(s)
    rrect(ctx, 2, 2, 216, 106, 14)
    shade_fill(ctx, NAVY, 0.3, outline=BRASS_D, width=2)
    # the vane
    ctx.save()
    ctx.translate(46, 52)
    src(ctx, BRASS_L)
    ctx.set_line_width(2.5)
    ctx.move_to(0, 34)
    ctx.line_to(0, -30)
    ctx.move_to(-18, -12)
    ctx.line_to(18, -12)
    ctx.stroke()
    poly(ctx, [(-24, -20), (8, -20), (8, -28), (24, -20), (8, -12), (8, -14), (-24, -14), (-18, -17)])
    shade_fill(ctx, BRASS, 0.4, outline=BRASS_D, width=1)
    ellipse(ctx, 0, 6, 14, 4)
    src(ctx, BRASS_L)
    ctx.set_line_width(2)
    ctx.stroke()
    text(ctx, "N", 0, -34, 10, BRASS_L, align="centre")
    ctx.restore()
    text(ctx, "Quelvane", 138, 60, 26, CREAM, face="DejaVu Serif", outline=INK, ow=2)
    text(ctx, "GAMES", 138, 82, 13, BRASS_L)
    return s


def game_logo(w, h):
    s = surface(w, h)
    ctx = context(s)
    k = w / 680.0
    rrect(ctx, 3, 3, w - 6, h - 6, 22 * k)
    g = cairo.LinearGradient(0, 0, 0, h)
    g.add_color_stop_rgb(0, *NIGHT_L)
    g.add_color_stop_rgb(0.65, *NIGHT)
    g.add_color_stop_rgb(0.66, *SEA_D)
    g.add_color_stop_rgb(1, *darken(SEA_D, 0.3))
    ctx.set_source(g)
    ctx.fill_preserve()
    src(ctx, BRASS)
    ctx.set_line_width(4 * k + 1)
    ctx.stroke()
    lighthouse(ctx, 90 * k, h * 0.86, h * 0.78, True, k)
    # the beam
    poly(ctx, [(90 * k, h * 0.19), (w - 10, h * 0.06), (w - 10, h * 0.36)])
    g = cairo.LinearGradient(90 * k, 0, w, 0)
    g.add_color_stop_rgba(0, 1, 0.95, 0.7, 0.45)
    g.add_color_stop_rgba(1, 1, 0.95, 0.7, 0.0)
    ctx.set_source(g)
    ctx.fill()
    text(ctx, "The Keeper's", 405 * k, h * 0.40, 44 * k, CREAM, face="DejaVu Serif", outline=INK, ow=4 * k)
    text(ctx, "Lantern", 405 * k, h * 0.78, 84 * k, LAMP, face="DejaVu Serif", outline=INK, ow=6 * k)
    return s


# ---------------------------------------------------------------------------
# Cursors: eleven animations of eight 48 x 48 frames, one per row.

CURSOR_NAMES = ["CursorDefault", "CursorActive", "CursorGlass", "CursorDoorLeft", "CursorDoorRight",
                "CursorDoorUp", "CursorDoorDown", "CursorDoorRightUp", "CursorDoorRightDown", "CursorDoorLeftUp",
                "CursorDoorLeftDown"]
DOOR_ANGLES = {"CursorDoorLeft": 180, "CursorDoorRight": 0, "CursorDoorUp": -90, "CursorDoorDown": 90,
               "CursorDoorRightUp": -45, "CursorDoorRightDown": 45, "CursorDoorLeftUp": -135,
               "CursorDoorLeftDown": 135}


def arrow_pointer(ctx, tint, shine):
    """A quill-like pointer with its tip at the origin."""
    poly(ctx, [(0, 0), (0, 30), (8, 23), (14, 36), (20, 33), (14, 21), (24, 21)])
    shade_fill(ctx, tint, 0.35, outline=INK, width=2)
    if shine > 0:
        poly(ctx, [(3, 6), (3, 22), (10, 17)])
        src(ctx, (1, 1, 1), 0.5 * shine)
        ctx.fill()


def hand_pointer(ctx, t):
    """An open hand reaching for something, the index finger's tip at the origin."""
    ctx.save()
    ctx.translate(0, 2 * math.sin(t * 2 * math.pi))
    c = (0.93, 0.80, 0.66)
    rrect(ctx, -4, 0, 8, 22, 4)
    shade_fill(ctx, c, 0.3, outline=INK, width=1.6)
    for i, l in enumerate((17, 16, 14)):
        rrect(ctx, 4 + i * 7, 22 - l + 8, 7, l, 3.5)
        shade_fill(ctx, c, 0.3, outline=INK, width=1.6)
    rrect(ctx, -6, 16, 30, 22, 7)
    shade_fill(ctx, c, 0.3, outline=INK, width=1.6)
    ctx.move_to(-6, 24)
    ctx.curve_to(-14, 20, -16, 14, -10, 12)
    ctx.curve_to(-6, 14, -4, 18, -4, 22)
    shade_fill(ctx, c, 0.3, outline=INK, width=1.6)
    rrect(ctx, -4, 36, 26, 6, 2)
    shade_fill(ctx, NAVY, 0.3, outline=INK, width=1.4)
    ctx.restore()


def glass_pointer(ctx, t):
    ellipse(ctx, 0, 0, 14, 14)
    src(ctx, INK)
    ctx.set_line_width(6)
    ctx.stroke()
    ellipse(ctx, 0, 0, 14, 14)
    src(ctx, BRASS)
    ctx.set_line_width(3.5)
    ctx.stroke()
    ellipse(ctx, 0, 0, 12, 12)
    src(ctx, (0.75, 0.88, 0.95), 0.35)
    ctx.fill()
    a = -math.pi * 0.75 + 0.5 * math.sin(t * 2 * math.pi)
    ctx.new_path()
    ctx.arc(0, 0, 8, a - 0.5, a + 0.5)
    src(ctx, (1, 1, 1), 0.85)
    ctx.set_line_width(2.5)
    ctx.stroke()
    ctx.move_to(10, 10)
    ctx.line_to(24, 24)
    src(ctx, INK)
    ctx.set_line_width(8)
    ctx.stroke()
    ctx.move_to(11, 11)
    ctx.line_to(24, 24)
    src(ctx, WOOD_L)
    ctx.set_line_width(5)
    ctx.stroke()


def door_arrow(ctx, t):
    """A fat arrow pointing right (rotated by the caller), bobbing outwards."""
    d = 3 * math.sin(t * 2 * math.pi)
    ctx.save()
    ctx.translate(d, 0)
    poly(ctx, [(-16, -6), (2, -6), (2, -14), (18, 0), (2, 14), (2, 6), (-16, 6)])
    shade_fill(ctx, BRASS_L, 0.35, outline=INK, width=2)
    ctx.restore()


def cursors():
    s = surface(384, 48 * len(CURSOR_NAMES))
    ctx = context(s)
    for row, name in enumerate(CURSOR_NAMES):
        for f in range(8):
            t = f / 8.0
            ctx.save()
            ctx.rectangle(f * 48, row * 48, 48, 48)
            ctx.clip()
            ctx.translate(f * 48, row * 48)
            if name == "CursorDefault":
                ctx.translate(6, 4)
                arrow_pointer(ctx, (0.93, 0.90, 0.82), max(0.0, math.sin(t * 2 * math.pi)))
            elif name == "CursorActive":
                ctx.translate(16, 4)
                hand_pointer(ctx, t)
            elif name == "CursorGlass":
                ctx.translate(19, 19)
                glass_pointer(ctx, t)
            else:
                ctx.translate(24, 24)
                ctx.rotate(math.radians(DOOR_ANGLES[name]))
                door_arrow(ctx, t)
            ctx.restore()
    return s


CURSOR_HOTSPOTS = {"CursorDefault": (6, 4), "CursorActive": (16, 4), "CursorGlass": (19, 19)}


# ---------------------------------------------------------------------------
# Particles

def sparkle_texture():
    s = surface(32, 32)
    ctx = context(s)
    glow(ctx, 16, 16, 15, (1, 1, 1), 0.6)
    for a in (0, math.pi / 2):
        ctx.save()
        ctx.translate(16, 16)
        ctx.rotate(a)
        poly(ctx, [(-15, 0), (-2, -2), (0, -15), (2, -2), (15, 0), (2, 2), (0, 15), (-2, 2)])
        src(ctx, (1, 1, 1), 0.9)
        ctx.fill()
        ctx.restore()
    return s


def glow_texture():
    s = surface(32, 32)
    ctx = context(s)
    g = cairo.RadialGradient(16, 16, 0, 16, 16, 16)
    g.add_color_stop_rgba(0, 1, 1, 1, 1)
    g.add_color_stop_rgba(0.35, 1, 1, 1, 0.55)
    g.add_color_stop_rgba(1, 1, 1, 1, 0)
    ctx.set_source(g)
    ctx.paint()
    return s


def zone_highlight_texture():
    s = surface(64, 64)
    ctx = context(s)
    g = cairo.RadialGradient(32, 32, 0, 32, 32, 32)
    g.add_color_stop_rgba(0, 1, 1, 1, 0)
    g.add_color_stop_rgba(0.55, 1, 1, 1, 0.15)
    g.add_color_stop_rgba(0.75, 1, 1, 1, 0.8)
    g.add_color_stop_rgba(1, 1, 1, 1, 0)
    ctx.set_source(g)
    ctx.paint()
    return s


def particle_record(emission, lifetime, life, direction, spread, relative, speed, gravity, radial, tangential,
                    size, size_var, spin, spin_var, colour_start, colour_end, colour_var, alpha_var):
    """The 128-byte little-endian particle-system record (sprite slot 0)."""
    data = struct.pack("<Ii5f?3x", 0, emission, lifetime, life[0], life[1], direction, spread, relative)
    data += struct.pack("<8f", speed[0], speed[1], gravity[0], gravity[1], radial[0], radial[1],
                        tangential[0], tangential[1])
    data += struct.pack("<6f", size[0], size[1], size_var, spin[0], spin[1], spin_var)
    data += struct.pack("<8f", *colour_start, *colour_end)
    data += struct.pack("<2f", colour_var, alpha_var)
    assert len(data) == 128
    return data


PARTICLES = {
    # warm sparks left behind by a found object on its way to the panel
    "ObjectMoveTail": particle_record(
        emission=90, lifetime=-1.0, life=(0.35, 0.7), direction=0.0, spread=2 * math.pi, relative=False,
        speed=(5.0, 30.0), gravity=(10.0, 30.0), radial=(0.0, 0.0), tangential=(0.0, 0.0),
        size=(0.9, 0.15), size_var=0.3, spin=(0.0, 0.0), spin_var=0.0,
        colour_start=(1.0, 0.85, 0.45, 0.9), colour_end=(1.0, 0.6, 0.2, 0.0), colour_var=0.1, alpha_var=0.2),
    # glints circling the hinted spot for about two seconds
    "HintSparkle": particle_record(
        emission=40, lifetime=2.0, life=(0.6, 1.1), direction=0.0, spread=2 * math.pi, relative=False,
        speed=(50.0, 90.0), gravity=(0.0, 0.0), radial=(0.0, 20.0), tangential=(90.0, 150.0),
        size=(0.5, 1.1), size_var=0.3, spin=(0.5, 3.0), spin_var=0.5,
        colour_start=(1.0, 1.0, 0.85, 1.0), colour_end=(1.0, 0.85, 0.5, 0.0), colour_var=0.05, alpha_var=0.2),
    # slow twinkles along the title
    "TitleShimmer": particle_record(
        emission=14, lifetime=-1.0, life=(0.8, 1.6), direction=0.0, spread=2 * math.pi, relative=False,
        speed=(2.0, 10.0), gravity=(-4.0, 4.0), radial=(0.0, 0.0), tangential=(0.0, 0.0),
        size=(0.2, 0.9), size_var=0.4, spin=(0.0, 1.5), spin_var=0.5,
        colour_start=(1.0, 0.95, 0.75, 1.0), colour_end=(1.0, 0.9, 0.6, 0.0), colour_var=0.05, alpha_var=0.3),
    # the lantern coming alive: a warm swell of light
    "LanternGlow": particle_record(
        emission=120, lifetime=1.5, life=(0.8, 1.6), direction=0.0, spread=2 * math.pi, relative=False,
        speed=(40.0, 140.0), gravity=(-20.0, 0.0), radial=(0.0, 20.0), tangential=(-10.0, 10.0),
        size=(1.2, 2.5), size_var=0.3, spin=(0.0, 0.0), spin_var=0.0,
        colour_start=(1.0, 0.85, 0.5, 0.8), colour_end=(1.0, 0.7, 0.3, 0.0), colour_var=0.05, alpha_var=0.2),
    # a soft ring pulsing over an exit or the tool's target; keeps the sprite's colour
    "ZoneHighlight": particle_record(
        emission=6, lifetime=-1.0, life=(0.9, 1.3), direction=0.0, spread=0.0, relative=False,
        speed=(0.0, 0.0), gravity=(0.0, 0.0), radial=(0.0, 0.0), tangential=(0.0, 0.0),
        size=(0.5, 1.6), size_var=0.1, spin=(0.0, 0.0), spin_var=0.0,
        colour_start=(-1.0, 0.0, 0.0, 0.7), colour_end=(-1.0, 0.0, 0.0, 0.0), colour_var=0.0, alpha_var=0.1),
}


# ---------------------------------------------------------------------------
# Backgrounds of the menu screens: the coast and its lighthouse.

def coast(kind):
    rnd = random.Random({"MainMenu": 3, "Profiles": 4, "Options": 5, "Credits": 6, "Intro": 7}[kind])
    s = surface(1024, 768)
    ctx = context(s)
    night = kind in ("Credits", "Intro")
    horizon = 470
    g = cairo.LinearGradient(0, 0, 0, horizon)
    if night:
        g.add_color_stop_rgb(0, *darken(NIGHT, 0.3))
        g.add_color_stop_rgb(1, *NIGHT_L)
    else:
        g.add_color_stop_rgb(0, *darken(SKY, 0.25))
        g.add_color_stop_rgb(0.7, *SKY)
        g.add_color_stop_rgb(1, *lighten(FOG, 0.1))
    ctx.rectangle(0, 0, 1024, horizon)
    ctx.set_source(g)
    ctx.fill()
    if night:
        for _ in range(90):
            ellipse(ctx, rnd.random() * 1024, rnd.random() * 380, 1.1, 1.1)
            src(ctx, (1, 1, 1), 0.3 + 0.6 * rnd.random())
            ctx.fill()
        if kind != "Intro":
            glow(ctx, 860, 110, 110, (0.85, 0.88, 0.95), 0.4)
            ellipse(ctx, 860, 110, 26, 26)
            flat_fill(ctx, (0.93, 0.94, 0.96))
    else:
        glow(ctx, 180, 120, 300, (1.0, 0.96, 0.85), 0.5)
    # clouds
    for k in range(7):
        cx, cy = rnd.random() * 1024, 60 + rnd.random() * 260
        for j in range(4):
            al.soft_ellipse(ctx, cx + j * 40 - 60, cy + (j % 2) * 8, 80 + rnd.random() * 40, 16 + rnd.random() * 8,
                            (1, 1, 1) if not night else NIGHT_L, 0.16 if not night else 0.5)
    if not night:
        # gulls over the water
        src(ctx, darken(SKY, 0.55), 0.8)
        ctx.set_line_width(2)
        for k in range(6):
            gx, gy, gs = 300 + rnd.random() * 600, 120 + rnd.random() * 220, 6 + rnd.random() * 6
            ctx.move_to(gx - gs, gy - gs * 0.3)
            ctx.curve_to(gx - gs * 0.6, gy - gs * 0.7, gx - gs * 0.2, gy - gs * 0.5, gx, gy)
            ctx.curve_to(gx + gs * 0.2, gy - gs * 0.5, gx + gs * 0.6, gy - gs * 0.7, gx + gs, gy - gs * 0.3)
            ctx.stroke()
    # the sea
    g = cairo.LinearGradient(0, horizon, 0, 768)
    g.add_color_stop_rgb(0, *(SEA_L if not night else NIGHT_L))
    g.add_color_stop_rgb(1, *(SEA_D if not night else darken(SEA_D, 0.5)))
    ctx.rectangle(0, horizon, 1024, 768 - horizon)
    ctx.set_source(g)
    ctx.fill()
    src(ctx, (1, 1, 1), 0.10 if not night else 0.07)
    ctx.set_line_width(1.5)
    for k in range(60):
        y = horizon + 8 + (k / 60) ** 1.6 * 300
        x = rnd.random() * 1024
        l = 20 + (y - horizon) * 0.4
        ctx.move_to(x, y)
        ctx.curve_to(x + l / 3, y - 2, x + 2 * l / 3, y + 2, x + l, y)
    ctx.stroke()
    # the cliff and the lighthouse: on the right for the menu, the left
    # otherwise; none behind the intro, whose movie has its own
    if kind == "Intro":
        g = cairo.RadialGradient(512, 384, 300, 512, 384, 720)
        g.add_color_stop_rgba(0, 0, 0, 0, 0)
        g.add_color_stop_rgba(1, 0, 0, 0, 0.5)
        ctx.set_source(g)
        ctx.paint()
        return s
    right = kind in ("MainMenu", "Credits")
    cx = 790 if right else 210
    sgn = 1 if right else -1
    pts = [(cx - 260 * sgn, 768), (cx - 200 * sgn, 600), (cx - 120 * sgn, 540), (cx - 40 * sgn, 520),
           (cx + 80 * sgn, 515), (cx + 170 * sgn, 540), (cx + 300 * sgn, 560), (cx + 300 * sgn, 768)]
    poly(ctx, pts)
    shade_fill(ctx, (0.30, 0.31, 0.28) if not night else (0.12, 0.13, 0.15), 0.25, outline=INK, width=2)
    poly(ctx, [(cx - 150 * sgn, 560), (cx - 40 * sgn, 522), (cx + 80 * sgn, 517), (cx + 150 * sgn, 538),
               (cx + 60 * sgn, 548), (cx - 60 * sgn, 556)])
    flat_fill(ctx, GREEN if not night else darken(GREEN, 0.5))
    lit = kind in ("Credits", "MainMenu")
    if night and lit:
        poly(ctx, [(cx, 278), (cx - sgn * 1100, 150), (cx - sgn * 1100, 330)])
        g = cairo.LinearGradient(cx, 0, cx - sgn * 1000, 0)
        g.add_color_stop_rgba(0, 1, 0.95, 0.7, 0.35)
        g.add_color_stop_rgba(1, 1, 0.95, 0.7, 0)
        ctx.set_source(g)
        ctx.fill()
    lighthouse(ctx, cx, 528, 290, lit, 2)
    # keeper's cottage
    hx = cx + 100 * sgn
    rrect(ctx, hx - 40, 470, 80, 52, 2)
    shade_fill(ctx, WHITE if not night else darken(WHITE, 0.5), 0.25, outline=INK, width=1.6)
    poly(ctx, [(hx - 48, 472), (hx + 48, 472), (hx, 438)])
    shade_fill(ctx, RED_DARK, 0.25, outline=INK, width=1.6)
    rrect(ctx, hx - 10, 484, 16, 16, 1)
    flat_fill(ctx, LAMP if night else darken(SKY, 0.3), outline=INK, width=1)
    # fog banks in front
    for k in range(5):
        al.soft_ellipse(ctx, rnd.random() * 1024, 600 + rnd.random() * 160, 300, 30, FOG, 0.16 if not night else 0.08)
    g = cairo.RadialGradient(512, 384, 300, 512, 384, 720)
    g.add_color_stop_rgba(0, 0, 0, 0, 0)
    g.add_color_stop_rgba(1, 0, 0, 0, 0.45)
    ctx.set_source(g)
    ctx.paint()
    return s


def write_all(root, stage):
    tex = os.path.join(root, "data", "Textures")
    ui = os.path.join(tex, "Interface")
    pictures = {
        "Panel.png": panel(), "Inventory.png": inventory_box(), "HintButton.png": hint_button(False),
        "HintButtonOver.png": hint_button(True), "HintRecharge.png": hint_recharge(),
        "MenuButton.png": button_sheet(300, 64, 1), "SmallButton.png": button_sheet(180, 48, 0),
        "SliderTrack.png": slider_track(), "SliderFill.png": slider_fill(), "SliderKnob.png": slider_knob(),
        "SliderDigits.png": slider_digits(), "CheckOn.png": check_box(True), "CheckOff.png": check_box(False),
        "ListBox.png": list_box(), "ListSelect.png": list_select(), "ListArrows.png": list_arrows(),
        "TextField.png": text_field(),
        "Dialog.png": parchment_card(600, 340), "MenuCard.png": parchment_card(420, 520),
        "TaskDone.png": task_done(), "Shade.png": shade(),
    }
    for name, surf in pictures.items():
        al.save_png(surf, os.path.join(ui, name))
    logos = {"QuelvaneLogoMini.png": quelvane_logo(), "GameLogoMini.png": game_logo(260, 130),
             "GameTitle.png": game_logo(680, 200)}
    for name, surf in logos.items():
        al.save_png(surf, os.path.join(tex, "Logos", name))
    cur = cursors()
    al.save_png(cur, os.path.join(tex, "Cursors", "Cursors.png"))
    parts = {"Sparkle.png": sparkle_texture(), "Glow.png": glow_texture(),
             "ZoneHighlight.png": zone_highlight_texture()}
    for name, surf in parts.items():
        al.save_png(surf, os.path.join(tex, "Particles", name))
    psdir = os.path.join(root, "data", "ParticleSystem")
    os.makedirs(psdir, exist_ok=True)
    for name, rec in PARTICLES.items():
        with open(os.path.join(psdir, name + ".psi"), "wb") as f:
            f.write(rec)
    backgrounds = {}
    for kind in ("MainMenu", "Profiles", "Options", "Credits", "Intro"):
        backgrounds[kind] = coast(kind)
        al.save_png(backgrounds[kind], os.path.join(stage, "Backgrounds", kind + ".png"))
    screen_previews(stage, backgrounds, pictures, logos, cur, parts)


def screen_previews(stage, bgs, ui, logos, cur, parts):
    def board(bg, items):
        s = surface(1024, 768)
        ctx = context(s)
        ctx.set_source_surface(bg, 0, 0)
        ctx.paint()
        for surf, x, y in items:
            ctx.set_source_surface(surf, x, y)
            ctx.paint()
        return s, ctx

    def crop_look(sheet, w, h, i):
        return al.crop(sheet, (i * w, 0, (i + 1) * w, h))

    mb = [crop_look(ui["MenuButton.png"], 300, 64, i) for i in range(3)]
    s, ctx = board(bgs["MainMenu"], [(logos["GameTitle.png"], 60, 40), (ui["MenuCard.png"], 80, 230)] +
                   [(mb[1 if i == 1 else 0], 140, 270 + i * 80) for i in range(5)] +
                   [(cur, 400, 420)])
    for i, label in enumerate(["Play", "Options", "Intro", "Credits", "Exit"]):
        text(ctx, label, 290, 312 + i * 80, 26, CREAM, outline=INK, ow=3)
    al.save_png(s, os.path.join(stage, "preview", "MainMenu.png"))
    sb = [crop_look(ui["SmallButton.png"], 180, 48, i) for i in range(3)]
    s, ctx = board(bgs["Profiles"], [(ui["Dialog.png"], 212, 40), (ui["ListBox.png"], 302, 100),
                                     (ui["ListSelect.png"], 312, 142), (ui["TextField.png"], 302, 380),
                                     (sb[0], 222, 470), (sb[1], 422, 470), (sb[2], 622, 470),
                                     (al.crop(ui["ListArrows.png"], (0, 0, 48, 48)), 730, 140),
                                     (al.crop(ui["ListArrows.png"], (48, 48, 96, 96)), 730, 352)])
    al.save_png(s, os.path.join(stage, "preview", "Profiles.png"))
    s, ctx = board(bgs["Options"], [(ui["Dialog.png"], 212, 150), (ui["SliderTrack.png"], 362, 220),
                                    (ui["SliderFill.png"], 362, 220), (ui["SliderKnob.png"], 500, 212),
                                    (ui["SliderDigits.png"], 362, 260), (ui["CheckOn.png"], 362, 320),
                                    (ui["CheckOff.png"], 362, 380), (ui["HintButton.png"], 700, 300),
                                    (al.crop(ui["HintRecharge.png"], (416, 0, 520, 104)), 700, 300),
                                    (ui["HintButtonOver.png"], 700, 410)])
    al.save_png(s, os.path.join(stage, "preview", "Options.png"))
    s, ctx = board(bgs["Credits"], [(logos["QuelvaneLogoMini.png"], 100, 600), (logos["GameLogoMini.png"], 664, 590),
                                    (parts["Sparkle.png"], 500, 300), (parts["Glow.png"], 540, 300),
                                    (parts["ZoneHighlight.png"], 580, 290)])
    al.save_png(s, os.path.join(stage, "preview", "Credits.png"))
    s, ctx = board(bgs["Intro"], [])
    al.save_png(s, os.path.join(stage, "preview", "Intro.png"))
