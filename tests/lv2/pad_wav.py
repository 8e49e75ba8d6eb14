#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Adds or removes silence at the front of a 32-bit float WAV file.

Usage: pad_wav.py IN.wav OUT.wav FRAMES   (FRAMES < 0 removes that many)
`veltris render` lets the plug-in hear silence before the file; lv2apply
does not, so the LV2 render gets the same silence in the file itself.
"""
import struct
import sys


def chunks(data):
    at = 12
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        yield tag, data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"{sys.argv[1]} is not a WAV file")
    found = dict(chunks(data))
    fmt, samples = found.get(b"fmt "), found.get(b"data")
    if fmt is None or samples is None:
        sys.exit(f"{sys.argv[1]} has no format or no data")
    channels, bits = struct.unpack_from("<H", fmt, 2)[0], struct.unpack_from("<H", fmt, 14)[0]
    frame = channels * bits // 8
    frames = int(sys.argv[3])
    if frames >= 0:
        samples = bytes(frames * frame) + samples
    else:
        samples = samples[-frames * frame:]
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + (b"\0" if len(fmt) & 1 else b"")
    body += b"data" + struct.pack("<I", len(samples)) + samples
    with open(sys.argv[2], "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


if __name__ == "__main__":
    main()
