#!/usr/bin/env python3
"""Writes the drawing classes' sample data under data/: the sprite sheet, the
soft particle sprite, the backdrop picture the distortion mesh waves, two
particle-system files, the string table and the resource scripts. Python's
standard library only; the output is the same on every run.

    tools/drawing/make_sample_data.py <repository root>
"""

import math
import os
import struct
import sys
import zlib


# ---------------------------------------------------------------------------
# PNG writing and a small RGBA canvas with anti-aliased shapes

def write_png(path, width, height, pixels):
    """pixels: a list of rows, each a list of (r, g, b, a) tuples."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


class Canvas:
    SS = 4  # samples per pixel side for coverage

    def __init__(self, width, height):
        self.w = width
        self.h = height
        self.px = [[(0, 0, 0, 0) for _ in range(width)] for _ in range(height)]

    def blend(self, x, y, colour, cover):
        if not (0 <= x < self.w and 0 <= y < self.h) or cover <= 0:
            return
        r, g, b, a = colour
        a = a * cover / 255.0
        dr, dg, db, da = self.px[y][x]
        da /= 255.0
        oa = a + da * (1 - a)
        if oa <= 0:
            return
        mix = lambda s, d: int(round((s * a + d * da * (1 - a)) / oa))
        self.px[y][x] = (mix(r, dr), mix(g, dg), mix(b, db), int(round(oa * 255)))

    def shape(self, inside, colour, box=None):
        """Fills the points where inside(x, y) is true, with coverage."""
        x0, y0, x1, y1 = box if box else (0, 0, self.w, self.h)
        n = self.SS
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                hits = 0
                for sy in range(n):
                    for sx in range(n):
                        if inside(x + (sx + 0.5) / n, y + (sy + 0.5) / n):
                            hits += 1
                if hits:
                    self.blend(x, y, colour, hits / (n * n))

    def circle(self, cx, cy, r, colour):
        self.shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour,
                   (int(cx - r - 1), int(cy - r - 1), int(cx + r + 2), int(cy + r + 2)))

    def ellipse(self, cx, cy, rx, ry, colour):
        if rx <= 0 or ry <= 0:
            return
        self.shape(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1, colour,
                   (int(cx - rx - 1), int(cy - ry - 1), int(cx + rx + 2), int(cy + ry + 2)))

    def polygon(self, pts, colour):
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]

        def inside(x, y):
            c = False
            j = len(pts) - 1
            for i in range(len(pts)):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    c = not c
                j = i
            return c

        self.shape(inside, colour, (int(min(xs)) - 1, int(min(ys)) - 1, int(max(xs)) + 2, int(max(ys)) + 2))

    def rect(self, x0, y0, x1, y1, colour):
        self.shape(lambda x, y: x0 <= x < x1 and y0 <= y < y1, colour, (int(x0), int(y0), int(x1) + 1, int(y1) + 1))

    def thick_line(self, ax, ay, bx, by, width, colour):
        dx, dy = bx - ax, by - ay
        length = math.hypot(dx, dy) or 1.0
        nx, ny = -dy / length * width / 2, dx / length * width / 2
        self.polygon([(ax + nx, ay + ny), (bx + nx, by + ny), (bx - nx, by - ny), (ax - nx, ay - ny)], colour)


# ---------------------------------------------------------------------------
# Pictures

SHEET_W, SHEET_H = 400, 240   # a width that is not a power of two on purpose
WALKER = (192, 64, 64, 64, 8)  # x, y, w, h, frames: 3 frames on this row, 5 on the next
COIN = (0, 192, 48, 48, 6)


def sprite_sheet():
    c = Canvas(SHEET_W, SHEET_H)

    # Row 0: three single sprites.
    # A gem: a faceted octagon.
    pts = [(32 + 28 * math.cos(math.pi / 8 + k * math.pi / 4), 32 + 28 * math.sin(math.pi / 8 + k * math.pi / 4))
           for k in range(8)]
    c.polygon(pts, (40, 150, 230, 255))
    c.polygon([(32, 8), (52, 32), (32, 56), (12, 32)], (120, 200, 255, 255))
    c.polygon([(32, 14), (44, 32), (32, 32)], (230, 245, 255, 255))

    # An arrow pointing right with a notch at the top, so that flips show.
    c.polygon([(70, 24), (104, 24), (104, 10), (124, 32), (104, 54), (104, 40), (70, 40)], (240, 180, 40, 255))
    c.rect(72, 4, 84, 16, (220, 60, 50, 255))

    # A leaf: two arcs and a vein.
    c.shape(lambda x, y: ((x - 160) ** 2 + (y - 46) ** 2 <= 30 ** 2) and ((x - 160) ** 2 + (y - 18) ** 2 <= 30 ** 2),
            (70, 170, 60, 255), (128, 0, 192, 64))
    c.thick_line(140, 32, 182, 32, 2.0, (30, 100, 30, 255))

    # The walker strip: a dial whose hand turns 45 degrees a frame, and the
    # frame number as dots.
    x0, y0, w, h, frames = WALKER
    columns = SHEET_W // w
    for n in range(frames):
        fx, fy = x0 + n * w, y0
        if fx > SHEET_W - w:
            m = n - (SHEET_W - x0) // w
            fx, fy = w * (m % columns), y0 + h * (1 + m // columns)
        cx, cy = fx + w / 2, fy + h / 2
        c.circle(cx, cy, 28, (60, 60, 70, 255))
        c.circle(cx, cy, 25, (235, 225, 200, 255))
        a = n * math.pi / 4 - math.pi / 2
        c.thick_line(cx, cy, cx + 20 * math.cos(a), cy + 20 * math.sin(a), 4.0, (200, 40, 40, 255))
        c.circle(cx, cy, 3.5, (60, 60, 70, 255))
        for d in range(n + 1):
            c.circle(fx + 8 + d * 6.5, fy + 58, 2.2, (40, 90, 200, 255))

    # The coin strip: a coin turning about its vertical axis.
    x0, y0, w, h, frames = COIN
    for n in range(frames):
        cx, cy = x0 + n * w + w / 2, y0 + h / 2
        sx = abs(math.cos(n * math.pi / frames))
        c.ellipse(cx, cy, 21 * max(sx, 0.12), 21, (180, 130, 20, 255))
        c.ellipse(cx, cy, 17 * max(sx, 0.08), 17, (250, 205, 60, 255))
    return c


def particle_sprite():
    size = 32
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            d = math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2) / (size / 2)
            a = max(0.0, 1.0 - d) ** 1.6
            row.append((255, 255, 255, int(round(a * 255))))
        rows.append(row)
    return size, size, rows


def backdrop():
    size = 256
    c = Canvas(size, size)
    for y in range(size):
        for x in range(size):
            t = y / (size - 1)
            r = int(30 + 60 * t)
            g = int(70 + 90 * (1 - t))
            b = int(140 + 90 * (1 - t))
            check = ((x // 32) + (y // 32)) % 2
            if check:
                r, g, b = r + 25, g + 25, b + 25
            c.px[y][x] = (min(r, 255), min(g, 255), min(b, 255), 255)
    c.circle(190, 70, 34, (255, 230, 140, 255))
    c.polygon([(0, 256), (0, 190), (60, 150), (120, 200), (170, 160), (256, 215), (256, 256)], (30, 60, 40, 255))
    for k in range(5):
        c.thick_line(20 + k * 50, 20, 40 + k * 50, 60, 3.0, (255, 255, 255, 160))
    return c


# ---------------------------------------------------------------------------
# Particle-system records: 128 bytes, little-endian, sprite slot first.

def particle_record(emission, lifetime, life_min, life_max, direction, spread, relative,
                    speed, gravity, radial, tangential, size, size_var, spin, spin_var,
                    colour_start, colour_end, colour_var, alpha_var):
    data = struct.pack("<Ii5f?3x", 0, emission, lifetime, life_min, life_max, direction, spread, relative)
    data += struct.pack("<8f", speed[0], speed[1], gravity[0], gravity[1], radial[0], radial[1],
                        tangential[0], tangential[1])
    data += struct.pack("<6f", size[0], size[1], size_var, spin[0], spin[1], spin_var)
    data += struct.pack("<8f", *colour_start, *colour_end)
    data += struct.pack("<2f", colour_var, alpha_var)
    assert len(data) == 128
    return data


FOUNTAIN = particle_record(
    emission=200, lifetime=-1.0, life_min=1.6, life_max=2.2, direction=0.0, spread=0.45, relative=False,
    speed=(360.0, 430.0), gravity=(300.0, 340.0), radial=(0.0, 0.0), tangential=(-10.0, 10.0),
    size=(0.9, 0.3), size_var=0.4, spin=(0.0, 2.0), spin_var=0.5,
    colour_start=(0.35, 0.65, 1.0, 1.0), colour_end=(1.0, 1.0, 1.0, 0.0), colour_var=0.3, alpha_var=0.2)

# A finite burst in the sprite's own colour (start red below 0): only the alpha fades.
BURST = particle_record(
    emission=400, lifetime=0.4, life_min=0.6, life_max=1.0, direction=0.0, spread=2 * math.pi, relative=False,
    speed=(60.0, 180.0), gravity=(0.0, 40.0), radial=(-40.0, 0.0), tangential=(60.0, 120.0),
    size=(0.7, 0.1), size_var=0.2, spin=(1.0, 4.0), spin_var=0.5,
    colour_start=(-1.0, 0.0, 0.0, 1.0), colour_end=(-1.0, 0.0, 0.0, 0.0), colour_var=0.0, alpha_var=0.3)


# ---------------------------------------------------------------------------
# Texts

# Bytes of Windows-1252: the text is written as Latin-1, so "\x97" is the dash
# and "\xe9" the e with an acute accent.
STRINGS = '''[TARNSTRINGTABLE]
; Veilmark's texts. A value may run over several lines: each line break and
; the blanks around it become one blank. \\n is a line feed.

DEMO_TITLE = "Veilmark"
DEMO_PARAGRAPH = "Behind the veil of the old house every shelf hides something:
   a brass key, a faded letter, a music box that still plays.
   Find them all before the candle burns down \x97 caf\xe9, na\xefve, \xa9 2024."
DEMO_FOOTER = "Sprites, animations, fonts, particles and a mesh, all drawn by the engine."

NO_SOUND_CARD = "Sound Card not detected. The game will continue without audio."
WARNING = "Warning"
FORCING_FULLSCREEN = "Your desktop is too small for a window of the game's size, so the game runs in full screen."
CANNOT_SWITCH_WINDOWED = "The game cannot run in a window on this desktop."
'''

FONTS_RES = r'''; Fonts of the sample game, included by main.res.

Font Body
{
    filename = "data\Fonts\Body.fnt"
    color = FFFFFFFF
    resgroup = 1
}

Font Title : Body
{
    filename = "data\Fonts\Title.fnt"
    color = "FFF0D890"
}
'''

MAIN_RES = r'''; The resource script of the sample game: every drawing resource the engine
; creates by name. Names are quoted or chosen so that they do not begin with
; a keyword: unquoted, textures.png would read as "texture" and "s.png".

Include "data\Resource\fonts.res"
Include "data\Resource\widgets.res"

Texture Sheet { filename = "data\Textures\Sprites.png" resgroup = 1 }
Texture Glow { filename = "data\Textures\Particle.png" }
Texture Backdrop { filename = "data\Textures\Backdrop.png" mipmap = false }

Sprite Gem
{
    texture = Sheet
    rect = 0, 0, 64, 64
    hotspot = 32, 32
    resgroup = 1
}

; Takes the gem's hot spot, group and colour; only the picture differs.
Sprite Arrow : Gem
{
    rect = 64, 0, 64, 64
}

Sprite Leaf : Gem
{
    rect = 128, 0, 64, 64
    color = "FFC0FFC0"
    flip = false, true
}

Sprite Spark
{
    texture = Glow
    rect = 0, 0, 32, 32
    hotspot = 16, 16
    blendmode = COLORMUL, ALPHAADD, NOZWRITE
}

Sprite Ember : Spark
{
    color = "FFFF9030"
}

; Eight frames from x = 192: three on the first row, five on the next.
Animation Dial
{
    texture = Sheet
    rect = 192, 64, 64, 64
    hotspot = 32, 32
    frames = 8
    fps = 6
    mode = FORWARD, LOOP
}

Animation Coin
{
    texture = Sheet
    rect = 0, 192, 48, 48
    hotspot = 24, 24
    frames = 6
    fps = 10
    mode = PINGPONG, LOOP
}

Particle Fountain { filename = "data\Particles\Fountain.psi" sprite = Spark }
Particle Burst { filename = "data\Particles\Burst.psi" sprite = Ember }

Distortion Flag
{
    texture = Backdrop
    rect = 0, 0, 256, 256
    mesh = 16, 16
    blendmode = COLORMUL, ALPHABLEND, NOZWRITE
}

StringTable Texts { filename = "data\Text\Strings.txt" }

Target Offscreen { size = 256, 64 zbuffer = false }
'''




def crlf(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    data = os.path.join(root, "data")
    for sub in ("Textures", "Particles", "Text", "Resource", "Fonts"):
        os.makedirs(os.path.join(data, sub), exist_ok=True)

    sheet = sprite_sheet()
    write_png(os.path.join(data, "Textures", "Sprites.png"), sheet.w, sheet.h, sheet.px)
    w, h, rows = particle_sprite()
    write_png(os.path.join(data, "Textures", "Particle.png"), w, h, rows)
    bd = backdrop()
    write_png(os.path.join(data, "Textures", "Backdrop.png"), bd.w, bd.h, bd.px)

    with open(os.path.join(data, "Particles", "Fountain.psi"), "wb") as f:
        f.write(FOUNTAIN)
    with open(os.path.join(data, "Particles", "Burst.psi"), "wb") as f:
        f.write(BURST)

    with open(os.path.join(data, "Text", "Strings.txt"), "wb") as f:
        f.write(crlf(STRINGS.encode("latin-1")))
    with open(os.path.join(data, "Resource", "main.res"), "wb") as f:
        f.write(crlf(MAIN_RES.encode("ascii")))
    with open(os.path.join(data, "Resource", "fonts.res"), "wb") as f:
        f.write(crlf(FONTS_RES.encode("ascii")))


if __name__ == "__main__":
    main()
