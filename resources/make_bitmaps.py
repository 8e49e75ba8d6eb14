#!/usr/bin/env python3
"""Draws the editor's four bitmaps as 24-bit Windows bitmaps.

The committed .bmp files are the build's input; run this only to change the art.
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


def main(out_dir):
    out = Path(out_dir)
    write_bmp(out / "background.bmp", panel(255, 30))
    write_bmp(out / "band_display.bmp", sunken_field(54, 18))
    write_bmp(out / "band_menu.bmp", sunken_field(22, 22))
    write_bmp(out / "output_display.bmp", sunken_field(54, 21))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent)
