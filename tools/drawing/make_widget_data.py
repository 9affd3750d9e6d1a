#!/usr/bin/env python3
"""Writes the interface widgets' pictures under data/Textures/Widgets and
their resource script data/Resource/widgets.res (included by main.res): the
button in its three looks, the slider's track, fill, knob and digit strip,
the check box's two pictures and the options panel's ground. Python's
standard library only; the output is the same on every run.

    tools/drawing/make_widget_data.py <repository root>
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_sample_data import Canvas, crlf, write_png  # noqa: E402


def rounded(c, x0, y0, x1, y1, r, colour):
    def inside(x, y):
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    c.shape(inside, colour, (int(x0), int(y0), int(x1) + 1, int(y1) + 1))


def buttons():
    """Three 160 x 40 looks side by side: up, over (lighter), down (darker,
    pressed in)."""
    c = Canvas(480, 40)
    looks = [((60, 90, 150, 255), (110, 150, 220, 255)),
             ((80, 120, 190, 255), (160, 200, 255, 255)),
             ((35, 55, 100, 255), (60, 90, 150, 255))]
    for i, (body, rim) in enumerate(looks):
        x = i * 160
        rounded(c, x + 1, 1, x + 159, 39, 12, rim)
        rounded(c, x + 4, 4 + (2 if i == 2 else 0), x + 156, 36, 10, body)
    return c


def slider_track():
    c = Canvas(256, 16)
    rounded(c, 0, 3, 256, 13, 5, (30, 30, 45, 255))
    rounded(c, 1, 4, 255, 12, 4, (70, 70, 95, 255))
    return c


def slider_fill():
    c = Canvas(256, 16)
    rounded(c, 1, 4, 255, 12, 4, (230, 170, 60, 255))
    return c


def slider_knob():
    c = Canvas(20, 28)
    rounded(c, 1, 1, 19, 27, 6, (240, 240, 250, 255))
    rounded(c, 4, 4, 16, 24, 4, (150, 160, 190, 255))
    return c


# Seven-segment digits: a, b, c, d, e, f, g as in the usual lettering.
SEGMENTS = ["abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"]


def digits():
    """Ten 12 x 16 cells, 0 to 9, drawn as seven-segment figures."""
    c = Canvas(120, 16)
    ink = (20, 20, 40, 255)
    for d, lit in enumerate(SEGMENTS):
        x = d * 12
        bars = {
            "a": (x + 3, 1, x + 9, 3), "d": (x + 3, 13, x + 9, 15), "g": (x + 3, 7, x + 9, 9),
            "f": (x + 2, 2, x + 4, 8), "b": (x + 8, 2, x + 10, 8),
            "e": (x + 2, 8, x + 4, 14), "c": (x + 8, 8, x + 10, 14),
        }
        for s in lit:
            c.rect(*bars[s], ink)
    return c


def check_box(on):
    c = Canvas(32, 32)
    rounded(c, 1, 1, 31, 31, 6, (200, 200, 215, 255))
    rounded(c, 4, 4, 28, 28, 4, (40, 45, 70, 255))
    if on:
        c.thick_line(9, 16, 14, 22, 4.0, (110, 230, 110, 255))
        c.thick_line(14, 22, 24, 9, 4.0, (110, 230, 110, 255))
    return c


def panel():
    """The options panel's ground: a dark, slightly see-through card."""
    c = Canvas(440, 400)
    c.SS = 2
    rounded(c, 0, 0, 440, 400, 18, (150, 170, 220, 235))
    rounded(c, 3, 3, 437, 397, 16, (22, 26, 44, 235))
    return c


WIDGETS_RES = r'''; The button pictures of the options screen, declared sprites because
; buttons take their sprites by name; included by main.res.

Texture ButtonSheet { filename = "data\Textures\Widgets\Buttons.png" }

Sprite ButtonUp
{
    texture = ButtonSheet
    rect = 0, 0, 160, 40
    hotspot = 80, 20
}

Sprite ButtonOver : ButtonUp
{
    rect = 160, 0, 160, 40
}

Sprite ButtonDown : ButtonUp
{
    rect = 320, 0, 160, 40
}

'''


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    folder = os.path.join(root, "data", "Textures", "Widgets")
    os.makedirs(folder, exist_ok=True)
    pictures = {
        "Buttons.png": buttons(), "SliderTrack.png": slider_track(), "SliderFill.png": slider_fill(),
        "SliderKnob.png": slider_knob(), "Digits.png": digits(), "CheckOn.png": check_box(True),
        "CheckOff.png": check_box(False), "Panel.png": panel(),
    }
    for name, c in pictures.items():
        write_png(os.path.join(folder, name), c.w, c.h, c.px)
    with open(os.path.join(root, "data", "Resource", "widgets.res"), "wb") as f:
        f.write(crlf(WIDGETS_RES.encode("ascii")))


if __name__ == "__main__":
    main()
