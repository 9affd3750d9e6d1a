#!/usr/bin/python3
"""Draws the program's own mouse cursors and its window icon with Cairo and
writes them as Windows cursor and icon files (one 32-bit image with alpha
each) under data/Cursors/:

    Arrow.cur, Hand.cur   the desktop's arrow and hand, as the window stand-in
                          shows them
    102.cur ... 111.cur   the program's cursor resources by number: the
                          magnifying glass (107) and the eight door arrows
    101.ico               the program's icon resource: the keeper's lantern

The output is the same on every run.

    tools/drawing/make_cursors.py <repository root>
"""

import math
import os
import struct
import sys

import cairo

SIZE = 32
ICON_SIZE = 48

OUTLINE = (0.08, 0.06, 0.04)
BRASS = (0.93, 0.76, 0.36)
BRASS_DARK = (0.62, 0.45, 0.16)
IVORY = (0.98, 0.96, 0.90)


def surface(size):
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, size, size)
    c = cairo.Context(s)
    c.set_antialias(cairo.ANTIALIAS_GRAY)
    return s, c


def fill_and_outline(c, fill, width=1.5):
    c.set_source_rgb(*fill)
    c.fill_preserve()
    c.set_source_rgb(*OUTLINE)
    c.set_line_width(width)
    c.set_line_join(cairo.LINE_JOIN_ROUND)
    c.stroke()


def draw_arrow(c):
    """The pointer: tip at (2, 2)."""
    pts = [(2, 2), (2, 24), (7.5, 19), (11.5, 28), (15, 26.5), (11, 17.5), (18.5, 17.5)]
    c.move_to(*pts[0])
    for p in pts[1:]:
        c.line_to(*p)
    c.close_path()
    fill_and_outline(c, IVORY)
    return 2, 2


def draw_hand(c):
    """A pointing hand: the fingertip at (12, 2)."""
    c.new_path()
    # the index finger
    c.move_to(9.5, 4.5)
    c.arc(12, 4.5, 2.5, math.pi, 0)
    c.line_to(14.5, 13)
    # the folded fingers
    c.arc(17, 13.5, 2.5, math.pi, 0)
    c.arc(22, 14.5, 2.5, math.pi, 0)
    c.arc(27, 16, 2.4, math.pi, 0)
    c.line_to(29.4, 23)
    c.curve_to(29.4, 27, 26.5, 30, 22.5, 30)
    c.line_to(15, 30)
    c.curve_to(12.5, 30, 11, 28.5, 9.5, 26.5)
    # the thumb
    c.line_to(4, 19.5)
    c.curve_to(2.8, 17.8, 4.8, 15.8, 6.6, 17.2)
    c.line_to(9.5, 19.5)
    c.close_path()
    fill_and_outline(c, IVORY)
    c.set_source_rgb(*OUTLINE)
    c.set_line_width(1.0)
    for x in (19.5, 24.5):
        c.move_to(x, 15.5)
        c.line_to(x, 21)
    c.stroke()
    return 12, 2


def draw_glass(c):
    """The magnifying glass: the lens centre at (12, 12) is the hot spot."""
    c.set_line_cap(cairo.LINE_CAP_ROUND)
    c.move_to(18.5, 18.5)
    c.line_to(28.5, 28.5)
    c.set_source_rgb(*OUTLINE)
    c.set_line_width(6.5)
    c.stroke()
    c.move_to(18.5, 18.5)
    c.line_to(28.5, 28.5)
    c.set_source_rgb(*BRASS_DARK)
    c.set_line_width(3.5)
    c.stroke()
    c.arc(12, 12, 9, 0, 2 * math.pi)
    c.set_source_rgba(0.72, 0.86, 0.95, 0.45)
    c.fill_preserve()
    c.set_source_rgb(*OUTLINE)
    c.set_line_width(4.5)
    c.stroke_preserve()
    c.set_source_rgb(*BRASS)
    c.set_line_width(2.5)
    c.stroke()
    c.arc(9.5, 9.5, 3.5, math.pi * 1.05, math.pi * 1.55)
    c.set_source_rgba(1, 1, 1, 0.85)
    c.set_line_width(1.5)
    c.stroke()
    return 12, 12


def draw_door_arrow(c, angle):
    """A broad arrow pointing at `angle` (radians, 0 right, clockwise on
    screen) through a doorway; the hot spot is the centre."""
    c.save()
    c.translate(SIZE / 2, SIZE / 2)
    c.rotate(angle)
    pts = [(13.5, 0), (3, -10), (3, -4.5), (-12, -4.5), (-12, 4.5), (3, 4.5), (3, 10)]
    c.move_to(*pts[0])
    for p in pts[1:]:
        c.line_to(*p)
    c.close_path()
    grad = cairo.LinearGradient(-12, 0, 13.5, 0)
    grad.add_color_stop_rgb(0, *BRASS_DARK)
    grad.add_color_stop_rgb(1, *BRASS)
    c.set_source(grad)
    c.fill_preserve()
    c.set_source_rgb(*OUTLINE)
    c.set_line_width(1.5)
    c.set_line_join(cairo.LINE_JOIN_ROUND)
    c.stroke()
    c.restore()
    return SIZE // 2, SIZE // 2


def draw_lantern(c):
    """The window icon: a brass lantern with a warm flame."""
    s = ICON_SIZE / 48.0
    c.scale(s, s)
    # the glow
    glow = cairo.RadialGradient(24, 27, 2, 24, 27, 22)
    glow.add_color_stop_rgba(0, 1.0, 0.85, 0.4, 0.75)
    glow.add_color_stop_rgba(1, 1.0, 0.7, 0.2, 0.0)
    c.set_source(glow)
    c.arc(24, 27, 22, 0, 2 * math.pi)
    c.fill()
    # the ring and the cap
    c.arc(24, 6, 4, 0, 2 * math.pi)
    c.set_source_rgb(*OUTLINE)
    c.set_line_width(2.5)
    c.stroke()
    c.move_to(13, 15)
    c.line_to(17, 9)
    c.line_to(31, 9)
    c.line_to(35, 15)
    c.close_path()
    fill_and_outline(c, BRASS_DARK)
    # the glass
    c.rectangle(15, 15, 18, 22)
    c.set_source_rgba(1.0, 0.93, 0.70, 0.9)
    c.fill_preserve()
    c.set_source_rgb(*OUTLINE)
    c.set_line_width(1.5)
    c.stroke()
    # the flame
    c.move_to(24, 18)
    c.curve_to(28.5, 24, 28, 31, 24, 33)
    c.curve_to(20, 31, 19.5, 24, 24, 18)
    flame = cairo.LinearGradient(24, 18, 24, 33)
    flame.add_color_stop_rgb(0, 1.0, 0.55, 0.1)
    flame.add_color_stop_rgb(1, 1.0, 0.95, 0.55)
    c.set_source(flame)
    c.fill()
    # the frame bars and the base
    c.set_source_rgb(*BRASS)
    for x in (15, 33):
        c.rectangle(x - 1.5, 15, 3, 22)
    c.fill()
    c.move_to(12, 37)
    c.line_to(36, 37)
    c.line_to(34, 42)
    c.line_to(14, 42)
    c.close_path()
    fill_and_outline(c, BRASS_DARK)
    return 0, 0


def bgra_rows(surf):
    """The surface's rows bottom-up as straight (not premultiplied) BGRA."""
    surf.flush()
    w, h, stride = surf.get_width(), surf.get_height(), surf.get_stride()
    data = bytes(surf.get_data())
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            b, g, r, a = data[y * stride + 4 * x: y * stride + 4 * x + 4]  # native little-endian ARGB32
            if a:
                r, g, b = (min(255, (v * 255 + a // 2) // a) for v in (r, g, b))
            else:
                r = g = b = 0
            row += bytes((b, g, r, a))
        rows.append(bytes(row))
    rows.reverse()
    return rows, w, h


def icon_file(surf, hot, cursor):
    """One-image .cur (cursor True, hot spot in the directory) or .ico file:
    a 32-bit bitmap with alpha, then the AND mask (set where fully
    transparent)."""
    rows, w, h = bgra_rows(surf)
    mask_stride = ((w + 31) // 32) * 4
    mask = bytearray()
    for row in rows:
        bits = bytearray(mask_stride)
        for x in range(w):
            if row[4 * x + 3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    pixels = b"".join(rows)
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + pixels + bytes(mask)
    if cursor:
        entry = struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, hot[0], hot[1], len(image), 22)
    else:
        entry = struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(image), 22)
    return struct.pack("<HHH", 0, 2 if cursor else 1, 1) + entry + image


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    out = os.path.join(root, "data", "Cursors")
    os.makedirs(out, exist_ok=True)

    # The door arrows by resource number: the direction they point.
    doors = {
        104: math.pi,             # left
        108: 0.0,                 # right
        111: -math.pi / 2,        # up
        102: math.pi / 2,         # down
        110: -math.pi / 4,        # right and up
        109: math.pi / 4,         # right and down
        106: -3 * math.pi / 4,    # left and up
        105: 3 * math.pi / 4,     # left and down
    }
    cursors = [("Arrow.cur", draw_arrow), ("Hand.cur", draw_hand), ("107.cur", draw_glass)]
    cursors += [("%d.cur" % n, (lambda a: lambda c: draw_door_arrow(c, a))(a)) for n, a in sorted(doors.items())]
    for name, draw in cursors:
        surf, c = surface(SIZE)
        hot = draw(c)
        with open(os.path.join(out, name), "wb") as f:
            f.write(icon_file(surf, hot, True))

    surf, c = surface(ICON_SIZE)
    draw_lantern(c)
    with open(os.path.join(out, "101.ico"), "wb") as f:
        f.write(icon_file(surf, (0, 0), False))
    print("make_cursors: %d cursors and the icon in %s" % (len(cursors), out))


if __name__ == "__main__":
    main()
