"""Shared drawing helpers of the game's art generator: the palette, the one
light direction (from the upper left), shaded shapes, object surfaces cropped
to their ink, masks and PNG output. Cairo only; every call is deterministic."""

import math
import os

import cairo

# ---------------------------------------------------------------------------
# Palette: a foggy coast outside, warm wood and brass inside.

INK = (0.15, 0.12, 0.11)
WOOD_D = (0.27, 0.17, 0.11)
WOOD = (0.42, 0.27, 0.16)
WOOD_L = (0.58, 0.40, 0.25)
PLANK = (0.50, 0.35, 0.22)
WALL = (0.56, 0.57, 0.52)
WALL_D = (0.42, 0.44, 0.41)
WALL_L = (0.68, 0.68, 0.62)
SEA_D = (0.13, 0.24, 0.30)
SEA = (0.23, 0.38, 0.44)
SEA_L = (0.42, 0.57, 0.60)
FOG = (0.76, 0.79, 0.79)
SKY = (0.62, 0.68, 0.70)
NIGHT = (0.09, 0.12, 0.19)
NIGHT_L = (0.20, 0.26, 0.36)
BRASS_D = (0.50, 0.35, 0.13)
BRASS = (0.76, 0.58, 0.27)
BRASS_L = (0.94, 0.81, 0.48)
IRON = (0.26, 0.27, 0.29)
IRON_L = (0.45, 0.46, 0.48)
PAPER = (0.87, 0.82, 0.68)
PAPER_D = (0.72, 0.65, 0.50)
RED = (0.60, 0.22, 0.17)
RED_D = (0.40, 0.13, 0.10)
GREEN = (0.30, 0.40, 0.30)
NAVY = (0.20, 0.25, 0.36)
NAVY_L = (0.33, 0.39, 0.52)
LAMP = (1.00, 0.80, 0.38)
LAMP_L = (1.00, 0.94, 0.72)
WHITE = (0.95, 0.94, 0.90)
CREAM = (0.90, 0.86, 0.76)
ORANGE = (0.78, 0.46, 0.24)

# Light from the upper left: the unit vector the light travels along.
LIGHT = (math.sqrt(0.5), math.sqrt(0.5))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def lighten(c, t=0.25):
    return mix(c, (1.0, 1.0, 1.0), t)


def darken(c, t=0.25):
    return mix(c, (0.0, 0.0, 0.0), t)


def src(ctx, c, a=1.0):
    ctx.set_source_rgba(c[0], c[1], c[2], a)


# ---------------------------------------------------------------------------
# Surfaces

def surface(w, h):
    return cairo.ImageSurface(cairo.FORMAT_ARGB32, int(w), int(h))


def context(surf):
    ctx = cairo.Context(surf)
    ctx.set_antialias(cairo.ANTIALIAS_GOOD)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    return ctx


def save_png(surf, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    surf.write_to_png(path)


def alpha_at(surf, x, y):
    """Alpha of pixel (x, y), 0 outside."""
    w, h = surf.get_width(), surf.get_height()
    if x < 0 or y < 0 or x >= w or y >= h:
        return 0
    surf.flush()
    data = surf.get_data()
    return data[y * surf.get_stride() + x * 4 + 3]


def alpha_rows(surf):
    """The alpha channel as a list of bytes rows."""
    surf.flush()
    data = bytes(surf.get_data())
    stride = surf.get_stride()
    w = surf.get_width()
    return [data[y * stride + 3: y * stride + 4 * w: 4] for y in range(surf.get_height())]


def ink_box(surf):
    """The smallest box (x0, y0, x1, y1) holding every pixel with alpha."""
    rows = alpha_rows(surf)
    x0, y0, x1, y1 = None, None, None, None
    for y, row in enumerate(rows):
        if any(row):
            if y0 is None:
                y0 = y
            y1 = y + 1
            first = next(i for i, a in enumerate(row) if a)
            last = len(row) - next(i for i, a in enumerate(reversed(row)) if a)
            x0 = first if x0 is None else min(x0, first)
            x1 = last if x1 is None else max(x1, last)
    if y0 is None:
        return 0, 0, 1, 1
    return x0, y0, x1, y1


def crop(surf, box):
    x0, y0, x1, y1 = box
    out = surface(x1 - x0, y1 - y0)
    ctx = cairo.Context(out)
    ctx.set_source_surface(surf, -x0, -y0)
    ctx.paint()
    return out


# ---------------------------------------------------------------------------
# Shapes

def rrect(ctx, x, y, w, h, r):
    r = min(r, w / 2, h / 2)
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def ellipse(ctx, cx, cy, rx, ry):
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(max(rx, 0.01), max(ry, 0.01))
    ctx.new_sub_path()
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()


def poly(ctx, pts, close=True):
    ctx.move_to(*pts[0])
    for p in pts[1:]:
        ctx.line_to(*p)
    if close:
        ctx.close_path()


def light_gradient(x0, y0, x1, y1, c, strength=0.28):
    """A fill of colour c lit from the upper left: lighter at the top-left
    corner of the box, darker at the bottom right."""
    g = cairo.LinearGradient(x0, y0, x1, y1)
    hi = lighten(c, strength)
    lo = darken(c, strength)
    g.add_color_stop_rgb(0.0, *hi)
    g.add_color_stop_rgb(0.45, *c)
    g.add_color_stop_rgb(1.0, *lo)
    return g


def shade_fill(ctx, c, strength=0.28, outline=INK, width=1.6, alpha=1.0, preserve=False):
    """Fills the current path with c lit from the upper left, then strokes it."""
    x0, y0, x1, y1 = ctx.fill_extents()
    g = light_gradient(x0, y0, x1, y1, c, strength)
    if alpha < 1.0:
        ctx.push_group()
    ctx.set_source(g)
    if outline is not None and width > 0:
        ctx.fill_preserve()
        src(ctx, outline, 0.85)
        ctx.set_line_width(width)
        if preserve:
            ctx.stroke_preserve()
        else:
            ctx.stroke()
    else:
        if preserve:
            ctx.fill_preserve()
        else:
            ctx.fill()
    if alpha < 1.0:
        ctx.pop_group_to_source()
        ctx.paint_with_alpha(alpha)


def flat_fill(ctx, c, outline=None, width=1.5, a=1.0):
    src(ctx, c, a)
    if outline is not None:
        ctx.fill_preserve()
        src(ctx, outline, 0.85)
        ctx.set_line_width(width)
        ctx.stroke()
    else:
        ctx.fill()


def highlight(ctx, x0, y0, x1, y1, width=2.0, a=0.6):
    """A short light stroke on the lit (upper-left) side of a shape."""
    ctx.set_line_width(width)
    src(ctx, (1, 1, 1), a)
    ctx.move_to(x0, y0)
    ctx.line_to(x1, y1)
    ctx.stroke()


def drop_shadow(ctx, cx, cy, rx, ry, a=0.35):
    """A soft shadow on the ground, cast down and to the right."""
    g = cairo.RadialGradient(0, 0, 0, 0, 0, 1)
    g.add_color_stop_rgba(0, 0, 0, 0, a)
    g.add_color_stop_rgba(1, 0, 0, 0, 0)
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(rx, ry)
    ctx.set_source(g)
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.fill()
    ctx.restore()


def glow(ctx, cx, cy, r, c, a=1.0):
    g = cairo.RadialGradient(cx, cy, 0, cx, cy, r)
    g.add_color_stop_rgba(0, c[0], c[1], c[2], a)
    g.add_color_stop_rgba(0.4, c[0], c[1], c[2], a * 0.45)
    g.add_color_stop_rgba(1, c[0], c[1], c[2], 0)
    ctx.set_source(g)
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.fill()


def text(ctx, s, x, y, size, c, face="DejaVu Sans", bold=True, align="centre", outline=None, ow=3.0,
         italic=False):
    """Draws s with its baseline at y; align "centre", "left" or "right"."""
    ctx.select_font_face(face, cairo.FONT_SLANT_ITALIC if italic else cairo.FONT_SLANT_NORMAL,
                         cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)
    ext = ctx.text_extents(s)
    if align == "centre":
        x -= ext.x_advance / 2
    elif align == "right":
        x -= ext.x_advance
    ctx.move_to(x, y)
    ctx.text_path(s)
    if outline is not None:
        src(ctx, outline)
        ctx.set_line_width(ow)
        ctx.stroke_preserve()
    src(ctx, c)
    ctx.fill()


# ---------------------------------------------------------------------------
# Objects: drawn around the origin on a roomy canvas, then cropped to ink.

class Drawn:
    """A picture cropped to its ink, with the position of the point that was
    the drawing origin inside it."""

    def __init__(self, surf, ox, oy):
        self.surf = surf
        self.ox = ox
        self.oy = oy

    @property
    def w(self):
        return self.surf.get_width()

    @property
    def h(self):
        return self.surf.get_height()


def draw_object(draw, size=256, angle=0.0, scale=1.0):
    surf = surface(size, size)
    ctx = context(surf)
    ctx.translate(size / 2, size / 2)
    ctx.rotate(math.radians(angle))
    ctx.scale(scale, scale)
    draw(ctx)
    surf.flush()
    box = ink_box(surf)
    x0, y0, x1, y1 = box
    x0, y0 = max(0, x0 - 1), max(0, y0 - 1)
    x1, y1 = min(size, x1 + 1), min(size, y1 + 1)
    # even sizes, so the centre (the engine's hot spot) falls on a whole pixel
    if (x1 - x0) % 2:
        x1 += 1
    if (y1 - y0) % 2:
        y1 += 1
    return Drawn(crop(surf, (x0, y0, x1, y1)), size / 2 - x0, size / 2 - y0)


def soft_ellipse(ctx, cx, cy, rx, ry, c, a):
    """A patch of fog or cloud: an ellipse fading out towards its rim."""
    g = cairo.RadialGradient(0, 0, 0, 0, 0, 1)
    g.add_color_stop_rgba(0, c[0], c[1], c[2], a)
    g.add_color_stop_rgba(0.6, c[0], c[1], c[2], a * 0.6)
    g.add_color_stop_rgba(1, c[0], c[1], c[2], 0)
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(rx, ry)
    ctx.set_source(g)
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.fill()
    ctx.restore()
