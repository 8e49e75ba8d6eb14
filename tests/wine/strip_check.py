#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks a screenshot of the editor strip drawn by GDI against the Linux drawing.

Usage: strip_check.py WINDOWS.rgb LINUX.rgb [SCALE]
  (raw RGB of 255x30 pixels times the whole-number SCALE, 1 unless given,
  e.g. from `convert x.png rgb:-`)

Outside the five controls both must be the same pixels: the background
bitmap, placed where it belongs. Inside each control the box's own bitmap
must show in most pixels, with text drawn over it (the two platforms' fonts
differ, so the text is not compared).
"""
import sys

SCALE = int(sys.argv[3]) if len(sys.argv) > 3 else 1
WIDTH, HEIGHT = 255 * SCALE, 30 * SCALE
CONTROLS = {
    "band selector": (6, 4, 28, 26),
    "gain": (32, 6, 86, 24),
    "frequency": (86, 6, 140, 24),
    "width": (140, 6, 194, 24),
    "output gain": (197, 5, 251, 26),
}
CONTROLS = {name: tuple(v * SCALE for v in rect) for name, rect in CONTROLS.items()}


def load(path):
    data = open(path, "rb").read()
    if len(data) != WIDTH * HEIGHT * 3:
        sys.exit(f"{path}: {len(data)} bytes, not a {WIDTH}x{HEIGHT} RGB image")
    return [data[i:i + 3] for i in range(0, len(data), 3)]


def inside(x, y, rect):
    left, top, right, bottom = rect
    return left <= x < right and top <= y < bottom


def main():
    windows, linux = load(sys.argv[1]), load(sys.argv[2])
    failures = []
    outside_diff = [(x, y) for y in range(HEIGHT) for x in range(WIDTH)
                    if not any(inside(x, y, r) for r in CONTROLS.values())
                    and windows[y * WIDTH + x] != linux[y * WIDTH + x]]
    print(f"background: {len(outside_diff)} pixels differ")
    if outside_diff:
        failures.append(f"background differs in {len(outside_diff)} pixels, first at {outside_diff[0]}")
    for name, rect in CONTROLS.items():
        left, top, right, bottom = rect
        points = [(x, y) for y in range(top, bottom) for x in range(left, right)]
        same = sum(windows[y * WIDTH + x] == linux[y * WIDTH + x] for x, y in points)
        colours = {windows[y * WIDTH + x] for x, y in points}
        print(f"{name}: {same}/{len(points)} pixels as on Linux, {len(colours)} colours")
        if same < len(points) // 2:
            failures.append(f"{name}: the box's bitmap shows in only {same} of {len(points)} pixels")
        if len(colours) < 3:
            failures.append(f"{name}: no text drawn")
    for failure in failures:
        print("FAIL:", failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
