#!/usr/bin/env python3
"""Draws KrMnt's icons (32x32 and 16x16, 32-bit with alpha) into .ico files.

The icons are ours, drawn from simple shapes so that they stay readable at
16 pixels: the application camera, the camera present (green light) and
absent (struck through in red), and the four pan arrows.  Run it again after
changing a drawing; the .ico files it writes are kept in the repository so
that a build needs no generator.
"""
import struct
import sys
from pathlib import Path

CLEAR = (0, 0, 0, 0)
BODY = (64, 64, 72, 255)
BODY_EDGE = (24, 24, 28, 255)
LENS = (40, 96, 200, 255)
LENS_GLINT = (190, 220, 255, 255)
GREEN = (40, 180, 60, 255)
RED = (210, 30, 30, 255)
ARROW = (20, 60, 150, 255)


def camera(s, x, y, light=None, grey=False):
    """Camera body with a lens; coordinates scaled to a 32-pixel grid."""
    u = s / 32.0
    body = (120, 120, 120, 255) if grey else BODY
    lens = (150, 150, 150, 255) if grey else LENS
    if 5 * u <= y < 27 * u and 3 * u <= x < 29 * u:
        edge = y < 6 * u or y >= 26 * u or x < 4 * u or x >= 28 * u
        colour = BODY_EDGE if edge else body
        cx, cy, r = 16 * u, 16 * u, 7.5 * u
        d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
        if d <= r:
            colour = lens
            if ((x + 0.5 - (cx - 2.5 * u)) ** 2 + (y + 0.5 - (cy - 2.5 * u)) ** 2) ** 0.5 <= 1.8 * u:
                colour = LENS_GLINT
        elif d <= r + 1.2 * u:
            colour = BODY_EDGE
        if light and 22 * u <= x < 26 * u and 8 * u <= y < 11 * u:
            colour = light
        return colour
    if 10 * u <= x < 18 * u and 2 * u <= y < 5 * u:  # the viewfinder bump
        return BODY_EDGE
    return CLEAR


def absent(s, x, y):
    colour = camera(s, x, y, grey=True)
    # A red bar from corner to corner marks the missing camera at a glance.
    if abs((x + 0.5) - (y + 0.5)) <= s / 10.0 and 1 <= x < s - 1:
        return RED
    return colour


def arrow(direction):
    def draw(s, x, y):
        # Arrow pointing up, rotated for the other directions.
        fx, fy = (x + 0.5) / s, (y + 0.5) / s
        if direction == "down":
            fy = 1 - fy
        elif direction == "left":
            fx, fy = fy, fx
        elif direction == "right":
            fx, fy = fy, 1 - fx
        head = 0.12 <= fy <= 0.55 and abs(fx - 0.5) <= (fy - 0.12) * 0.95
        shaft = 0.55 < fy <= 0.88 and abs(fx - 0.5) <= 0.13
        return ARROW if head or shaft else CLEAR
    return draw


def image(draw, s):
    """BITMAPINFOHEADER, bottom-up BGRA pixels, then the AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, s, 2 * s, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    mask = bytearray()
    row_bytes = ((s + 31) // 32) * 4
    for y in reversed(range(s)):
        bits = 0
        row = bytearray(row_bytes)
        for x in range(s):
            r, g, b, a = draw(s, x, y)
            pixels += bytes((b, g, r, a))
            if a == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    return header + bytes(pixels) + bytes(mask)


def write_ico(path, draw):
    images = [image(draw, s) for s in (32, 16)]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for s, data in zip((32, 16), images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    Path(path).write_bytes(bytes(out))


ICONS = {
    "krmnt.ico": lambda s, x, y: camera(s, x, y),
    "present.ico": lambda s, x, y: camera(s, x, y, light=GREEN),
    "absent.ico": absent,
    "right.ico": arrow("right"),
    "up.ico": arrow("up"),
    "left.ico": arrow("left"),
    "down.ico": arrow("down"),
}

if __name__ == "__main__":
    here = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).parent
    for name, draw in ICONS.items():
        write_ico(here / name, draw)
