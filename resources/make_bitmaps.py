#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws the editor's four bitmaps as 24-bit Windows bitmaps, at 1x, 2x and 3x.

Each bitmap is described once in the editor's own pixels; a drawing at scale k
makes every line of it k pixels thick, so the larger bitmaps are the same art
drawn sharp, not an enlargement. The committed .bmp files are the build's
input; run this only to change the art.
"""
import struct
import sys
from pathlib import Path

PANEL = (0x8F, 0xA3, 0x8C)       # grey-green
PANEL_DARK = (0x5E, 0x6E, 0x5C)
PANEL_LIGHT = (0xB9, 0xC9, 0xB5)
BEVEL_DARK = (0x6A, 0x6A, 0x6A)
BEVEL_LIGHT = (0xE4, 0xE4, 0xE4)
BEVEL_MID = (0x9C, 0x9C, 0x9C)
WHITE = (0xFF, 0xFF, 0xFF)


def write_bmp(path, pixels):
    height = len(pixels)
    width = len(pixels[0])
    row_bytes = (width * 3 + 3) & ~3
    image = bytearray()
    for row in reversed(pixels):  # bottom-up, as the format stores it
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (row_bytes - len(line))
        image += line
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(image), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(image), 2835, 2835, 0, 0)
    Path(path).write_bytes(header + info + image)


def panel(width, height):
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            if x == 0 or y == 0:
                row.append(PANEL_LIGHT)
            elif x == width - 1 or y == height - 1:
                row.append(PANEL_DARK)
            elif x == 1 or y == 1 or x == width - 2 or y == height - 2:
                row.append(PANEL_DARK if (x == width - 2 or y == height - 2) else PANEL_LIGHT)
            else:
                row.append(PANEL)
        rows.append(row)
    return rows


def sunken_field(width, height):
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            if x == 0 or y == 0:
                row.append(BEVEL_DARK)
            elif x == width - 1 or y == height - 1:
                row.append(BEVEL_LIGHT)
            elif x == 1 or y == 1:
                row.append(BEVEL_MID)
            else:
                row.append(WHITE)
        rows.append(row)
    return rows


def at_scale(art, width, height, k):
    """The art drawn k times larger: each of its pixels is a k x k square, as
    its lines are all one of its pixels wide and on its pixel grid."""
    logical = art(width, height)
    return [[logical[y // k][x // k] for x in range(width * k)] for y in range(height * k)]


BITMAPS = (
    ("background", panel, 255, 30),
    ("band_display", sunken_field, 54, 18),
    ("band_menu", sunken_field, 22, 22),
    ("output_display", sunken_field, 54, 21),
)
SCALES = (1, 2, 3)


def file_name(name, k):
    return f"{name}.bmp" if k == 1 else f"{name}@{k}x.bmp"


def main(out_dir):
    out = Path(out_dir)
    for name, art, width, height in BITMAPS:
        for k in SCALES:
            write_bmp(out / file_name(name, k), at_scale(art, width, height, k))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent)
