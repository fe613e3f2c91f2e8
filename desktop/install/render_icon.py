#!/usr/bin/env python3
"""Renders the program's icon, tandor-virazov.png: the panel's four by four pads on its dark
body, a few of them lit, at 256 x 256. Pure Python; run it again after changing the art:

    desktop/install/render_icon.py desktop/install/tandor-virazov.png
"""

import struct
import sys
import zlib

SIZE = 256
BODY = (24, 25, 29)
BODY_EDGE = (243, 168, 47)
PAD = (40, 41, 46)
PAD_EDGE = (56, 57, 63)
LIT = (126, 84, 38)
LIT_EDGE = (247, 170, 46)
LIT_PADS = {(0, 0), (1, 0), (3, 1), (0, 2), (2, 3), (3, 3)}


def inside_rounded(x, y, left, top, right, bottom, radius):
    """Coverage (0..1) of the pixel centre by a rounded rectangle, softened over one pixel."""
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    distance = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
    if left + radius <= x <= right - radius or top + radius <= y <= bottom - radius:
        edge = min(x - left, right - x, y - top, bottom - y)
        return max(0.0, min(1.0, edge + 0.5))
    return max(0.0, min(1.0, radius - distance + 0.5))


def blend(under, over, amount):
    return tuple(int(round(u + (o - u) * amount)) for u, o in zip(under, over))


def pixel(x, y):
    px, py = x + 0.5, y + 0.5
    colour, alpha = (0, 0, 0), 0.0
    outer = inside_rounded(px, py, 8, 8, SIZE - 8, SIZE - 8, 36)
    if outer <= 0:
        return (0, 0, 0, 0)
    colour, alpha = BODY_EDGE, outer
    colour = blend(colour, BODY, inside_rounded(px, py, 12, 12, SIZE - 12, SIZE - 12, 32))
    cell, gap, start = 46, 8, 24
    for row in range(4):
        for column in range(4):
            left, top = start + column * (cell + gap), start + row * (cell + gap)
            lit = (column, row) in LIT_PADS
            edge = inside_rounded(px, py, left, top, left + cell, top + cell, 9)
            if edge > 0:
                colour = blend(colour, LIT_EDGE if lit else PAD_EDGE, edge)
                fill = inside_rounded(px, py, left + 4, top + 4, left + cell - 4, top + cell - 4, 6)
                colour = blend(colour, LIT if lit else PAD, fill)
    return colour + (int(round(alpha * 255)),)


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: render_icon.py OUTPUT.png")
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    with open(sys.argv[1], "wb") as f:
        f.write(png(SIZE, SIZE, rows))


if __name__ == "__main__":
    main()
