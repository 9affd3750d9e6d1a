"""The intro movie's frames: 640 x 360, 12 frames a second, ten seconds. A
dark lighthouse on a foggy night coast; a small light climbs the tower; the
lantern flares up as the title rises. The corners outside a rounded frame are
pure key green (0, 255, 0): the game plays the movie with the green key on
and soft edges, so the picture floats over the screen behind it."""

import math
import random

import cairo

import artlib as al
from artlib import (FOG, INK, LAMP, LAMP_L, NIGHT, NIGHT_L, SEA_D, WHITE, darken, ellipse, glow, mix, poly,
                    rrect, shade_fill, src, text)
import interface

W, H = 640, 360
FPS = 12
FRAMES = 120
KEY = (0.0, 1.0, 0.0)
# The lantern's beam fades out this far inside the picture's left and right
# edge, short of the soft edges the game fades the movie's border with.
BEAM_MARGIN = 30


def frame(f, rnd_stars, fog):
    t = f / FPS
    s = al.surface(W, H)
    ctx = al.context(s)
    src(ctx, KEY)
    ctx.paint()
    rrect(ctx, 0, 0, W, H, 46)
    ctx.clip()
    # sky
    g = cairo.LinearGradient(0, 0, 0, 230)
    g.add_color_stop_rgb(0, *darken(NIGHT, 0.4))
    g.add_color_stop_rgb(1, *NIGHT_L)
    ctx.rectangle(0, 0, W, 230)
    ctx.set_source(g)
    ctx.fill()
    for x, y, a in rnd_stars:
        ellipse(ctx, x, y, 0.9, 0.9)
        src(ctx, (1, 1, 1), a * (0.7 + 0.3 * math.sin(t * 3 + x)))
        ctx.fill()
    glow(ctx, 520, 60, 70, (0.85, 0.88, 0.95), 0.35)
    ellipse(ctx, 520, 60, 15, 15)
    al.flat_fill(ctx, (0.93, 0.94, 0.96))
    # sea with moving swell lines
    g = cairo.LinearGradient(0, 230, 0, H)
    g.add_color_stop_rgb(0, *NIGHT_L)
    g.add_color_stop_rgb(1, *darken(SEA_D, 0.5))
    ctx.rectangle(0, 230, W, H - 230)
    ctx.set_source(g)
    ctx.fill()
    src(ctx, (1, 1, 1), 0.08)
    ctx.set_line_width(1.2)
    for k in range(30):
        y = 234 + (k / 30) ** 1.5 * 130
        x = ((k * 97) % W + t * (8 + k)) % (W + 80) - 40
        ln = 14 + (y - 230) * 0.3
        ctx.move_to(x, y)
        ctx.curve_to(x + ln / 3, y - 1.5, x + 2 * ln / 3, y + 1.5, x + ln, y)
    ctx.stroke()
    # the cliff and the tower
    cx = 170
    poly(ctx, [(-20, H), (10, 280), (80, 250), (170, 240), (260, 246), (330, 270), (380, H)])
    shade_fill(ctx, (0.11, 0.12, 0.14), 0.25, outline=INK, width=1.5)
    lit = t >= 7.0
    flare = 0.0 if not lit else min(1.0, (t - 7.0) / 0.8)
    phase = (t - 7.0) * 1.3
    if lit:
        # the beam turning: long to one side, short while it faces us. It
        # fades out before the picture's edge on either side (the tower
        # stands left of the middle, so the beam is shorter to the left).
        reach = math.cos(phase)
        side = 1 if reach >= 0 else -1
        bx, by = cx, 75
        room = (W - BEAM_MARGIN - bx) if side > 0 else (bx - BEAM_MARGIN)
        ln = room * abs(reach)
        if ln > 8:
            poly(ctx, [(bx, by), (bx + side * ln, by - 0.12 * ln), (bx + side * ln, by + 0.10 * ln)])
            g = cairo.LinearGradient(bx, by, bx + side * ln, by)
            g.add_color_stop_rgba(0, 1, 0.95, 0.7, 0.5 * flare)
            g.add_color_stop_rgba(1, 1, 0.95, 0.7, 0)
            ctx.set_source(g)
            ctx.fill()
    interface.lighthouse(ctx, cx, 246, 190, False, 1.2)
    if lit:
        glow(ctx, cx, 246 - 190 * 0.86, 50 + 60 * flare * abs(math.sin(phase)), LAMP_L, 0.9 * flare)
    # a small light climbing the tower: the player with a hand lamp
    if 2.5 <= t < 7.0:
        u = (t - 2.5) / 4.5
        y = 236 - u * 150
        glow(ctx, cx + 3 * math.sin(t * 5), y, 10, LAMP, 0.9)
    # fog drifting across
    for fx, fy, fw, speed in fog:
        x = (fx + t * speed) % (W + 2 * fw) - fw
        al.soft_ellipse(ctx, x, fy, fw, 16, FOG, 0.10)
    # the title
    if t >= 7.3:
        a = min(1.0, (t - 7.3) / 1.0)
        ctx.push_group()
        text(ctx, "The Keeper's", 420, 140, 30, mix(NIGHT_L, (0.95, 0.92, 0.84), a), face="DejaVu Serif",
             outline=INK, ow=3)
        text(ctx, "Lantern", 420, 196, 56, mix(NIGHT_L, LAMP, a), face="DejaVu Serif", outline=INK, ow=4)
        ctx.pop_group_to_source()
        ctx.paint_with_alpha(a)
    # fade in from black and the frame's dark rim
    if t < 1.0:
        src(ctx, (0, 0, 0), 1.0 - t)
        ctx.paint()
    ctx.reset_clip()
    rrect(ctx, 1.5, 1.5, W - 3, H - 3, 45)
    src(ctx, INK)
    ctx.set_line_width(3)
    ctx.stroke()
    return s


def write_frames(out):
    rnd = random.Random(8)
    stars = [(rnd.random() * W, rnd.random() * 200, 0.3 + 0.6 * rnd.random()) for _ in range(70)]
    fog = [(rnd.random() * W, 200 + rnd.random() * 140, 120 + rnd.random() * 100, 6 + rnd.random() * 10)
           for _ in range(7)]
    out.write(("VEILMARK-FRAMES %d %d %d %d\n" % (W, H, FRAMES, FPS)).encode("ascii"))
    for f in range(FRAMES):
        s = frame(f, stars, fog)
        s.flush()
        stride = s.get_stride()
        data = bytes(s.get_data())
        if stride == W * 4:
            out.write(data[:W * H * 4])
        else:
            for y in range(H):
                out.write(data[y * stride:y * stride + W * 4])
    out.flush()
