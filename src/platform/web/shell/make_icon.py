#!/usr/bin/env python3
"""Draws the home-screen icon (a Ludo board's four corners around a die face) as a PNG.
Usage: make_icon.py SIZE OUT.png"""
import struct
import sys
import zlib


def icon(size):
    colours = [(229, 57, 53), (67, 160, 71), (253, 216, 53), (30, 136, 229)]
    rows = []
    half = size / 2
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            r, g, b = 38, 44, 56
            u, v = (x - half) / half, (y - half) / half
            if abs(u) < 0.86 and abs(v) < 0.86:
                r, g, b = colours[(0 if u < 0 else 1) + (0 if v < 0 else 2)]
            if abs(u) < 0.36 and abs(v) < 0.36:
                r, g, b = 245, 247, 250
                for du, dv in ((-0.17, -0.17), (0.17, 0.17), (0.0, 0.0)):
                    if (u - du) ** 2 + (v - dv) ** 2 < 0.0049:
                        r, g, b = 38, 44, 56
            row += bytes((r, g, b))
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)) + chunk(b"IDAT", raw) + chunk(b"IEND", b"")


if __name__ == "__main__":
    with open(sys.argv[2], "wb") as out:
        out.write(icon(int(sys.argv[1])))
