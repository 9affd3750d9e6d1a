"""The two rooms: backgrounds and alpha-masked foreground layers, 1024 x 768,
lit from the upper left. The panel covers y 608..768, so the floor is simply
continued there."""

import math
import random

import cairo

from artlib import (BRASS, BRASS_D, BRASS_L, CREAM, FOG, INK, IRON, IRON_L, LAMP, NAVY, NIGHT, NIGHT_L, PAPER,
                    PAPER_D, PLANK, RED, RED_D, SEA, SEA_D, SEA_L, SKY, WALL, WALL_D, WALL_L, WOOD, WOOD_D,
                    WOOD_L, context, darken, drop_shadow, ellipse, flat_fill, glow, highlight, lighten, mix,
                    poly, rrect, shade_fill, soft_ellipse, src, surface)
import objects as ob

W, H = 1024, 768


def vignette(ctx, a=0.45):
    g = cairo.RadialGradient(W * 0.42, H * 0.38, 200, W * 0.5, H * 0.5, 760)
    g.add_color_stop_rgba(0, 0, 0, 0, 0)
    g.add_color_stop_rgba(1, 0, 0, 0, a)
    ctx.set_source(g)
    ctx.paint()


def light_shaft(ctx, pts, c, a=0.18):
    """A beam of daylight falling from the upper left."""
    x0, y0 = pts[0]
    x1, y1 = pts[2]
    g = cairo.LinearGradient(x0, y0, x1, y1)
    g.add_color_stop_rgba(0, c[0], c[1], c[2], a)
    g.add_color_stop_rgba(1, c[0], c[1], c[2], 0)
    poly(ctx, pts)
    ctx.set_source(g)
    ctx.fill()


def planks(ctx, y0, y1, c, rnd, vanish=(512, 40)):
    """A plank floor from y0 down, boards converging on the vanishing point."""
    g = cairo.LinearGradient(0, y0, 0, y1)
    g.add_color_stop_rgb(0, *darken(c, 0.25))
    g.add_color_stop_rgb(1, *lighten(c, 0.05))
    ctx.rectangle(0, y0, W, y1 - y0)
    ctx.set_source(g)
    ctx.fill()
    vx, vy = vanish
    src(ctx, darken(c, 0.5), 0.75)
    ctx.set_line_width(1.5)
    for k in range(-14, 15):
        xb = 512 + k * 95
        t0 = (y0 - vy) / (y1 - vy)
        ctx.move_to(vx + (xb - vx) * t0, y0)
        ctx.line_to(xb, y1)
    ctx.stroke()
    # board ends
    ctx.set_line_width(1.0)
    for row in range(9):
        yy = y0 + (y1 - y0) * ((row + 1) / 9.5) ** 1.4
        for k in range(-14, 15):
            if rnd.random() < 0.35:
                t = (yy - vy) / (y1 - vy)
                xa = vx + (512 + k * 95 - vx) * t
                xb = vx + (512 + (k + 1) * 95 - vx) * t
                ctx.move_to(xa, yy)
                ctx.line_to(xb, yy)
    ctx.stroke()


def plaster(ctx, x, y, w, h, c, rnd):
    ctx.rectangle(x, y, w, h)
    g = cairo.LinearGradient(x, y, x + w, y + h)
    g.add_color_stop_rgb(0, *lighten(c, 0.12))
    g.add_color_stop_rgb(1, *darken(c, 0.22))
    ctx.set_source(g)
    ctx.fill()
    for _ in range(60):
        px, py = x + rnd.random() * w, y + rnd.random() * h
        ellipse(ctx, px, py, 8 + rnd.random() * 30, 3 + rnd.random() * 10)
        src(ctx, darken(c, 0.1) if rnd.random() < 0.5 else lighten(c, 0.06), 0.12)
        ctx.fill()


def book(ctx, x, y, w, h, c, lean=0.0):
    ctx.save()
    ctx.translate(x + w / 2, y)
    ctx.rotate(lean)
    rrect(ctx, -w / 2, -h, w, h, 2)
    shade_fill(ctx, c, 0.25, outline=INK, width=1.0)
    src(ctx, lighten(c, 0.35), 0.55)
    ctx.set_line_width(1.2)
    for yy in (-h + 6, -12):
        ctx.move_to(-w / 2 + 2, yy)
        ctx.line_to(w / 2 - 2, yy)
    ctx.stroke()
    ctx.restore()


BOOK_COLOURS = [(0.42, 0.20, 0.16), (0.25, 0.32, 0.28), (0.45, 0.34, 0.20), (0.22, 0.26, 0.38),
                (0.50, 0.42, 0.30), (0.36, 0.27, 0.20), (0.55, 0.30, 0.20)]


# ---------------------------------------------------------------------------
# Level 1: the keeper's study

STUDY_WINDOW = (170, 175, 96)


def study_background():
    rnd = random.Random(1)
    s = surface(W, H)
    ctx = context(s)
    # back wall and wainscot
    plaster(ctx, 0, 0, W, 440, WALL, rnd)
    rrect(ctx, -10, 330, W + 20, 112, 0)
    shade_fill(ctx, WOOD, 0.2, outline=INK, width=1.5)
    for x in range(20, W, 110):
        rrect(ctx, x, 344, 90, 84, 4)
        shade_fill(ctx, darken(WOOD, 0.1), 0.25, outline=darken(WOOD_D, 0.3), width=1.2)
    rrect(ctx, -10, 322, W + 20, 14, 2)
    shade_fill(ctx, WOOD_L, 0.3, outline=INK, width=1.2)
    # ceiling beam
    rrect(ctx, -10, -4, W + 20, 40, 0)
    shade_fill(ctx, WOOD_D, 0.25, outline=INK, width=1.5)
    planks(ctx, 440, H, PLANK, rnd)
    ctx.rectangle(0, 436, W, 8)
    src(ctx, WOOD_D)
    ctx.fill()

    # the round window with the fog outside
    cx, cy, r = STUDY_WINDOW
    ellipse(ctx, cx, cy, r + 16, r + 16)
    shade_fill(ctx, BRASS, 0.4, outline=INK, width=2)
    ellipse(ctx, cx, cy, r, r)
    g = cairo.LinearGradient(0, cy - r, 0, cy + r)
    g.add_color_stop_rgb(0, *lighten(SKY, 0.2))
    g.add_color_stop_rgb(0.55, *FOG)
    g.add_color_stop_rgb(0.56, *SEA_L)
    g.add_color_stop_rgb(1, *SEA)
    ctx.set_source(g)
    ctx.fill_preserve()
    ctx.save()
    ctx.clip()
    for k in range(6):
        soft_ellipse(ctx, cx - 70 + k * 30, cy - 30 + (k % 3) * 12, 60, 10, (1, 1, 1), 0.3)
    # a distant rock with the next lighthouse
    poly(ctx, [(cx + 10, cy + 8), (cx + 40, cy - 6), (cx + 70, cy + 8)])
    src(ctx, darken(SEA, 0.3), 0.7)
    ctx.fill()
    src(ctx, SEA_D, 0.5)
    ctx.set_line_width(1)
    for k in range(6):
        yy = cy + 20 + k * 12
        ctx.move_to(cx - r, yy)
        ctx.curve_to(cx - 40, yy - 4, cx + 40, yy + 4, cx + r, yy)
    ctx.stroke()
    ctx.restore()
    src(ctx, INK)
    ctx.set_line_width(5)
    ctx.move_to(cx - r, cy)
    ctx.line_to(cx + r, cy)
    ctx.move_to(cx, cy - r)
    ctx.line_to(cx, cy + r)
    ctx.stroke()
    src(ctx, BRASS_D)
    ctx.set_line_width(3)
    ctx.move_to(cx - r, cy)
    ctx.line_to(cx + r, cy)
    ctx.move_to(cx, cy - r)
    ctx.line_to(cx, cy + r)
    ctx.stroke()
    for k in range(8):
        a = k * math.pi / 4 + math.pi / 8
        ellipse(ctx, cx + math.cos(a) * (r + 8), cy + math.sin(a) * (r + 8), 3, 3)
        flat_fill(ctx, BRASS_D)
    # the sill
    rrect(ctx, cx - 130, cy + r + 14, 260, 18, 3)
    shade_fill(ctx, WOOD_L, 0.3, outline=INK, width=1.4)

    # the fishing net on the wall, with cork floats
    src(ctx, (0.35, 0.33, 0.28), 0.85)
    ctx.set_line_width(1.3)
    nx0, nx1, ny0 = 470, 660, 70
    for k in range(12):
        x = nx0 + k * (nx1 - nx0) / 11
        ctx.move_to(x, ny0)
        ctx.curve_to(x + 10, ny0 + 80, x - 8, ny0 + 150, x + 14 * math.sin(k), ny0 + 200 + 20 * math.sin(k * 1.7))
    for k in range(8):
        y = ny0 + 10 + k * 24
        ctx.move_to(nx0 - 4, y)
        ctx.curve_to(nx0 + 60, y + 14, nx1 - 60, y + 14, nx1 + 4, y)
    ctx.stroke()
    for k in range(6):
        x = nx0 + 12 + k * 34
        ellipse(ctx, x, ny0 + 1, 9, 6)
        shade_fill(ctx, (0.72, 0.55, 0.35), 0.3, outline=INK, width=1)
    for x in (nx0 - 6, nx1 + 6):
        ellipse(ctx, x, ny0 - 2, 5, 5)
        shade_fill(ctx, IRON, 0.3, outline=INK, width=1)
    # a painted chart of the coast in a frame
    rrect(ctx, 290, 175, 150, 110, 3)
    shade_fill(ctx, WOOD_D, 0.3, outline=INK, width=1.5)
    rrect(ctx, 300, 185, 130, 90, 2)
    flat_fill(ctx, PAPER, outline=INK, width=1)
    ctx.move_to(300, 240)
    ctx.curve_to(330, 210, 350, 260, 380, 220)
    ctx.curve_to(400, 200, 420, 230, 430, 215)
    ctx.line_to(430, 185)
    ctx.line_to(300, 185)
    ctx.close_path()
    src(ctx, (0.55, 0.65, 0.62), 0.8)
    ctx.fill()
    ellipse(ctx, 385, 222, 3, 3)
    flat_fill(ctx, RED)
    # coat hooks with an oilskin and a hat
    rrect(ctx, 300, 110, 170, 14, 3)
    shade_fill(ctx, WOOD, 0.3, outline=INK, width=1.2)
    for x in (325, 375, 425, 455):
        ellipse(ctx, x, 122, 4, 4)
        flat_fill(ctx, BRASS, outline=BRASS_D, width=1)
    ctx.move_to(318, 126)
    ctx.curve_to(290, 160, 280, 260, 292, 300)
    ctx.line_to(356, 300)
    ctx.curve_to(362, 250, 352, 160, 334, 126)
    ctx.close_path()
    shade_fill(ctx, (0.72, 0.62, 0.25), 0.3, outline=INK, width=1.5)
    src(ctx, darken((0.72, 0.62, 0.25), 0.4), 0.6)
    ctx.set_line_width(1.2)
    ctx.move_to(322, 140)
    ctx.curve_to(318, 200, 322, 260, 324, 298)
    ctx.stroke()
    ellipse(ctx, 375, 130, 24, 10)
    shade_fill(ctx, NAVY, 0.3, outline=INK, width=1.2)

    # the bookshelf on the right
    sx0, sx1 = 700, 935
    rrect(ctx, sx0, 60, sx1 - sx0, 430, 3)
    shade_fill(ctx, WOOD_D, 0.25, outline=INK, width=2)
    rrect(ctx, sx0 + 12, 70, sx1 - sx0 - 24, 408, 1)
    src(ctx, darken(WOOD_D, 0.45))
    ctx.fill()
    shelves = [150, 240, 330, 420]
    for y in shelves:
        rrect(ctx, sx0 + 6, y, sx1 - sx0 - 12, 12, 1)
        shade_fill(ctx, WOOD, 0.3, outline=INK, width=1.2)
    rrect(ctx, sx0 - 8, 52, sx1 - sx0 + 16, 14, 2)
    shade_fill(ctx, WOOD_L, 0.3, outline=INK, width=1.4)
    # books, with gaps where things hide
    x = sx0 + 14
    k = 0
    while x < sx1 - 30:
        w = 10 + rnd.randint(0, 10)
        h = 52 + rnd.randint(0, 22)
        if not (770 < x < 818):
            book(ctx, x, 150, w, h, BOOK_COLOURS[k % 7], 0)
        x += w + 1
        k += 1
    x = sx0 + 14
    while x < sx1 - 24:
        w = 12 + rnd.randint(0, 8)
        h = 50 + rnd.randint(0, 26)
        if x < 860:
            book(ctx, x, 240, w, h, BOOK_COLOURS[(k * 3) % 7], 0)
        x += w + 1
        k += 1
    # a jar and a brass sextant on the third shelf
    rrect(ctx, 715, 272, 30, 46, 6)
    shade_fill(ctx, (0.52, 0.62, 0.58), 0.3, outline=INK, width=1.2)
    ellipse(ctx, 730, 272, 16, 5)
    shade_fill(ctx, WOOD, 0.3, outline=INK, width=1)
    ctx.move_to(780, 328)
    ctx.arc(810, 328, 30, math.pi, 2 * math.pi)
    ctx.close_path()
    shade_fill(ctx, BRASS, 0.35, outline=BRASS_D, width=1.4)
    ctx.move_to(780, 328)
    ctx.arc(810, 328, 20, math.pi, 2 * math.pi)
    ctx.close_path()
    src(ctx, darken(WOOD_D, 0.45))
    ctx.fill()
    for i in range(3):
        book(ctx, 870 + i * 16, 330, 14, 60 - i * 6, BOOK_COLOURS[(i + 2) % 7], 0.05 * i)
    # bottom shelf: a lying stack of books and a shell
    for i in range(4):
        rrect(ctx, 716 + i * 3, 404 - i * 14, 110 - i * 8, 14, 2)
        shade_fill(ctx, BOOK_COLOURS[(i + 4) % 7], 0.25, outline=INK, width=1)
    ctx.save()
    ctx.translate(880, 402)
    ctx.scale(1.0, 0.8)
    ctx.arc(0, 0, 22, math.pi, 2 * math.pi)
    ctx.close_path()
    ctx.restore()
    shade_fill(ctx, (0.85, 0.72, 0.62), 0.3, outline=INK, width=1)

    # the door to the stairs on the far right
    rrect(ctx, 950, 100, 90, 345, 2)
    shade_fill(ctx, WOOD_D, 0.2, outline=INK, width=2)
    rrect(ctx, 962, 112, 70, 333, 1)
    src(ctx, (0.10, 0.08, 0.07))
    ctx.fill()
    for i in range(6):
        rrect(ctx, 962, 410 - i * 48, 70, 10, 1)
        shade_fill(ctx, WOOD, 0.3, outline=INK, width=1)

    # the desk
    rrect(ctx, 250, 360, 340, 22, 3)
    shade_fill(ctx, WOOD_L, 0.3, outline=INK, width=1.6)
    rrect(ctx, 262, 382, 316, 70, 2)
    shade_fill(ctx, WOOD, 0.25, outline=INK, width=1.5)
    for x in (276, 430):
        rrect(ctx, x, 392, 136, 50, 3)
        shade_fill(ctx, WOOD_L, 0.2, outline=INK, width=1.2)
        ellipse(ctx, x + 68, 417, 5, 4)
        flat_fill(ctx, BRASS, outline=BRASS_D, width=1)
    for x in (264, 560):
        rrect(ctx, x, 452, 16, 108, 2)
        shade_fill(ctx, WOOD, 0.3, outline=INK, width=1.4)
    drop_shadow(ctx, 440, 565, 210, 16, 0.35)
    # on the desk: a sea chart, an inkwell with a quill, a lamp
    ctx.save()
    ctx.translate(420, 352)
    ctx.rotate(-0.05)
    rrect(ctx, -80, -8, 150, 14, 2)
    ctx.restore()
    flat_fill(ctx, PAPER_D, outline=INK, width=1)
    ellipse(ctx, 300, 352, 14, 8)
    shade_fill(ctx, INK, 0.3, outline=INK, width=1)
    ctx.move_to(302, 346)
    ctx.curve_to(290, 320, 275, 300, 262, 290)
    ctx.curve_to(275, 305, 284, 322, 298, 346)
    flat_fill(ctx, (0.88, 0.86, 0.80), outline=(0.5, 0.5, 0.48), width=0.8)
    # oil lamp (unlit)
    rrect(ctx, 520, 340, 40, 20, 4)
    shade_fill(ctx, BRASS, 0.35, outline=BRASS_D, width=1.2)
    ctx.move_to(528, 340)
    ctx.curve_to(516, 300, 530, 284, 540, 280)
    ctx.curve_to(550, 284, 564, 300, 552, 340)
    ctx.close_path()
    src(ctx, (0.75, 0.82, 0.82), 0.55)
    ctx.fill_preserve()
    src(ctx, INK, 0.7)
    ctx.set_line_width(1.2)
    ctx.stroke()

    # the rug
    ellipse(ctx, 430, 600, 230, 48)
    shade_fill(ctx, (0.48, 0.20, 0.17), 0.2, outline=INK, width=1.5)
    ellipse(ctx, 430, 600, 200, 38)
    src(ctx, (0.72, 0.55, 0.30), 0.8)
    ctx.set_line_width(3)
    ctx.stroke()
    ellipse(ctx, 430, 600, 150, 26)
    src(ctx, NAVY, 0.7)
    ctx.set_line_width(3)
    ctx.stroke()

    # things that share the hidden objects' colours: a barometer, a candlestick,
    # a ship in a bottle, loose papers
    ellipse(ctx, 652, 262, 24, 24)
    shade_fill(ctx, BRASS, 0.4, outline=BRASS_D, width=1.5)
    ellipse(ctx, 652, 262, 17, 17)
    flat_fill(ctx, CREAM, outline=BRASS_D, width=1)
    src(ctx, INK)
    ctx.set_line_width(1.5)
    ctx.move_to(652, 262)
    ctx.line_to(660, 252)
    ctx.stroke()
    rrect(ctx, 648, 286, 8, 30, 2)
    shade_fill(ctx, BRASS_D, 0.3, outline=INK, width=1)
    ellipse(ctx, 62, 282, 12, 4)
    shade_fill(ctx, BRASS, 0.35, outline=BRASS_D, width=1)
    rrect(ctx, 58, 244, 8, 38, 2)
    shade_fill(ctx, BRASS, 0.35, outline=BRASS_D, width=1)
    rrect(ctx, 57, 226, 10, 20, 2)
    flat_fill(ctx, CREAM, outline=darken(CREAM, 0.4), width=1)
    rrect(ctx, 868, 214, 56, 22, 10)
    src(ctx, (0.55, 0.70, 0.62), 0.6)
    ctx.fill_preserve()
    src(ctx, INK, 0.7)
    ctx.set_line_width(1.2)
    ctx.stroke()
    poly(ctx, [(878, 230), (910, 230), (904, 236), (884, 236)])
    flat_fill(ctx, WOOD_D)
    poly(ctx, [(893, 216), (893, 229), (903, 229)])
    flat_fill(ctx, CREAM)
    for k, (px, py, a) in enumerate([(300, 600, -0.3), (345, 612, 0.2), (760, 585, 0.15)]):
        ctx.save()
        ctx.translate(px, py)
        ctx.rotate(a)
        rrect(ctx, -22, -14, 44, 28, 1)
        shade_fill(ctx, PAPER if k != 1 else PAPER_D, 0.15, outline=darken(PAPER_D, 0.3), width=1)
        ctx.restore()

    # daylight from the window
    light_shaft(ctx, [(150, 150), (250, 120), (640, 620), (380, 660)], (1.0, 0.98, 0.9), 0.16)
    vignette(ctx, 0.5)
    return s


def study_foreground():
    """What stands between the player and the room: a chair at the lower left,
    a stack of books on the desk, a coil of rope, a cobweb and the hanging
    lamp. Transparent everywhere else."""
    s = surface(W, H)
    ctx = context(s)
    # hanging ship's lamp from the beam, top middle
    src(ctx, INK)
    ctx.set_line_width(2.5)
    ctx.move_to(610, 36)
    ctx.line_to(610, 78)
    ctx.stroke()
    rrect(ctx, 594, 78, 32, 10, 2)
    shade_fill(ctx, IRON, 0.3, outline=INK, width=1.2)
    ctx.move_to(596, 88)
    ctx.line_to(624, 88)
    ctx.line_to(630, 124)
    ctx.line_to(590, 124)
    ctx.close_path()
    src(ctx, (0.70, 0.78, 0.78), 0.6)
    ctx.fill_preserve()
    src(ctx, INK)
    ctx.set_line_width(1.5)
    ctx.stroke()
    rrect(ctx, 586, 124, 48, 9, 2)
    shade_fill(ctx, IRON, 0.3, outline=INK, width=1.2)
    # a stack of books at the front edge of the desk (covers part of the compass)
    for i, (dx, w, c) in enumerate([(0, 76, (0.40, 0.30, 0.22)), (6, 66, (0.24, 0.30, 0.38)),
                                    (-2, 72, (0.45, 0.22, 0.18))]):
        rrect(ctx, 446 + dx, 358 - i * 12, w, 13, 2)
        shade_fill(ctx, c, 0.25, outline=INK, width=1.1)
        src(ctx, PAPER, 0.8)
        ctx.rectangle(446 + dx + w - 5, 360 - i * 12, 3, 9)
        ctx.fill()
    # the chair at the lower left
    chair = (0.36, 0.24, 0.15)
    for x0, x1 in ((70, 62), (208, 218)):
        ctx.move_to(x0, 300)
        ctx.line_to(x0 + 14, 300)
        ctx.line_to(x1 + 14, 640)
        ctx.line_to(x1, 640)
        ctx.close_path()
        shade_fill(ctx, chair, 0.3, outline=INK, width=1.6)
    for y in (320, 370, 420):
        rrect(ctx, 70, y, 150, 16, 4)
        shade_fill(ctx, lighten(chair, 0.1), 0.3, outline=INK, width=1.4)
    ctx.move_to(30, 470)
    ctx.line_to(250, 470)
    ctx.line_to(270, 500)
    ctx.line_to(10, 500)
    ctx.close_path()
    shade_fill(ctx, lighten(chair, 0.15), 0.3, outline=INK, width=1.6)
    rrect(ctx, 10, 500, 260, 16, 3)
    shade_fill(ctx, chair, 0.3, outline=INK, width=1.4)
    for x0, x1 in ((26, 14), (240, 256)):
        ctx.move_to(x0, 516)
        ctx.line_to(x0 + 15, 516)
        ctx.line_to(x1 + 15, 680)
        ctx.line_to(x1, 680)
        ctx.close_path()
        shade_fill(ctx, chair, 0.3, outline=INK, width=1.4)
    rrect(ctx, 24, 580, 232, 10, 3)
    shade_fill(ctx, chair, 0.3, outline=INK, width=1.2)
    # a blanket thrown over the chair's seat
    ctx.move_to(40, 468)
    ctx.curve_to(90, 452, 170, 458, 236, 470)
    ctx.curve_to(238, 520, 226, 560, 230, 596)
    ctx.curve_to(200, 606, 180, 590, 160, 600)
    ctx.curve_to(170, 560, 150, 520, 120, 505)
    ctx.curve_to(90, 520, 60, 500, 40, 468)
    ctx.close_path()
    shade_fill(ctx, (0.30, 0.36, 0.44), 0.3, outline=INK, width=1.5)
    src(ctx, (0.78, 0.70, 0.50), 0.7)
    ctx.set_line_width(3)
    for k in range(3):
        ctx.move_to(60 + k * 18, 474 + k * 2)
        ctx.curve_to(110, 470 + k * 6, 180, 474 + k * 6, 232, 482 + k * 8)
    ctx.stroke()
    # the rope coil at the lower right
    ctx.save()
    ctx.translate(930, 590)
    ob.rope_coil(ctx, 70)
    ctx.restore()
    # a cobweb in the upper right corner
    src(ctx, (0.92, 0.92, 0.90), 0.45)
    ctx.set_line_width(0.9)
    for k in range(7):
        a = math.pi / 2 + k * math.pi / 12
        ctx.move_to(W, 36)
        ctx.line_to(W + math.cos(a) * 120, 36 + math.sin(a) * 120)
    for rr in (30, 55, 80, 105):
        ctx.move_to(W, 36 + rr)
        for k in range(1, 7):
            a = math.pi / 2 + k * math.pi / 12
            ctx.line_to(W + math.cos(a) * rr * (0.92 if k % 2 else 1), 36 + math.sin(a) * rr * (0.92 if k % 2 else 1))
    ctx.stroke()
    return s


# Hidden objects of the study: name, drawing, angle, origin in the room, z,
# task keys, plural group, what hides it.
def study_objects():
    F = "Feathers"
    K = "Keys"
    return [
        # name, draw, angle, x, y, z, task, plural, group, hiddenBy
        ("SeaChestClosed", lambda c: ob.sea_chest(c, False), 0, 660, 528, 4, None, None, None, None),
        ("SeaChestOpen", lambda c: ob.sea_chest(c, True), 0, 660, 528, 4, None, None, None, None),
        ("Matchbox", ob.matchbox, -6, 650, 494, 6, "TASK_MATCHBOX", None, None, "SeaChest"),
        ("Feather1", lambda c: ob.feather(c, 64, (0.70, 0.70, 0.66)), -8, 776, 44, 10, "TASK_FEATHER", "TASK_FEATHERS", F, None),
        ("Feather2", lambda c: ob.feather(c, 58, (0.78, 0.77, 0.72)), 62, 600, 180, 10, "TASK_FEATHER",
         "TASK_FEATHERS", F, None),
        ("Feather3", lambda c: ob.feather(c, 66, (0.62, 0.62, 0.64)), 14, 150, 560, 10, "TASK_FEATHER",
         "TASK_FEATHERS", F, "Foreground"),
        ("BrassKey1", ob.brass_key, 96, 425, 146, 10, "TASK_KEY", "TASK_KEYS", K, None),
        ("BrassKey2", ob.brass_key, -18, 902, 316, 10, "TASK_KEY", "TASK_KEYS", K, None),
        ("Spyglass", ob.spyglass, -4, 205, 275, 10, "TASK_SPYGLASS", None, None, None),
        ("Compass", ob.compass, 0, 468, 340, 10, "TASK_COMPASS", None, None, "Foreground"),
        ("Logbook", ob.logbook, 4, 793, 189, 10, "TASK_LOGBOOK", None, None, None),
        ("PocketWatch", ob.pocket_watch, 0, 742, 373, 11, "TASK_POCKETWATCH", None, None, None),
        ("Starfish", lambda c: ob.starfish(c, 22, (0.62, 0.42, 0.26)), 20, 860, 560, 10, "TASK_STARFISH", None,
         None, "Foreground"),
        ("Crowbar", ob.crowbar, 64, 600, 488, 9, None, None, None, None),
    ]


# ---------------------------------------------------------------------------
# Level 2: the lantern room

LANTERN_POS = (512, 300)


def lantern_room_background():
    rnd = random.Random(2)
    s = surface(W, H)
    ctx = context(s)
    # the night outside the lantern windows: sky, moon, fog, sea
    g = cairo.LinearGradient(0, 0, 0, 420)
    g.add_color_stop_rgb(0, *NIGHT)
    g.add_color_stop_rgb(0.7, *NIGHT_L)
    g.add_color_stop_rgb(1, *mix(NIGHT_L, FOG, 0.3))
    ctx.rectangle(0, 0, W, 420)
    ctx.set_source(g)
    ctx.fill()
    glow(ctx, 150, 90, 120, (0.85, 0.88, 0.95), 0.45)
    ellipse(ctx, 150, 90, 28, 28)
    flat_fill(ctx, (0.92, 0.93, 0.96))
    for _ in range(40):
        ellipse(ctx, rnd.random() * W, rnd.random() * 200, 1, 1)
        src(ctx, (1, 1, 1), 0.3 + rnd.random() * 0.5)
        ctx.fill()
    ctx.rectangle(0, 300, W, 120)
    g = cairo.LinearGradient(0, 300, 0, 420)
    g.add_color_stop_rgb(0, *mix(SEA_D, NIGHT, 0.5))
    g.add_color_stop_rgb(1, *SEA_D)
    ctx.set_source(g)
    ctx.fill()
    for k in range(8):
        soft_ellipse(ctx, rnd.random() * W, 290 + rnd.random() * 40, 120 + rnd.random() * 100, 12, FOG, 0.2)
    # window mullions (the lantern room is glazed all round)
    for x in range(0, W + 1, 170):
        rrect(ctx, x - 9, 0, 18, 420, 2)
        shade_fill(ctx, IRON, 0.3, outline=INK, width=1.5)
    for y in (110, 260):
        rrect(ctx, -10, y - 5, W + 20, 10, 2)
        shade_fill(ctx, IRON, 0.3, outline=INK, width=1.2)
    # the roof ring
    rrect(ctx, -10, -10, W + 20, 36, 0)
    shade_fill(ctx, (0.30, 0.22, 0.16), 0.3, outline=INK, width=1.5)
    # lower wall: painted iron plates
    rrect(ctx, -10, 410, W + 20, 100, 0)
    shade_fill(ctx, (0.36, 0.40, 0.42), 0.2, outline=INK, width=1.5)
    for x in range(0, W, 128):
        rrect(ctx, x + 6, 420, 116, 80, 3)
        shade_fill(ctx, (0.40, 0.44, 0.46), 0.25, outline=darken(IRON, 0.3), width=1)
        for dx, dy in ((12, 10), (104, 10), (12, 70), (104, 70)):
            ellipse(ctx, x + 6 + dx, 420 + dy, 2.5, 2.5)
            flat_fill(ctx, IRON_L, outline=INK, width=0.6)
    # the floor: iron grating around the lantern pedestal
    ctx.rectangle(0, 505, W, H - 505)
    g = cairo.LinearGradient(0, 505, 0, H)
    g.add_color_stop_rgb(0, *darken(IRON, 0.2))
    g.add_color_stop_rgb(1, *IRON)
    ctx.set_source(g)
    ctx.fill()
    src(ctx, darken(IRON, 0.5), 0.8)
    ctx.set_line_width(1.2)
    for k in range(-12, 13):
        ctx.move_to(512 + k * 26, 505)
        ctx.line_to(512 + k * 80, H)
    for k in range(10):
        y = 505 + (H - 505) * (k / 10) ** 1.3
        ctx.move_to(0, y)
        ctx.line_to(W, y)
    ctx.stroke()
    # the pedestal
    lx, ly = LANTERN_POS
    rrect(ctx, lx - 90, ly + 120, 180, 150, 6)
    shade_fill(ctx, (0.30, 0.33, 0.35), 0.3, outline=INK, width=1.8)
    rrect(ctx, lx - 100, ly + 112, 200, 16, 4)
    shade_fill(ctx, BRASS_D, 0.35, outline=INK, width=1.4)
    drop_shadow(ctx, lx + 30, ly + 280, 150, 18, 0.45)
    # the trapdoor to the stairs (lower left)
    poly(ctx, [(60, 560), (250, 560), (275, 640), (35, 640)])
    shade_fill(ctx, (0.08, 0.07, 0.07), 0.1, outline=INK, width=2)
    for k in range(4):
        poly(ctx, [(70 + k * 4, 575 + k * 16), (240 - k * 4, 575 + k * 16), (244 - k * 4, 585 + k * 16),
                   (66 + k * 4, 585 + k * 16)])
        shade_fill(ctx, WOOD_D, 0.3, outline=INK, width=1)
    poly(ctx, [(60, 560), (250, 560), (240, 470), (70, 470)])
    shade_fill(ctx, WOOD, 0.25, outline=INK, width=1.6)
    src(ctx, darken(WOOD_D, 0.3))
    ctx.set_line_width(1)
    for x in (112, 155, 198):
        ctx.move_to(x, 472)
        ctx.line_to(x + (x - 155) * 0.08, 558)
    ctx.stroke()
    ellipse(ctx, 155, 490, 8, 5)
    src(ctx, IRON_L)
    ctx.set_line_width(2)
    ctx.stroke()
    # the door to the gallery (right)
    rrect(ctx, 860, 150, 130, 360, 4)
    shade_fill(ctx, (0.30, 0.33, 0.35), 0.25, outline=INK, width=2)
    rrect(ctx, 874, 166, 102, 340, 3)
    shade_fill(ctx, (0.45, 0.30, 0.20), 0.3, outline=INK, width=1.5)
    rrect(ctx, 890, 182, 70, 110, 3)
    g = cairo.LinearGradient(890, 182, 960, 292)
    g.add_color_stop_rgb(0, *NIGHT_L)
    g.add_color_stop_rgb(1, *NIGHT)
    ctx.set_source(g)
    ctx.fill_preserve()
    src(ctx, INK)
    ctx.set_line_width(1.5)
    ctx.stroke()
    ellipse(ctx, 888, 360, 6, 6)
    shade_fill(ctx, BRASS, 0.35, outline=BRASS_D, width=1)
    # a niche on the left with a shelf (the curtain hangs in front of it)
    rrect(ctx, 300, 170, 130, 250, 4)
    shade_fill(ctx, (0.30, 0.33, 0.35), 0.25, outline=INK, width=1.8)
    rrect(ctx, 312, 182, 106, 226, 3)
    src(ctx, (0.12, 0.11, 0.12))
    ctx.fill()
    rrect(ctx, 312, 330, 106, 10, 2)
    shade_fill(ctx, WOOD, 0.3, outline=INK, width=1)
    # a work bench on the right with tools
    rrect(ctx, 640, 420, 200, 18, 3)
    shade_fill(ctx, WOOD_L, 0.3, outline=INK, width=1.5)
    rrect(ctx, 650, 438, 180, 60, 2)
    shade_fill(ctx, WOOD, 0.25, outline=INK, width=1.4)
    for x in (652, 812):
        rrect(ctx, x, 498, 14, 70, 2)
        shade_fill(ctx, WOOD, 0.3, outline=INK, width=1.2)
    # a rag, a jar of wicks and a tin on the bench
    rrect(ctx, 760, 382, 30, 38, 5)
    shade_fill(ctx, (0.55, 0.62, 0.58), 0.3, outline=INK, width=1.2)
    ctx.move_to(660, 420)
    ctx.curve_to(670, 400, 700, 404, 720, 420)
    flat_fill(ctx, (0.72, 0.68, 0.58), outline=INK, width=1)
    # a broom by the door, a bucket by the pedestal, a tin of polish on the bench
    src(ctx, WOOD_L)
    ctx.set_line_width(5)
    ctx.move_to(842, 300)
    ctx.line_to(826, 520)
    ctx.stroke()
    poly(ctx, [(812, 512), (840, 512), (852, 574), (800, 574)])
    shade_fill(ctx, (0.70, 0.60, 0.36), 0.3, outline=INK, width=1.2)
    poly(ctx, [(618, 540), (662, 540), (656, 586), (624, 586)])
    shade_fill(ctx, (0.45, 0.48, 0.46), 0.35, outline=INK, width=1.3)
    ctx.new_sub_path()
    ctx.arc(640, 540, 22, math.pi, 2 * math.pi)
    src(ctx, INK)
    ctx.set_line_width(1.5)
    ctx.stroke()
    rrect(ctx, 716, 404, 28, 16, 3)
    shade_fill(ctx, BRASS, 0.35, outline=BRASS_D, width=1)
    # moonlight falling in from the upper left
    light_shaft(ctx, [(60, 20), (240, 20), (700, 700), (380, 740)], (0.80, 0.86, 1.0), 0.10)
    vignette(ctx, 0.55)
    return s


def lantern_room_foreground():
    s = surface(W, H)
    ctx = context(s)
    # the iron railing of the stair well, foreground left
    for x in (20, 120, 220, 320):
        rrect(ctx, x, 420, 10, 250, 2)
        shade_fill(ctx, IRON, 0.35, outline=INK, width=1.2)
        ellipse(ctx, x + 5, 420, 9, 9)
        shade_fill(ctx, BRASS, 0.35, outline=BRASS_D, width=1)
    rrect(ctx, -10, 426, 345, 12, 5)
    shade_fill(ctx, BRASS_D, 0.35, outline=INK, width=1.4)
    rrect(ctx, -10, 520, 345, 8, 3)
    shade_fill(ctx, IRON, 0.35, outline=INK, width=1)
    # a fuel barrel in the lower right
    ctx.move_to(900, 500)
    ctx.curve_to(890, 560, 890, 620, 900, 680)
    ctx.line_to(1040, 680)
    ctx.curve_to(1050, 620, 1050, 560, 1040, 500)
    ctx.close_path()
    shade_fill(ctx, (0.50, 0.20, 0.16), 0.3, outline=INK, width=1.8)
    for y in (520, 590):
        rrect(ctx, 892, y, 160, 8, 3)
        shade_fill(ctx, IRON, 0.3, outline=INK, width=1)
    ellipse(ctx, 970, 500, 72, 14)
    shade_fill(ctx, (0.42, 0.17, 0.14), 0.3, outline=INK, width=1.4)
    # a hanging chain from the roof, front
    src(ctx, IRON_L)
    ctx.set_line_width(2)
    for k in range(14):
        ellipse(ctx, 700 + (k % 2), 20 + k * 11, 3, 6)
        ctx.stroke()
    ctx.move_to(688, 175)
    ctx.curve_to(690, 190, 710, 190, 712, 175)
    src(ctx, IRON_L)
    ctx.set_line_width(3)
    ctx.stroke()
    return s


def lantern_room_objects():
    C = "Candles"
    return [
        ("Journal", ob.journal, -6, 364, 312, 8, "TASK_JOURNAL", None, None, "Curtain"),
        ("Curtain", ob.curtain, 0, 365, 328, 20, None, None, None, None),
        ("LanternDark", lambda c: ob.lantern(c, False), 0, 512, 300, 5, None, None, None, None),
        ("LanternLit", lambda c: ob.lantern(c, True), 0, 512, 300, 5, None, None, None, None),
        ("OilCan", ob.oil_can, 0, 822, 393, 10, "TASK_OILCAN", None, None, None),
        ("Candle1", lambda c: ob.candle(c, 50), 0, 686, 394, 10, "TASK_CANDLE", "TASK_CANDLES", C, None),
        # on the trapdoor's lid, left of where the curtain hangs once drawn aside
        ("Candle2", lambda c: ob.candle(c, 40), 0, 95, 470, 10, "TASK_CANDLE", "TASK_CANDLES", C, None),
        ("WickScissors", ob.wick_scissors, 24, 348, 548, 10, "TASK_SCISSORS", None, None, "Foreground"),
        ("Bell", ob.bell, -14, 868, 566, 10, "TASK_BELL", None, None, "Foreground"),
        ("KeeperCap", ob.keeper_cap, -4, 584, 552, 10, "TASK_CAP", None, None, None),
        ("Glasses", ob.spectacles, -12, 566, 470, 10, "TASK_SPECTACLES", None, None, None),
        # in front of the curtain: its flight round the glass passes the niche
        ("Moth", lambda c: ob.moth(c, 0.0), 0, 600, 220, 21, "TASK_MOTH", None, None, None),
    ]
