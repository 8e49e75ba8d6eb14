#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Compares two float WAV files sample by sample.

Usage: compare_wav.py A.wav B.wav [TOLERANCE]
Passes when both hold the same number of frames and channels and no sample
differs by more than TOLERANCE (default 1e-5) times the larger peak.
"""
import math
import struct
import sys


def read_float_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"{path} is not a WAV file")
    at, fmt, extension, samples = 12, None, b"", None
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        body = data[at + 8:at + 8 + size]
        if tag == b"fmt ":
            fmt = struct.unpack_from("<HHIIHH", body)
            extension = body[16:]
        elif tag == b"data":
            samples = body
        at += 8 + size + (size & 1)
    if fmt is None or samples is None:
        sys.exit(f"{path} has no format or no data")
    tag, channels, rate, _, _, bits = fmt
    if tag == 0xFFFE and len(extension) >= 10:
        tag = struct.unpack_from("<H", extension, 8)[0]  # the sub-format's leading two bytes
    if tag != 3 or bits != 32:
        sys.exit(f"{path} is not 32-bit float (format {tag}, {bits} bits)")
    values = struct.unpack(f"<{len(samples) // 4}f", samples[:len(samples) // 4 * 4])
    return channels, rate, values


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    tolerance = float(sys.argv[3]) if len(sys.argv) > 3 else 1e-5
    ca, ra, a = read_float_wav(sys.argv[1])
    cb, rb, b = read_float_wav(sys.argv[2])
    if (ca, ra, len(a)) != (cb, rb, len(b)):
        sys.exit(f"shapes differ: {ca} channels at {ra} Hz, {len(a)} samples against "
                 f"{cb} channels at {rb} Hz, {len(b)} samples")
    peak = max(max(map(abs, a)), max(map(abs, b)))
    if peak == 0.0:
        sys.exit("both files are silent; nothing was compared")
    worst, where = 0.0, 0
    for i, (x, y) in enumerate(zip(a, b)):
        d = abs(x - y)
        if not d <= worst:  # NaN differs from everything, itself included
            worst, where = (math.inf if math.isnan(d) else d), i
    relative = worst / peak
    print(f"{len(a) // ca} frames, peak {peak:.6f}, largest difference {worst:.3g} "
          f"({relative:.3g} of peak) at frame {where // ca} channel {where % ca}")
    if relative > tolerance:
        sys.exit(f"FAIL: more than {tolerance:g} of peak")


if __name__ == "__main__":
    main()
