"""The hidden objects, tools and props of both levels, each drawn around the
origin (the caller rotates and places it). Lit from the upper left like the
rooms they lie in."""

import math

import cairo

from artlib import (BRASS, BRASS_D, BRASS_L, CREAM, INK, IRON, IRON_L, LAMP, LAMP_L, NAVY, NAVY_L, ORANGE,
                    PAPER, PAPER_D, RED, RED_D, WHITE, WOOD, WOOD_D, WOOD_L, darken, drop_shadow, ellipse,
                    flat_fill, glow, highlight, lighten, poly, rrect, shade_fill, src)


def feather(ctx, length=70, tint=(0.86, 0.86, 0.84)):
    """A gull feather lying along the x axis, quill to the left."""
    L = length
    ctx.move_to(-L / 2, 0)
    ctx.curve_to(-L * 0.2, -L * 0.20, L * 0.3, -L * 0.18, L / 2, -1)
    ctx.curve_to(L * 0.3, L * 0.10, -L * 0.1, L * 0.14, -L * 0.32, 2)
    ctx.close_path()
    shade_fill(ctx, tint, 0.18, outline=darken(tint, 0.45), width=1.1)
    # a grey tip, as gull feathers have
    ctx.save()
    ctx.move_to(L * 0.22, -L * 0.16)
    ctx.curve_to(L * 0.36, -L * 0.14, L * 0.46, -L * 0.06, L / 2, -1)
    ctx.curve_to(L * 0.38, L * 0.06, L * 0.26, L * 0.09, L * 0.18, L * 0.09)
    ctx.close_path()
    src(ctx, darken(tint, 0.45), 0.9)
    ctx.fill()
    ctx.restore()
    # barbs
    src(ctx, darken(tint, 0.3), 0.7)
    ctx.set_line_width(0.8)
    for k in range(7):
        t = -0.25 + k * 0.1
        ctx.move_to(L * t, -0.5)
        ctx.line_to(L * (t + 0.08), -L * 0.13)
        ctx.move_to(L * t, 0.5)
        ctx.line_to(L * (t + 0.06), L * 0.09)
    ctx.stroke()
    # the shaft
    src(ctx, darken(tint, 0.15))
    ctx.set_line_width(1.6)
    ctx.move_to(-L / 2 - 6, 1.5)
    ctx.curve_to(-L * 0.1, -0.5, L * 0.25, -1, L / 2, -1)
    ctx.stroke()


def brass_key(ctx, length=44):
    L = length
    # bow
    ellipse(ctx, -L / 2 + 8, 0, 8, 8)
    ellipse(ctx, -L / 2 + 8, 0, 3.5, 3.5)
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    shade_fill(ctx, BRASS, 0.35, outline=BRASS_D, width=1.2)
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING)
    # shaft and bit
    rrect(ctx, -L / 2 + 15, -2.2, L - 17, 4.4, 2)
    shade_fill(ctx, BRASS, 0.35, outline=BRASS_D, width=1.0)
    poly(ctx, [(L / 2 - 9, 2), (L / 2 - 1, 2), (L / 2 - 1, 9), (L / 2 - 4, 9), (L / 2 - 4, 6), (L / 2 - 9, 6)])
    shade_fill(ctx, BRASS, 0.35, outline=BRASS_D, width=1.0)
    highlight(ctx, -L / 2 + 17, -1, L / 2 - 6, -1, 1.0, 0.6)


def spyglass(ctx):
    # three drawn sections, the eyepiece to the left
    parts = [(-46, 8.5, 30), (-18, 7, 26), (6, 5.8, 24)]
    rrect(ctx, 28, -10, 18, 20, 3)
    shade_fill(ctx, BRASS, 0.35, outline=BRASS_D, width=1.2)
    for x, r, w in reversed(parts):
        rrect(ctx, x, -r, w + 2, 2 * r, 2)
        shade_fill(ctx, WOOD if x == -46 else BRASS, 0.35, outline=INK, width=1.0)
    for x, r, w in parts:
        rrect(ctx, x + w - 2, -r - 1, 4, 2 * r + 2, 1.5)
        shade_fill(ctx, BRASS_L, 0.3, outline=BRASS_D, width=0.8)
    ellipse(ctx, 45, 0, 3, 9)
    flat_fill(ctx, (0.55, 0.68, 0.72), outline=BRASS_D, width=1)
    highlight(ctx, -40, -6, 40, -7, 1.2, 0.5)


def compass(ctx, r=21):
    ellipse(ctx, 0, 0, r, r)
    shade_fill(ctx, BRASS, 0.4, outline=BRASS_D, width=1.4)
    ellipse(ctx, 0, 0, r - 5, r - 5)
    flat_fill(ctx, CREAM, outline=BRASS_D, width=1)
    src(ctx, INK, 0.6)
    ctx.set_line_width(0.8)
    for k in range(16):
        a = k * math.pi / 8
        r0 = r - 8 if k % 2 == 0 else r - 7
        ctx.move_to(math.cos(a) * r0, math.sin(a) * r0)
        ctx.line_to(math.cos(a) * (r - 5.5), math.sin(a) * (r - 5.5))
    ctx.stroke()
    poly(ctx, [(0, -(r - 8)), (3, 0), (0, r - 8), (-3, 0)])
    src(ctx, RED)
    ctx.fill()
    poly(ctx, [(0, 0), (3, 0), (0, r - 8), (-3, 0)])
    src(ctx, IRON)
    ctx.fill()
    ellipse(ctx, 0, 0, 2, 2)
    src(ctx, BRASS_D)
    ctx.fill()
    # the ring to hang it by
    ellipse(ctx, 0, -r - 3, 4, 4)
    src(ctx, BRASS_D)
    ctx.set_line_width(1.8)
    ctx.stroke()
    ellipse(ctx, -r * 0.35, -r * 0.35, r * 0.35, r * 0.2)
    src(ctx, (1, 1, 1), 0.25)
    ctx.fill()


def logbook(ctx):
    """A thick book standing on a shelf, seen from the spine side."""
    rrect(ctx, -13, -38, 26, 76, 3)
    shade_fill(ctx, (0.40, 0.30, 0.20), 0.3, outline=INK, width=1.3)
    for y in (-28, 26):
        rrect(ctx, -13, y, 26, 4, 1)
        flat_fill(ctx, BRASS_D)
    rrect(ctx, -8, -12, 16, 22, 2)
    flat_fill(ctx, PAPER_D, outline=INK, width=0.8)
    src(ctx, INK, 0.7)
    ctx.set_line_width(1.0)
    for y in (-7, -3, 1, 5):
        ctx.move_to(-5, y)
        ctx.line_to(5, y)
    ctx.stroke()
    # a rope tie around it
    src(ctx, (0.70, 0.62, 0.45))
    ctx.set_line_width(2.0)
    ctx.move_to(-14, 18)
    ctx.line_to(14, 16)
    ctx.stroke()
    highlight(ctx, -11, -34, -11, 34, 1.2, 0.35)


def pocket_watch(ctx, r=15):
    # the chain rising from the bow
    src(ctx, BRASS_D)
    ctx.set_line_width(1.6)
    for k in range(7):
        ellipse(ctx, 0, -r - 6 - k * 5, 1.8, 2.8)
        ctx.stroke()
    ellipse(ctx, 0, -r - 3, 4, 3)
    shade_fill(ctx, BRASS, 0.3, outline=BRASS_D, width=1)
    ellipse(ctx, 0, 0, r, r)
    shade_fill(ctx, BRASS, 0.4, outline=BRASS_D, width=1.3)
    ellipse(ctx, 0, 0, r - 3.5, r - 3.5)
    flat_fill(ctx, CREAM, outline=BRASS_D, width=0.8)
    src(ctx, INK)
    ctx.set_line_width(0.7)
    for k in range(12):
        a = k * math.pi / 6
        ctx.move_to(math.cos(a) * (r - 5), math.sin(a) * (r - 5))
        ctx.line_to(math.cos(a) * (r - 6.8), math.sin(a) * (r - 6.8))
    ctx.stroke()
    ctx.set_line_width(1.3)
    ctx.move_to(0, 0)
    ctx.line_to(0, -(r - 7))
    ctx.move_to(0, 0)
    ctx.line_to(r - 8, 3)
    ctx.stroke()
    ellipse(ctx, -4, -5, 4, 2.5)
    src(ctx, (1, 1, 1), 0.35)
    ctx.fill()


def starfish(ctx, r=24, tint=(0.72, 0.45, 0.28)):
    pts = []
    for k in range(10):
        a = -math.pi / 2 + k * math.pi / 5
        rr = r if k % 2 == 0 else r * 0.42
        pts.append((math.cos(a) * rr, math.sin(a) * rr))
    ctx.move_to(*pts[0])
    for i in range(1, 11):
        p0 = pts[(i - 1) % 10]
        p1 = pts[i % 10]
        mx, my = (p0[0] + p1[0]) / 2, (p0[1] + p1[1]) / 2
        ctx.curve_to(mx * 0.9, my * 0.9, mx * 0.9, my * 0.9, p1[0], p1[1])
    ctx.close_path()
    shade_fill(ctx, tint, 0.3, outline=darken(tint, 0.5), width=1.2)
    src(ctx, lighten(tint, 0.35), 0.8)
    for k in range(5):
        a = -math.pi / 2 + k * 2 * math.pi / 5
        for d in (0.3, 0.5, 0.7):
            ellipse(ctx, math.cos(a) * r * d, math.sin(a) * r * d, 1.2, 1.2)
    ctx.fill()


def matchbox(ctx):
    rrect(ctx, -20, -11, 40, 22, 2)
    shade_fill(ctx, (0.75, 0.62, 0.32), 0.3, outline=INK, width=1.2)
    rrect(ctx, -14, -7, 28, 14, 1.5)
    flat_fill(ctx, RED, outline=RED_D, width=0.8)
    ellipse(ctx, 0, 0, 4, 4)
    flat_fill(ctx, LAMP)
    # three matches sticking out
    for k in range(3):
        y = -5 + k * 5
        src(ctx, (0.85, 0.75, 0.55))
        ctx.set_line_width(2)
        ctx.move_to(20, y)
        ctx.line_to(30, y - 1)
        ctx.stroke()
        ellipse(ctx, 31, y - 1, 2.4, 2)
        flat_fill(ctx, RED_D)


def crowbar(ctx, length=120, colour=IRON):
    L = length
    ctx.move_to(-L / 2, -3)
    ctx.line_to(L / 2 - 14, -3)
    ctx.curve_to(L / 2 + 2, -3, L / 2 + 6, 8, L / 2 - 2, 16)
    ctx.line_to(L / 2 - 6, 13)
    ctx.curve_to(L / 2, 7, L / 2 - 4, 3, L / 2 - 14, 3)
    ctx.line_to(-L / 2 + 4, 3)
    ctx.line_to(-L / 2 - 4, 6)
    ctx.line_to(-L / 2 - 2, 1)
    ctx.close_path()
    shade_fill(ctx, colour, 0.45, outline=INK, width=1.3)
    highlight(ctx, -L / 2 + 4, -1.5, L / 2 - 16, -1.5, 1.2, 0.45)
    # a red paint band on the grip
    rrect(ctx, -L / 2 + 10, -3.5, 22, 7, 2)
    flat_fill(ctx, darken(RED, 0.2), outline=INK, width=0.8)


def sea_chest(ctx, opened):
    """The chest on the floor, body from y -30 to 40 around the origin."""
    w, h = 200, 70
    drop_shadow(ctx, 14, 44, 118, 14, 0.45)
    # body
    rrect(ctx, -w / 2, -30, w, h, 4)
    shade_fill(ctx, (0.36, 0.26, 0.18), 0.3, outline=INK, width=1.6)
    src(ctx, darken(WOOD_D, 0.2), 0.7)
    ctx.set_line_width(1)
    for y in (-12, 6, 24):
        ctx.move_to(-w / 2 + 2, y)
        ctx.line_to(w / 2 - 2, y)
    ctx.stroke()
    for x in (-w / 2 + 12, w / 2 - 20):
        rrect(ctx, x, -30, 8, h, 1)
        shade_fill(ctx, IRON, 0.3, outline=INK, width=1)
    if not opened:
        # domed lid, closed
        ctx.move_to(-w / 2 - 4, -28)
        ctx.curve_to(-w / 2 - 4, -66, w / 2 + 4, -66, w / 2 + 4, -28)
        ctx.close_path()
        shade_fill(ctx, (0.40, 0.29, 0.19), 0.3, outline=INK, width=1.6)
        for x in (-w / 2 + 12, w / 2 - 20):
            ctx.move_to(x, -28)
            ctx.curve_to(x, -50, x + 8, -55, x + 8, -55)
            ctx.line_to(x + 8, -28)
            ctx.close_path()
            shade_fill(ctx, IRON, 0.3, outline=INK, width=1)
        # the lock
        rrect(ctx, -12, -38, 24, 26, 3)
        shade_fill(ctx, BRASS, 0.35, outline=BRASS_D, width=1.2)
        ellipse(ctx, 0, -28, 3, 3)
        src(ctx, INK)
        ctx.fill()
        poly(ctx, [(-1.5, -27), (1.5, -27), (2.5, -19), (-2.5, -19)])
        src(ctx, INK)
        ctx.fill()
    else:
        # the dark inside, the lid thrown back
        ctx.move_to(-w / 2 - 2, -30)
        ctx.curve_to(-w / 2 - 10, -112, w / 2 + 10, -112, w / 2 + 2, -30)
        ctx.close_path()
        shade_fill(ctx, (0.33, 0.24, 0.16), 0.3, outline=INK, width=1.6)
        ctx.move_to(-w / 2 + 10, -34)
        ctx.curve_to(-w / 2 + 4, -100, w / 2 - 4, -100, w / 2 - 10, -34)
        ctx.close_path()
        flat_fill(ctx, (0.45, 0.16, 0.13), outline=INK, width=1)
        # the dark inside, seen over the front board
        rrect(ctx, -w / 2 + 4, -48, w - 8, 34, 5)
        g = cairo.LinearGradient(0, -48, 0, -14)
        g.add_color_stop_rgb(0, 0.22, 0.15, 0.10)
        g.add_color_stop_rgb(1, 0.07, 0.05, 0.04)
        ctx.set_source(g)
        ctx.fill_preserve()
        src(ctx, INK, 0.85)
        ctx.set_line_width(1.2)
        ctx.stroke()
        rrect(ctx, -w / 2, -32, w, 6, 2)
        shade_fill(ctx, (0.40, 0.29, 0.19), 0.3, outline=INK, width=1.2)
        # a broken hasp
        poly(ctx, [(-6, -30), (6, -30), (9, -16), (-9, -16)])
        shade_fill(ctx, BRASS_D, 0.3, outline=INK, width=1)
    highlight(ctx, -w / 2 + 4, -26, -w / 2 + 4, 34, 1.5, 0.3)


def moth(ctx, phase):
    """A grey moth seen from above, wings at a beat phase 0..1."""
    beat = 0.35 + 0.65 * abs(math.cos(phase * math.pi))
    body = (0.52, 0.47, 0.40)
    for side in (-1, 1):
        ctx.save()
        ctx.scale(side * beat, 1)
        ctx.move_to(2, -4)
        ctx.curve_to(14, -22, 30, -18, 27, -2)
        ctx.curve_to(24, 4, 10, 4, 2, 2)
        ctx.close_path()
        shade_fill(ctx, (0.66, 0.60, 0.50), 0.25, outline=darken(body, 0.35), width=1)
        ctx.move_to(2, 2)
        ctx.curve_to(14, 4, 22, 10, 18, 18)
        ctx.curve_to(10, 20, 4, 12, 1, 5)
        ctx.close_path()
        shade_fill(ctx, (0.58, 0.52, 0.43), 0.25, outline=darken(body, 0.35), width=1)
        ellipse(ctx, 16, -8, 3, 3)
        src(ctx, darken(body, 0.4), 0.8)
        ctx.fill()
        ctx.restore()
    ellipse(ctx, 0, 2, 3.2, 11)
    shade_fill(ctx, body, 0.3, outline=INK, width=0.9)
    src(ctx, INK, 0.8)
    ctx.set_line_width(0.8)
    ctx.move_to(-1, -8)
    ctx.curve_to(-4, -14, -8, -16, -10, -16)
    ctx.move_to(1, -8)
    ctx.curve_to(4, -14, 8, -16, 10, -16)
    ctx.stroke()


def oil_can(ctx):
    # body: a squat cone of tin
    ctx.move_to(-22, 24)
    ctx.line_to(22, 24)
    ctx.line_to(18, -8)
    ctx.curve_to(12, -14, -12, -14, -18, -8)
    ctx.close_path()
    shade_fill(ctx, (0.45, 0.48, 0.42), 0.35, outline=INK, width=1.3)
    # spout
    poly(ctx, [(-4, -12), (4, -12), (34, -46), (31, -48)])
    shade_fill(ctx, (0.45, 0.48, 0.42), 0.35, outline=INK, width=1)
    # handle
    src(ctx, INK)
    ctx.set_line_width(3)
    ctx.move_to(-20, -4)
    ctx.curve_to(-40, -6, -40, 18, -21, 18)
    ctx.stroke()
    src(ctx, IRON_L)
    ctx.set_line_width(1.4)
    ctx.move_to(-20, -4)
    ctx.curve_to(-40, -6, -40, 18, -21, 18)
    ctx.stroke()
    rrect(ctx, -20, 4, 40, 8, 1)
    flat_fill(ctx, RED, outline=INK, width=0.8)
    highlight(ctx, -16, -6, -19, 20, 1.5, 0.4)


def candle(ctx, height=54):
    drop_shadow(ctx, 5, height / 2 + 2, 16, 4, 0.35)
    ellipse(ctx, 0, height / 2, 14, 4)
    shade_fill(ctx, BRASS, 0.3, outline=BRASS_D, width=1)
    rrect(ctx, -6, -height / 2, 12, height, 2)
    shade_fill(ctx, CREAM, 0.25, outline=darken(CREAM, 0.4), width=1)
    # a drip
    ctx.move_to(-6, -height / 2 + 4)
    ctx.curve_to(-8, -height / 2 + 12, -5, -height / 2 + 16, -4, -height / 2 + 8)
    src(ctx, lighten(CREAM, 0.3))
    ctx.fill()
    src(ctx, INK)
    ctx.set_line_width(1.4)
    ctx.move_to(0, -height / 2)
    ctx.line_to(1, -height / 2 - 6)
    ctx.stroke()


def wick_scissors(ctx):
    for side in (-1, 1):
        ctx.save()
        ctx.rotate(side * 0.12)
        poly(ctx, [(-2, 0), (2, 0), (30, side * 2), (4, side * 4)])
        shade_fill(ctx, IRON_L, 0.4, outline=INK, width=1)
        ellipse(ctx, -11, side * 7, 7, 5.5)
        ellipse(ctx, -11, side * 7, 4, 3)
        ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
        shade_fill(ctx, IRON_L, 0.4, outline=INK, width=1)
        ctx.set_fill_rule(cairo.FILL_RULE_WINDING)
        ctx.restore()
    # the little box that catches the snuffed wick
    rrect(ctx, 10, -8, 12, 9, 1)
    shade_fill(ctx, IRON_L, 0.4, outline=INK, width=1)
    ellipse(ctx, 0, 0, 2, 2)
    flat_fill(ctx, BRASS)


def bell(ctx):
    src(ctx, INK)
    ctx.set_line_width(2)
    ellipse(ctx, 0, -30, 5, 5)
    ctx.stroke()
    ctx.move_to(-7, -24)
    ctx.curve_to(-9, -8, -12, 6, -22, 14)
    ctx.line_to(22, 14)
    ctx.curve_to(12, 6, 9, -8, 7, -24)
    ctx.curve_to(4, -27, -4, -27, -7, -24)
    ctx.close_path()
    shade_fill(ctx, BRASS, 0.42, outline=BRASS_D, width=1.3)
    ellipse(ctx, 0, 14, 22, 4)
    shade_fill(ctx, BRASS_D, 0.3, outline=BRASS_D, width=1)
    ellipse(ctx, 2, 18, 3.5, 3.5)
    flat_fill(ctx, BRASS_D, outline=INK, width=0.8)
    highlight(ctx, -5, -20, -12, 8, 1.6, 0.5)


def keeper_cap(ctx):
    drop_shadow(ctx, 6, 16, 40, 6, 0.35)
    # peak
    ctx.move_to(-8, 8)
    ctx.curve_to(10, 22, 40, 20, 44, 10)
    ctx.curve_to(30, 6, 10, 4, -8, 8)
    ctx.close_path()
    shade_fill(ctx, (0.12, 0.13, 0.16), 0.3, outline=INK, width=1)
    # crown
    ctx.move_to(-36, 10)
    ctx.curve_to(-40, -12, -20, -22, 4, -20)
    ctx.curve_to(28, -18, 34, -4, 30, 10)
    ctx.close_path()
    shade_fill(ctx, NAVY, 0.3, outline=INK, width=1.3)
    rrect(ctx, -34, 1, 64, 9, 3)
    flat_fill(ctx, darken(NAVY, 0.4), outline=INK, width=1)
    # badge
    ellipse(ctx, -2, -7, 6, 5)
    shade_fill(ctx, BRASS, 0.4, outline=BRASS_D, width=0.8)


def spectacles(ctx):
    src(ctx, BRASS_D)
    ctx.set_line_width(2.8)
    for cx in (-13, 13):
        ellipse(ctx, cx, 0, 10, 8)
        ctx.stroke()
    for cx in (-13, 13):
        ellipse(ctx, cx, 0, 9, 7)
        src(ctx, (0.75, 0.85, 0.90), 0.55)
        ctx.fill()
        ellipse(ctx, cx - 3, -3, 3, 2)
        src(ctx, (1, 1, 1), 0.6)
        ctx.fill()
    src(ctx, BRASS_D)
    ctx.set_line_width(2.8)
    ctx.move_to(-4, -1)
    ctx.curve_to(-2, -5, 2, -5, 4, -1)
    ctx.move_to(-23, -2)
    ctx.line_to(-34, 4)
    ctx.move_to(23, -2)
    ctx.line_to(34, 4)
    ctx.stroke()


def journal(ctx):
    rrect(ctx, -26, -19, 52, 38, 3)
    shade_fill(ctx, (0.30, 0.36, 0.30), 0.3, outline=INK, width=1.3)
    rrect(ctx, -26, -19, 10, 38, 2)
    flat_fill(ctx, darken((0.30, 0.36, 0.30), 0.35), outline=INK, width=1)
    rrect(ctx, -6, -9, 26, 16, 2)
    flat_fill(ctx, PAPER, outline=INK, width=0.8)
    src(ctx, INK, 0.7)
    ctx.set_line_width(0.9)
    for y in (-4, 0, 3):
        ctx.move_to(-2, y)
        ctx.line_to(16, y)
    ctx.stroke()
    # the ribbon
    poly(ctx, [(14, 19), (18, 19), (19, 30), (16, 27), (13, 30)])
    flat_fill(ctx, RED)


def curtain(ctx, w=150, h=330):
    """A heavy drawn curtain hanging from a rod, top edge at y = -h / 2."""
    base = (0.45, 0.17, 0.15)
    n = 6
    ctx.move_to(-w / 2, -h / 2)
    ctx.line_to(w / 2, -h / 2)
    ctx.line_to(w / 2 + 4, h / 2)
    for k in range(n, 0, -1):
        x1 = -w / 2 + (k - 1) * (w + 8) / n - 4
        x0 = -w / 2 + k * (w + 8) / n - 4
        ctx.curve_to(x0 - 6, h / 2 + 8, x1 + 6, h / 2 + 8, x1, h / 2)
    ctx.close_path()
    g = cairo.LinearGradient(-w / 2, 0, w / 2, 0)
    for k in range(n * 2 + 1):
        t = k / (n * 2)
        c = lighten(base, 0.18) if k % 2 == 0 else darken(base, 0.35)
        g.add_color_stop_rgb(t, *c)
    ctx.set_source(g)
    ctx.fill_preserve()
    g2 = cairo.LinearGradient(-w / 2, -h / 2, w / 2, h / 2)
    g2.add_color_stop_rgba(0, 1, 1, 1, 0.12)
    g2.add_color_stop_rgba(1, 0, 0, 0, 0.25)
    ctx.set_source(g2)
    ctx.fill_preserve()
    src(ctx, INK, 0.85)
    ctx.set_line_width(1.5)
    ctx.stroke()
    rrect(ctx, -w / 2 - 12, -h / 2 - 9, w + 24, 10, 4)
    shade_fill(ctx, BRASS, 0.35, outline=BRASS_D, width=1.2)
    for x in (-w / 2 - 14, w / 2 + 14):
        ellipse(ctx, x, -h / 2 - 4, 7, 7)
        shade_fill(ctx, BRASS, 0.35, outline=BRASS_D, width=1.2)
    # tassel fringe
    src(ctx, BRASS_L, 0.8)
    ctx.set_line_width(1.2)
    for k in range(24):
        x = -w / 2 + 3 + k * (w - 6) / 23
        ctx.move_to(x, h / 2 + 1)
        ctx.line_to(x, h / 2 + 6)
    ctx.stroke()


def lantern(ctx, lit):
    """The lighthouse lantern: a tall faceted lens in a brass cage."""
    if lit:
        glow(ctx, 0, -10, 150, LAMP, 0.55)
    # base
    rrect(ctx, -70, 92, 140, 30, 5)
    shade_fill(ctx, BRASS_D, 0.35, outline=INK, width=1.5)
    rrect(ctx, -56, 80, 112, 16, 4)
    shade_fill(ctx, BRASS, 0.35, outline=INK, width=1.3)
    # the lens: rows of prisms
    lens = (0.55, 0.68, 0.70) if not lit else LAMP_L
    ctx.move_to(-52, 80)
    ctx.curve_to(-64, 20, -64, -60, -46, -96)
    ctx.line_to(46, -96)
    ctx.curve_to(64, -60, 64, 20, 52, 80)
    ctx.close_path()
    g = cairo.LinearGradient(-60, 0, 60, 0)
    if lit:
        g.add_color_stop_rgb(0, *LAMP)
        g.add_color_stop_rgb(0.4, *LAMP_L)
        g.add_color_stop_rgb(0.6, *LAMP_L)
        g.add_color_stop_rgb(1, *darken(LAMP, 0.15))
    else:
        g.add_color_stop_rgb(0, *lighten(lens, 0.25))
        g.add_color_stop_rgb(0.5, *darken(lens, 0.2))
        g.add_color_stop_rgb(1, *darken(lens, 0.45))
    ctx.set_source(g)
    ctx.fill_preserve()
    src(ctx, INK, 0.85)
    ctx.set_line_width(1.6)
    ctx.stroke()
    src(ctx, (1, 1, 1) if lit else darken(lens, 0.5), 0.5 if lit else 0.6)
    ctx.set_line_width(1.2)
    for k in range(1, 9):
        y = 80 - k * 19.5
        half = 52 + 10 * math.sin(k / 9 * math.pi)
        ctx.move_to(-half, y)
        ctx.curve_to(-half / 2, y + 6, half / 2, y + 6, half, y)
    ctx.stroke()
    # bull's-eye
    ellipse(ctx, 0, -10, 22, 26)
    if lit:
        flat_fill(ctx, (1.0, 0.98, 0.88), outline=BRASS_D, width=1.2)
        glow(ctx, 0, -10, 40, (1, 1, 1), 0.9)
    else:
        flat_fill(ctx, darken(lens, 0.25), outline=INK, width=1.2)
        ellipse(ctx, -7, -20, 7, 9)
        src(ctx, (1, 1, 1), 0.25)
        ctx.fill()
    # cage bars
    for x in (-58, -30, 0, 30, 58):
        src(ctx, BRASS_D)
        ctx.set_line_width(3)
        ctx.move_to(x * 0.85, -96)
        ctx.curve_to(x * 1.05, -40, x * 1.05, 30, x * 0.9, 80)
        ctx.stroke()
    # crown
    poly(ctx, [(-50, -96), (50, -96), (30, -124), (-30, -124)])
    shade_fill(ctx, BRASS, 0.35, outline=INK, width=1.5)
    ellipse(ctx, 0, -130, 10, 8)
    shade_fill(ctx, BRASS, 0.35, outline=INK, width=1.3)
    highlight(ctx, -44, -92, -58, 40, 2.0, 0.35)


def rope_coil(ctx, r=46):
    drop_shadow(ctx, 8, 10, r + 10, r * 0.45, 0.45)
    c = (0.66, 0.56, 0.38)
    for k in range(5):
        rr = r - k * 8
        ellipse(ctx, 0, -k * 3, rr, rr * 0.42)
        src(ctx, darken(c, 0.45))
        ctx.set_line_width(9)
        ctx.stroke_preserve()
        src(ctx, c if k % 2 == 0 else lighten(c, 0.1))
        ctx.set_line_width(6.5)
        ctx.stroke()
    src(ctx, darken(c, 0.3), 0.6)
    ctx.set_line_width(0.8)
    for k in range(40):
        a = k * math.pi / 20
        ctx.move_to(math.cos(a) * (r - 3), math.sin(a) * (r - 3) * 0.42)
        ctx.line_to(math.cos(a) * (r + 3), math.sin(a) * (r + 3) * 0.42)
    ctx.stroke()
