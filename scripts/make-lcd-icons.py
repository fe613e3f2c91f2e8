#!/usr/bin/env python3
"""Draws the LCD's icon images (category, mode, header, battery and store icons)
as PNG files into firmware/lcd/icons.

All pictures are simple vector drawings made here: shapes are rendered with 4 x 4
supersampling onto a transparent canvas and written as 8-bit RGBA PNGs with zlib.
Only the Python standard library is used.

    scripts/make-lcd-icons.py [--out DIR] [--preview FILE]

--preview writes one enlarged contact sheet of all icons on the LCD's navy and on
white, for looking them over.
"""

import argparse
import math
import os
import struct
import sys
import zlib

SS = 4  # subsamples per pixel and axis

# Colours (RGB). The LCD backgrounds are black and navy, so LCD pictures are light.
WHITE = (240, 244, 250)
PALE = (203, 224, 241)
SKY = (142, 212, 239)
BLUE = (86, 140, 205)
NAVY = (37, 60, 97)
INK = (21, 23, 33)
SILVER = (172, 182, 198)
STEEL = (120, 132, 150)
GOLD = (255, 214, 90)
BRASS = (230, 180, 70)
WOOD = (212, 150, 90)
DARKWOOD = (150, 95, 50)
CLAY = (205, 112, 72)
RED = (226, 64, 70)
GREEN = (110, 230, 104)
SKIN = (238, 204, 170)
HOLE = (28, 28, 36)


# ---------------------------------------------------------------- shapes
# A shape is a function (x, y) -> bool in pixel coordinates; pixel (i, j)
# covers [i, i + 1) x [j, j + 1).

def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def circle(cx, cy, r):
    return ellipse(cx, cy, r, r)


def ring(cx, cy, rx, ry, w):
    outer = ellipse(cx, cy, rx, ry)
    inner = ellipse(cx, cy, rx - w, ry - w)
    return lambda x, y: outer(x, y) and not inner(x, y)


def _seg_dist(x, y, x0, y0, x1, y1):
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
    px, py = x0 + t * dx, y0 + t * dy
    return math.hypot(x - px, y - py)


def seg(x0, y0, x1, y1, w):
    """A line with round caps."""
    return lambda x, y: _seg_dist(x, y, x0, y0, x1, y1) <= w / 2.0


def polyline(points, w):
    parts = [seg(*points[i], *points[i + 1], w) for i in range(len(points) - 1)]
    return lambda x, y: any(p(x, y) for p in parts)


def poly(points):
    """Filled polygon (even-odd rule)."""
    def inside(x, y):
        result = False
        n = len(points)
        for i in range(n):
            xa, ya = points[i]
            xb, yb = points[(i + 1) % n]
            if (ya > y) != (yb > y):
                xc = xa + (y - ya) * (xb - xa) / (yb - ya)
                if x < xc:
                    result = not result
        return result
    return inside


def arc(cx, cy, r, a0, a1, w):
    """A stroked circular arc from angle a0 to a1 in degrees (0 = right, 90 = down)."""
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - r) > w / 2.0:
            return False
        a = math.degrees(math.atan2(y - cy, x - cx))
        while a < a0:
            a += 360.0
        return a <= a1
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def intersect(a, b):
    return lambda x, y: a(x, y) and b(x, y)


def rotated(points, cx, cy, degrees):
    a = math.radians(degrees)
    ca, sa = math.cos(a), math.sin(a)
    return [(cx + (px - cx) * ca - (py - cy) * sa, cy + (px - cx) * sa + (py - cy) * ca) for px, py in points]


# 3 x 5 pixel letters for labels.
GLYPHS = {
    "S": ["111", "100", "111", "001", "111"],
    "D": ["110", "101", "101", "101", "110"],
    "1": ["010", "110", "010", "010", "111"],
    "2": ["111", "001", "111", "100", "111"],
    "F": ["111", "100", "110", "100", "100"],
    "X": ["101", "101", "010", "101", "101"],
    "U": ["101", "101", "101", "101", "111"],
}


def text(x0, y0, s, scale=1):
    rects = []
    x = x0
    for ch in s:
        for row, bits in enumerate(GLYPHS[ch]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    rects.append(rect(x + col * scale, y0 + row * scale, x + (col + 1) * scale, y0 + (row + 1) * scale))
        x += 4 * scale
    return union(*rects)


# ---------------------------------------------------------------- canvas

class Canvas:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.sub = [[None] * (width * SS) for _ in range(height * SS)]

    def paint(self, shape, colour):
        """Paints the shape in a colour; None clears to transparent."""
        for j in range(self.height * SS):
            y = (j + 0.5) / SS
            row = self.sub[j]
            for i in range(self.width * SS):
                if shape((i + 0.5) / SS, y):
                    row[i] = colour
        return self

    def rgba(self):
        out = []
        n = SS * SS
        for py in range(self.height):
            line = []
            for px in range(self.width):
                r = g = b = count = 0
                for j in range(py * SS, py * SS + SS):
                    for i in range(px * SS, px * SS + SS):
                        c = self.sub[j][i]
                        if c is not None:
                            r += c[0]
                            g += c[1]
                            b += c[2]
                            count += 1
                if count == 0:
                    line.append((0, 0, 0, 0))
                else:
                    line.append((round(r / count), round(g / count), round(b / count), round(255 * count / n)))
            out.append(line)
        return out


def write_png(path, pixels):
    height = len(pixels)
    width = len(pixels[0])
    raw = bytearray()
    for line in pixels:
        raw.append(0)
        for p in line:
            raw.extend(p)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# ---------------------------------------------------------------- drum helpers

def drum(c, cx, top, rx, ry, bottom, shell, head=PALE, bottom_rx=None, hoop=SILVER):
    """A drum seen slightly from above: shell, head and hoop."""
    brx = rx if bottom_rx is None else bottom_rx
    c.paint(union(poly([(cx - rx, top), (cx + rx, top), (cx + brx, bottom), (cx - brx, bottom)]),
                  ellipse(cx, bottom, brx, ry)), shell)
    c.paint(ellipse(cx, top, rx, ry), hoop)
    c.paint(ellipse(cx, top, rx - 0.8, ry - 0.6), head)


def stand(c, x, y0, y1, spread=5.5):
    c.paint(seg(x, y0, x, y1 - 1.5, 1.2), SILVER)
    c.paint(union(seg(x, y1 - 2.5, x - spread, y1 - 0.6, 1.2), seg(x, y1 - 2.5, x + spread, y1 - 0.6, 1.2)), SILVER)


def cymbal(c, cx, cy, rx, ry, colour=BRASS):
    c.paint(ellipse(cx, cy, rx, ry), colour)
    c.paint(ellipse(cx, cy - ry * 0.6, rx * 0.22, ry * 0.9), GOLD)


# ---------------------------------------------------------------- category icons, 29 x 22

def icon_kick(c):
    c.paint(union(seg(8, 16, 4.5, 21, 1.4), seg(21, 16, 24.5, 21, 1.4)), SILVER)
    c.paint(circle(14.5, 10.5, 10), SKY)
    c.paint(circle(14.5, 10.5, 8.2), PALE)
    c.paint(ring(14.5, 10.5, 3.8, 3.8, 1.3), BLUE)
    c.paint(circle(14.5, 10.5, 1.2), BLUE)


def icon_snare(c):
    drum(c, 14.5, 11, 10, 2.8, 18, SKY)
    for x in (7.5, 12, 17, 21.5):
        c.paint(rect(x - 0.6, 14, x + 0.6, 19), STEEL)
    c.paint(seg(4, 1.5, 17, 8.5, 1.6), WOOD)
    c.paint(seg(25, 1.5, 12, 8.5, 1.6), WOOD)


def icon_tom(c):
    drum(c, 21.5, 5, 6, 2.2, 13, SKY)
    drum(c, 8.5, 7, 7.5, 2.6, 19, SKY)
    c.paint(rect(5.5 - 0.6, 11, 5.5 + 0.6, 19.5), STEEL)
    c.paint(rect(11.5 - 0.6, 11, 11.5 + 0.6, 19.5), STEEL)
    c.paint(rect(21.5 - 0.6, 8, 21.5 + 0.6, 14), STEEL)


def icon_hihat(c):
    stand(c, 14.5, 3, 22, 7)
    cymbal(c, 14.5, 6.5, 12.5, 1.6)
    cymbal(c, 14.5, 9.8, 12.5, 1.6)
    c.paint(seg(14.5, 2, 14.5, 5, 1.2), SILVER)


def icon_cymbal(c):
    stand(c, 14.5, 8, 22, 7)
    c.paint(ellipse(14.5, 7, 13.5, 4.2), BRASS)
    c.paint(ring(14.5, 7, 10, 3, 0.7), GOLD)
    c.paint(ring(14.5, 7, 6.5, 2, 0.7), GOLD)
    c.paint(ellipse(14.5, 6.2, 2.6, 1.8), GOLD)


def icon_claps(c):
    left = rotated([(7.5, 9), (12.5, 9), (12.5, 21), (7.5, 21)], 10, 15, 22)
    right = rotated([(16.5, 9), (21.5, 9), (21.5, 21), (16.5, 21)], 19, 15, -22)
    c.paint(union(poly(left), seg(*rotated([(10, 9)], 10, 15, 22)[0], *rotated([(10, 8.2)], 10, 15, 22)[0], 5)), SKIN)
    c.paint(union(poly(right), seg(*rotated([(19, 9)], 19, 15, -22)[0], *rotated([(19, 8.2)], 19, 15, -22)[0], 5)), SKIN)
    c.paint(seg(*rotated([(7.6, 15)], 10, 15, 22)[0], *rotated([(5.2, 12)], 10, 15, 22)[0], 2.2), SKIN)
    c.paint(seg(*rotated([(21.4, 15)], 19, 15, -22)[0], *rotated([(23.8, 12)], 19, 15, -22)[0], 2.2), SKIN)
    c.paint(union(seg(14.5, 0.8, 14.5, 3.2, 1.3), seg(9.5, 2, 11, 4, 1.3), seg(19.5, 2, 18, 4, 1.3)), GOLD)


def conga(c, cx, top, rx, bottom):
    c.paint(union(ellipse(cx, top + (bottom - top) * 0.35, rx + 0.8, (bottom - top) * 0.45),
                  poly([(cx - rx, top), (cx + rx, top), (cx + rx * 0.7, bottom), (cx - rx * 0.7, bottom)])), WOOD)
    c.paint(ellipse(cx, bottom, rx * 0.7, 1.2), WOOD)
    c.paint(rect(cx - rx - 0.6, top + 1.2, cx + rx + 0.6, top + 2.2), SILVER)
    c.paint(ellipse(cx, top, rx, 1.8), SILVER)
    c.paint(ellipse(cx, top, rx - 0.8, 1.2), PALE)


def icon_conga(c):
    conga(c, 20.5, 4, 4.6, 20.5)
    conga(c, 9, 2.5, 5, 20.5)


def icon_bongos(c):
    c.paint(rect(12, 10.5, 18, 13.5), DARKWOOD)
    drum(c, 8, 8, 6, 2.2, 16, WOOD, bottom_rx=4.2)
    drum(c, 22, 9, 5, 1.9, 16, WOOD, bottom_rx=3.5)


def icon_tabla(c):
    c.paint(circle(9, 13.5, 7.5), SILVER)
    c.paint(ellipse(9, 8, 6, 2), STEEL)
    c.paint(ellipse(9, 8, 5.2, 1.5), PALE)
    c.paint(ellipse(9.8, 8, 1.6, 0.8), HOLE)
    drum(c, 21.5, 6, 4.5, 1.7, 20, WOOD, bottom_rx=5.2)
    c.paint(ellipse(21.5, 6, 1.4, 0.7), HOLE)
    for y in (10, 14, 18):
        c.paint(rect(17, y, 26.5, y + 0.8), DARKWOOD)


def icon_timbales(c):
    c.paint(union(seg(9, 12, 14.5, 15, 1.3), seg(21, 12, 14.5, 15, 1.3)), SILVER)
    stand(c, 14.5, 15, 22, 6)
    drum(c, 8.5, 6, 7, 2.3, 11.5, SILVER, hoop=WHITE)
    drum(c, 21.5, 7, 6, 2, 12, SILVER, hoop=WHITE)


def icon_ashiko(c):
    c.paint(poly([(6.5, 3), (22.5, 3), (18, 21), (11, 21)]), WOOD)
    c.paint(ellipse(14.5, 21, 3.5, 0.9), WOOD)
    zig = []
    for k in range(9):
        x = 7.5 + k * 1.75
        zig.append((x, 5.5 if k % 2 == 0 else 11))
    c.paint(polyline(zig, 0.9), DARKWOOD)
    c.paint(rect(8.5, 11, 20.5, 12.2), DARKWOOD)
    c.paint(ellipse(14.5, 3, 8, 2.2), SILVER)
    c.paint(ellipse(14.5, 3, 7.2, 1.6), PALE)


def icon_dumbeck(c):
    body = union(intersect(ellipse(14.5, 4, 8, 9.5), rect(0, 4, 29, 13)),
                 poly([(11.5, 11), (17.5, 11), (16, 16), (13, 16)]),
                 poly([(13, 15.5), (16, 15.5), (20, 21), (9, 21)]))
    c.paint(body, BRASS)
    c.paint(intersect(body, rect(0, 8, 29, 9.2)), DARKWOOD)
    c.paint(ellipse(14.5, 4, 8, 2.2), SILVER)
    c.paint(ellipse(14.5, 4, 7.2, 1.6), PALE)


def icon_udu(c):
    c.paint(rect(12, 1.5, 17, 6), CLAY)
    c.paint(ellipse(14.5, 1.8, 3.2, 1.2), CLAY)
    c.paint(ellipse(14.5, 1.8, 1.7, 0.6), HOLE)
    c.paint(circle(14.5, 13, 8.5), CLAY)
    c.paint(circle(19.5, 11.5, 2.3), HOLE)
    c.paint(arc(14.5, 13, 6.8, 110, 160, 1), (235, 150, 110))


def icon_cajon(c):
    c.paint(poly([(6, 4), (10, 1), (25, 1), (21, 4)]), WOOD)
    c.paint(poly([(21, 4), (25, 1), (25, 18), (21, 21)]), DARKWOOD)
    c.paint(rect(6, 4, 21, 21), WOOD)
    c.paint(circle(13.5, 12.5, 3.3), HOLE)
    c.paint(union(rect(6, 4, 21, 4.8), rect(6, 20.2, 21, 21), rect(6, 4, 6.8, 21), rect(20.2, 4, 21, 21)), DARKWOOD)


def icon_cabasa(c):
    c.paint(seg(19, 11, 27, 11, 3), WOOD)
    c.paint(rect(3, 4.5, 20, 17.5), STEEL)
    c.paint(ellipse(3, 11, 1.5, 6.5), STEEL)
    c.paint(ellipse(20, 11, 1.5, 6.5), STEEL)
    for row, y in enumerate((6.3, 9.3, 12.3, 15.3)):
        for col in range(6):
            x = 5 + col * 2.8 + (1.4 if row % 2 else 0)
            if x < 20:
                c.paint(circle(x, y, 1.05), WHITE)


def icon_cascara(c):
    drum(c, 11, 8, 9, 2.4, 18, SILVER, hoop=WHITE)
    c.paint(seg(27.5, 2.5, 20.5, 12, 1.8), WOOD)
    c.paint(union(seg(23.5, 15, 26, 17, 1.2), seg(23, 18, 26, 21, 1.2), seg(22.5, 19.5, 23, 21.5, 1.2)), GOLD)


def icon_cuica(c):
    c.paint(rect(4, 5.5, 20, 17.5), SILVER)
    c.paint(ellipse(4, 11.5, 1.8, 6), SILVER)
    c.paint(union(rect(8, 5.5, 9, 17.5), rect(14, 5.5, 15, 17.5)), STEEL)
    c.paint(seg(8, 11.5, 19, 11.5, 1.2), DARKWOOD)
    c.paint(ellipse(20, 11.5, 2.4, 6.2), WHITE)
    c.paint(ellipse(20, 11.5, 1.6, 5.4), PALE)
    c.paint(circle(20, 11.5, 0.9), DARKWOOD)
    c.paint(union(arc(21, 11.5, 4.5, -40, 40, 1.1), arc(21, 11.5, 7, -40, 40, 1.1)), GOLD)


def icon_bell(c):
    c.paint(seg(14.5, 0.8, 14.5, 4, 2.2), WOOD)
    body = union(intersect(ellipse(14.5, 11, 5, 7), rect(0, 4, 29, 11)),
                 poly([(9.5, 11), (19.5, 11), (23.5, 17.5), (5.5, 17.5)]),
                 ellipse(14.5, 17.5, 9, 1.6))
    c.paint(body, GOLD)
    c.paint(intersect(body, rect(0, 14.5, 29, 15.4)), BRASS)
    c.paint(circle(14.5, 20, 1.8), BRASS)


def icon_chimes(c):
    c.paint(rect(2, 1, 27, 3.2), WOOD)
    for k in range(8):
        x = 3.8 + k * 3.0
        length = 18.5 - k * 1.6
        c.paint(rect(x, 3.2, x + 0.6, 4.5), SILVER)
        c.paint(rect(x - 0.7, 4.5, x + 1.3, 4.5 + length), GOLD if k % 2 == 0 else BRASS)


def icon_tambourine(c):
    c.paint(ring(14.5, 11, 10, 10, 3), WOOD)
    for a in range(0, 360, 72):
        x = 14.5 + 8.5 * math.cos(math.radians(a - 90))
        y = 11 + 8.5 * math.sin(math.radians(a - 90))
        c.paint(circle(x, y, 2.4), HOLE)
        c.paint(circle(x, y, 1.7), SILVER)


def icon_frame(c):
    c.paint(ellipse(14.5, 12, 13, 7.5), DARKWOOD)
    c.paint(ellipse(14.5, 9.5, 13, 7.5), WOOD)
    c.paint(ellipse(14.5, 9.5, 11.8, 6.5), PALE)


def maraca(c, hx, hy, ex, ey, colour):
    c.paint(seg(hx, hy, ex, ey, 2), WOOD)
    c.paint(circle(hx, hy, 5), colour)
    c.paint(union(circle(hx - 1.5, hy - 1.5, 0.8), circle(hx + 1.5, hy + 0.5, 0.8), circle(hx - 0.5, hy + 2, 0.8)), WHITE)


def icon_shakers(c):
    maraca(c, 20, 6.5, 9.5, 20.5, GOLD)
    maraca(c, 9, 6.5, 19.5, 20.5, RED)


def icon_percussion(c):
    c.paint(seg(14.5, 0.5, 14.5, 3, 1), SILVER)
    c.paint(polyline([(12.5, 6.5), (14.5, 3), (24, 19.5), (5, 19.5), (11.5, 8.3)], 1.7), SILVER)
    c.paint(seg(27.5, 6, 19, 13.5, 1.3), WHITE)


def icon_misc(c):
    c.paint(circle(7, 15, 4.5), SKY)
    c.paint(rect(16, 11, 25, 20), GOLD)
    c.paint(poly([(14.5, 1.5), (20.5, 10.5), (8.5, 10.5)]), GREEN)


def icon_hits(c):
    pts = []
    for k in range(16):
        r = 10.5 if k % 2 == 0 else 4.6
        a = math.radians(k * 22.5 - 90)
        pts.append((14.5 + r * math.cos(a), 11 + r * math.sin(a)))
    c.paint(poly(pts), GOLD)
    c.paint(circle(14.5, 11, 3), WHITE)


def icon_stabs(c):
    c.paint(poly([(18, 0.5), (7.5, 12.5), (13.5, 12.5), (10, 21.5), (21.5, 8.5), (15.5, 8.5), (20.5, 0.5)]), GOLD)


def icon_user(c):
    c.paint(circle(14.5, 6, 4.3), PALE)
    c.paint(intersect(ellipse(14.5, 20.5, 8.5, 8), rect(0, 0, 29, 22)), PALE)


def icon_vox(c):
    c.paint(poly([(12, 11), (17, 11), (16, 21.5), (13, 21.5)]), STEEL)
    c.paint(ellipse(14.5, 6.5, 4.8, 5.3), SILVER)
    c.paint(union(rect(10, 5.5, 19, 6.2), rect(10, 8, 19, 8.7), rect(14.2, 1.5, 14.8, 11.5)), STEEL)
    c.paint(union(arc(14.5, 6.5, 7.5, -40, 40, 1.1), arc(14.5, 6.5, 10.5, -35, 35, 1.1),
                  arc(14.5, 6.5, 7.5, 140, 220, 1.1), arc(14.5, 6.5, 10.5, 145, 215, 1.1)), SKY)


def icon_beatbox(c):
    c.paint(intersect(ellipse(10, 11, 7.5, 5), rect(0, 0, 29, 11)), RED)
    c.paint(intersect(ellipse(10, 11, 7.5, 5.5), rect(0, 11, 29, 22)), (240, 100, 105))
    c.paint(intersect(ellipse(10, 11, 6.5, 1.3), rect(0, 0, 29, 22)), HOLE)
    c.paint(union(arc(13, 11, 6.5, -45, 45, 1.3), arc(13, 11, 9.5, -45, 45, 1.3), arc(13, 11, 12.5, -40, 40, 1.3)), GOLD)


def singer(c, cx, top, colour):
    c.paint(circle(cx, top + 2.8, 2.8), colour)
    c.paint(intersect(ellipse(cx, top + 13, 5, 6.5), rect(0, 0, 29, 22)), colour)
    c.paint(ellipse(cx, top + 3.5, 0.9, 1.1), HOLE)


def icon_choir(c):
    singer(c, 6.5, 6, SKY)
    singer(c, 22.5, 6, SKY)
    singer(c, 14.5, 3, PALE)


def icon_brass(c):
    c.paint(polyline([(7.5, 11.5), (7.5, 15.5), (18, 15.5), (18, 11.5)], 1.2), BRASS)
    c.paint(rect(3, 10, 21, 12.6), GOLD)
    c.paint(poly([(20, 10), (27.5, 4.5), (27.5, 18), (20, 12.6)]), GOLD)
    c.paint(ellipse(27.5, 11.25, 1.2, 6.75), BRASS)
    c.paint(rect(1, 10.4, 3.5, 12.2), SILVER)
    for x in (9, 12, 15):
        c.paint(rect(x, 5.5, x + 1.6, 10), GOLD)
        c.paint(rect(x - 0.5, 4.6, x + 2.1, 5.8), SILVER)


def icon_horns(c):
    c.paint(ring(11, 11, 8.2, 8.2, 1.8), GOLD)
    c.paint(ring(11, 11, 4.6, 4.6, 1.4), BRASS)
    c.paint(poly([(16, 15), (18.5, 12.5), (28, 17.5), (24, 21.5)]), GOLD)
    c.paint(ellipse(26, 19.5, 1.4, 2.8), BRASS)
    c.paint(seg(5, 5, 2, 2.5, 1.3), SILVER)


def icon_guitar(c):
    c.paint(rect(15, 10.7, 25.5, 13.3), DARKWOOD)
    c.paint(poly([(25, 9.5), (28.5, 9), (28.5, 15), (25, 14.5)]), DARKWOOD)
    for y in (9.3, 14.7):
        for x in (26.2, 27.8):
            c.paint(circle(x, y, 0.7), SILVER)
    c.paint(union(circle(8, 12, 6.8), circle(15.5, 12, 4.8), rect(8, 8, 15.5, 16)), WOOD)
    c.paint(circle(12, 12, 2.3), HOLE)
    c.paint(rect(3.5, 10.5, 5, 13.5), DARKWOOD)
    c.paint(rect(4, 11.8, 26, 12.2), WHITE)


def icon_bass(c):
    c.paint(circle(6.5, 8, 2.6), WHITE)
    c.paint(arc(11.5, 9, 5.5, 180, 420, 2.3), WHITE)
    x_end = 11.5 + 5.5 * math.cos(math.radians(60))
    y_end = 9 + 5.5 * math.sin(math.radians(60))
    c.paint(seg(x_end, y_end, 4.5, 20.5, 2.1), WHITE)
    c.paint(union(circle(22, 6.5, 1.6), circle(22, 12.5, 1.6)), WHITE)


def icon_strings(c):
    c.paint(seg(18, 0.8, 26.5, 20.5, 1.2), DARKWOOD)
    c.paint(seg(19.6, 1.6, 27.8, 19.8, 0.7), WHITE)
    c.paint(rect(11, 0.5, 13.2, 7), DARKWOOD)
    c.paint(circle(12.1, 1.2, 1.3), DARKWOOD)
    c.paint(union(ellipse(12, 9.5, 4.6, 4), ellipse(12, 16.5, 5.6, 5), rect(9.5, 11, 14.5, 14)), WOOD)
    c.paint(union(seg(9.6, 12, 9.6, 15.5, 0.8), seg(14.4, 12, 14.4, 15.5, 0.8)), HOLE)
    c.paint(rect(10.5, 17.5, 13.5, 18.5), HOLE)
    c.paint(rect(11.9, 1, 12.3, 18), WHITE)


def icon_piano(c):
    c.paint(rect(1.5, 4, 27.5, 20), STEEL)
    c.paint(rect(2.5, 5, 26.5, 19), WHITE)
    key = 24.0 / 7.0
    for k in range(1, 7):
        x = 2.5 + k * key
        c.paint(rect(x - 0.35, 5, x + 0.35, 19), STEEL)
    for k in (1, 2, 4, 5, 6):
        x = 2.5 + k * key
        c.paint(rect(x - 1.15, 5, x + 1.15, 13), INK)


def icon_synth(c):
    c.paint(rect(1.5, 2.5, 27.5, 19.5), SKY)
    c.paint(rect(2.8, 3.8, 26.2, 18.2), NAVY)
    wave = [(4, 11)]
    for k in range(1, 33):
        t = k / 32.0
        wave.append((4 + t * 13, 11 - 4.2 * math.sin(t * 2 * math.pi)))
    wave += [(17, 15), (24.8, 7), (24.8, 15)]
    c.paint(polyline(wave, 1.3), GOLD)


def icon_organ(c):
    heights = [10, 7, 4, 1, 4, 7, 10]
    for k, top in enumerate(heights):
        x = 3 + k * 3.5
        c.paint(rect(x, top, x + 2.7, 18), SILVER if k % 2 else WHITE)
        c.paint(poly([(x + 0.4, 15.5), (x + 2.3, 15.5), (x + 1.35, 13.8)]), HOLE)
    c.paint(rect(1.5, 18, 27.5, 21.5), WOOD)


def icon_export(c):
    c.paint(polyline([(4, 9), (4, 20), (21, 20), (21, 15)], 1.8), WHITE)
    c.paint(seg(9.5, 14.5, 22, 4, 2.2), GREEN)
    c.paint(poly([(26.5, 0.5), (17, 1.8), (25, 9.5)]), GREEN)


CATEGORY_ICONS = {
    "icon_group_ashiko": icon_ashiko,
    "icon_group_bass": icon_bass,
    "icon_group_beatbox": icon_beatbox,
    "icon_group_bell": icon_bell,
    "icon_group_bongos": icon_bongos,
    "icon_group_brass": icon_brass,
    "icon_group_cabasa": icon_cabasa,
    "icon_group_cajon": icon_cajon,
    "icon_group_cascara": icon_cascara,
    "icon_group_chimes": icon_chimes,
    "icon_group_choir": icon_choir,
    "icon_group_claps": icon_claps,
    "icon_group_conga": icon_conga,
    "icon_group_cuicas": icon_cuica,
    "icon_group_cymbal": icon_cymbal,
    "icon_group_dumbeck": icon_dumbeck,
    "icon_group_export": icon_export,
    "icon_group_frame": icon_frame,
    "icon_group_guitar": icon_guitar,
    "icon_group_hihat": icon_hihat,
    "icon_group_hits": icon_hits,
    "icon_group_horns": icon_horns,
    "icon_group_kick": icon_kick,
    "icon_group_misc": icon_misc,
    "icon_group_organ": icon_organ,
    "icon_group_percussion": icon_percussion,
    "icon_group_piano": icon_piano,
    "icon_group_shakers": icon_shakers,
    "icon_group_snare": icon_snare,
    "icon_group_stabs": icon_stabs,
    "icon_group_strings": icon_strings,
    "icon_group_synth": icon_synth,
    "icon_group_tabla": icon_tabla,
    "icon_group_tambourine": icon_tambourine,
    "icon_group_timables": icon_timbales,
    "icon_group_tom": icon_tom,
    "icon_group_udu": icon_udu,
    "icon_group_user": icon_user,
    "icon_group_vox": icon_vox,
}


# ---------------------------------------------------------------- mode icons
# Each picture takes a palette: "lcd" (light, for the LCD's dark header) or
# "tree" (outlined, for the desktop's file trees).

PALETTES = {
    "lcd": {"line": WHITE, "fill": SKY, "accent": GOLD, "back": NAVY, "dim": STEEL},
    "tree": {"line": (62, 118, 200), "fill": (150, 205, 240), "accent": (245, 165, 35), "back": WHITE, "dim": STEEL},
}


def mode_fx(c, w, h, p):
    c.paint(rect(0, 0, w, h), p["line"])
    c.paint(rect(1, 1, w - 1, h - 1), p["fill"])
    ink = p["back"] if p is PALETTES["lcd"] else WHITE
    top = (h - 10) // 2
    c.paint(union(text(2, top, "F", 2), text(9, top, "X", 2)), ink)


def mode_instrument(c, w, h, p):
    cx = w / 2.0
    top = 6.5
    c.paint(union(rect(1.5, top, w - 1.5, h - 1.5), ellipse(cx, h - 1.5, cx - 1.5, 1.2)), p["line"])
    c.paint(rect(2.5, top + 1, w - 2.5, h - 2.3), p["fill"])
    for x in (4.5, cx, w - 4.5):
        c.paint(rect(x - 0.5, top + 1.5, x + 0.5, h - 1.5), p["line"])
    c.paint(ellipse(cx, top, cx - 1.5, 1.8), p["line"])
    c.paint(ellipse(cx, top, cx - 2.6, 1.0), PALE)
    c.paint(seg(1.5, 0.8, 11.5, 5.2, 1.3), p["accent"])
    c.paint(seg(w - 1.5, 0.8, w - 11.5, 5.2, 1.3), p["accent"])


def mode_kit(c, w, h, p):
    c.paint(union(seg(3.5, 2.5, 3.5, h - 0.5, 1), seg(w - 3.5, 2.5, w - 3.5, h - 0.5, 1)), p["dim"])
    c.paint(union(ellipse(3.5, 2.5, 3.2, 1.1), ellipse(w - 3.5, 2.5, 3.2, 1.1)), p["accent"])
    cx = w / 2.0
    c.paint(circle(cx, h - 5.5, 5.2), p["line"])
    c.paint(circle(cx, h - 5.5, 4), p["fill"])
    c.paint(circle(cx, h - 5.5, 1.5), p["line"])
    c.paint(rect(cx - 3, 1.5, cx + 3, 4.8), p["line"])
    c.paint(rect(cx - 2.2, 2.2, cx + 2.2, 4.1), p["fill"])


def mode_pattern(c, w, h, p):
    lit = {(0, 0), (2, 0), (1, 1), (3, 1), (0, 2), (2, 2)}
    cw = (w - 1) / 4.0
    ch = (h - 1) / 3.0
    for row in range(3):
        for col in range(4):
            x0 = 0.5 + col * cw
            y0 = 0.5 + row * ch
            box = rect(x0 + 0.3, y0 + 0.3, x0 + cw - 0.7, y0 + ch - 0.7)
            c.paint(box, p["line"])
            c.paint(rect(x0 + 1.3, y0 + 1.3, x0 + cw - 1.7, y0 + ch - 1.7), p["accent"] if (col, row) in lit else p["back"])


def mode_sample(c, w, h, p):
    mid = h / 2.0
    heights = [1.5, 3, 6, 4, 7.2, 5, 3.5, 5.5, 2.5, 4, 1.5, 2.5, 1]
    n = len(heights)
    step = (w - 1.0) / n
    for k, a in enumerate(heights):
        x = 0.5 + k * step
        c.paint(rect(x + 0.2, mid - a, x + step - 0.2, mid + a), p["fill"] if k % 2 else p["line"])
    c.paint(rect(0, mid - 0.3, w, mid + 0.3), p["line"])


def mode_song(c, w, h, p):
    sx = w / 16.0
    sy = h / 15.0
    col = p["line"]
    c.paint(poly([(4 * sx, 2 * sy), (14.5 * sx, 0.5 * sy), (14.5 * sx, 3.6 * sy), (4 * sx, 5.1 * sy)]), col)
    c.paint(union(rect(4 * sx, 2 * sy, 5.4 * sx, 12 * sy), rect(13.1 * sx, 0.5 * sy, 14.5 * sx, 10.5 * sy)), col)
    c.paint(union(ellipse(2.9 * sx, 12.2 * sy, 2.4 * sx, 1.9 * sy), ellipse(12 * sx, 10.7 * sy, 2.4 * sx, 1.9 * sy)), p["accent"])


def mode_settings(c, w, h, p):
    cx, cy = w / 2.0, h / 2.0
    teeth = []
    for k in range(8):
        a = math.radians(k * 45)
        teeth.append(seg(cx + 4.5 * math.cos(a), cy + 4.5 * math.sin(a), cx + 6.3 * math.cos(a), cy + 6.3 * math.sin(a), 2.4))
    c.paint(union(circle(cx, cy, 5), *teeth), p["line"])
    c.paint(circle(cx, cy, 2.2), None)


# ---------------------------------------------------------------- header and store icons

def top_arrow(c, w, h):
    c.paint(poly([(0, 4.5), (2.5, 0.5), (5, 4.5)]), WHITE)


def battery(level):
    def draw(c, w, h):
        c.paint(rect(1.5, 0, 3.5, 1.5), WHITE)
        c.paint(rect(0, 1.5, 5, 16), WHITE)
        c.paint(rect(1, 2.5, 4, 15), None)
        top = 15 - 12.5 * level
        c.paint(rect(1, top, 4, 15), GREEN if level > 0.3 else RED)
    return draw


def store_user(c, w, h):
    c.paint(poly([(0.5, 3), (5.5, 3), (7, 4.5), (14.5, 4.5), (14.5, 15), (0.5, 15)]), SKY)
    c.paint(text(6, 7, "U"), NAVY)


def store_factory(c, w, h):
    c.paint(rect(0.5, 1.5, 14.5, 15), SILVER)
    c.paint(rect(2, 3, 13, 6), NAVY)
    for x in (2, 6, 10):
        for y in (7.5, 11):
            c.paint(rect(x, y, x + 3, y + 2.5), WHITE if (x, y) != (6, 7.5) else GOLD)


def store_sd(digit):
    def draw(c, w, h):
        c.paint(poly([(1, 0), (11, 0), (14, 3), (14, 16), (1, 16)]), SKY)
        for x in (3, 5.5, 8):
            c.paint(rect(x, 1, x + 1.5, 4.5), GOLD)
        c.paint(text(2, 8, "SD" + digit), NAVY)
    return draw


def mode_icon(picture, palette):
    return lambda c, w, h: picture(c, w, h, PALETTES[palette])


OTHER_ICONS = {
    # desktop file-tree item icons
    "icon_mode_fx": (17, 17, mode_icon(mode_fx, "tree")),
    "icon_mode_instrument": (17, 15, mode_icon(mode_instrument, "tree")),
    "icon_mode_kit": (17, 15, mode_icon(mode_kit, "tree")),
    "icon_mode_pattern": (18, 16, mode_icon(mode_pattern, "tree")),
    "icon_mode_sample": (17, 16, mode_icon(mode_sample, "tree")),
    "icon_mode_song": (16, 15, mode_icon(mode_song, "tree")),
    # LCD header icons
    "icon_mode_settings": (17, 15, mode_icon(mode_settings, "lcd")),
    "icon_top_fx": (17, 17, mode_icon(mode_fx, "lcd")),
    "icon_top_instrument": (17, 15, mode_icon(mode_instrument, "lcd")),
    "icon_top_kit": (17, 15, mode_icon(mode_kit, "lcd")),
    "icon_top_pattern": (18, 16, mode_icon(mode_pattern, "lcd")),
    "icon_top_sample": (17, 16, mode_icon(mode_sample, "lcd")),
    "icon_top_song": (18, 16, mode_icon(mode_song, "lcd")),
    "icon_top_arrow": (5, 5, top_arrow),
    "icon_top_fullbattery": (5, 16, battery(1.0)),
    "icon_top_seventyfivebattery": (5, 16, battery(0.75)),
    "icon_top_halfbattery": (5, 16, battery(0.5)),
    "icon_top_lowbattery": (5, 16, battery(0.2)),
    "icon_top_app": (15, 16, store_user),
    "icon_top_device": (15, 16, store_factory),
    "icon_top_sd1": (15, 16, store_sd("1")),
    "icon_top_sd2": (15, 16, store_sd("2")),
}


def image_bang_down(c, w, h):
    """A pressed panel key: a rounded key cap with a lit edge."""
    c.paint(union(rect(3, 1, w - 3, h - 1), rect(1, 3, w - 1, h - 3),
                  circle(3, 3, 2), circle(w - 3, 3, 2), circle(3, h - 3, 2), circle(w - 3, h - 3, 2)), INK)
    c.paint(union(rect(4, 3, w - 4, h - 3), rect(3, 4, w - 3, h - 4)), (60, 66, 80))
    c.paint(rect(6, h - 7, w - 6, h - 5), (255, 120, 40))
    c.paint(rect(8, 7, w - 8, 9), (90, 98, 116))


def render_all():
    images = {}
    for name, draw in CATEGORY_ICONS.items():
        c = Canvas(29, 22)
        draw(c)
        images[name] = c.rgba()
    for name, (w, h, draw) in OTHER_ICONS.items():
        c = Canvas(w, h)
        draw(c, w, h)
        images[name] = c.rgba()
    c = Canvas(68, 35)
    image_bang_down(c, 68, 35)
    images["image_bang_down"] = c.rgba()
    return images


def preview(images, path, scale=6):
    names = sorted(images)
    cols = 8
    cell_w, cell_h = 70 * scale // 2, 38 * scale // 2
    rows = (len(names) + cols - 1) // cols
    sheet = [[(37, 60, 97, 255)] * (cols * cell_w * 2) for _ in range(rows * cell_h)]
    for k, name in enumerate(names):
        img = images[name]
        for half, back in ((0, (37, 60, 97)), (1, (250, 250, 250))):
            ox = (k % cols) * cell_w * 2 + half * cell_w + 4
            oy = (k // cols) * cell_h + 4
            s = scale // 2 if len(img[0]) > 40 else scale
            for y in range(cell_h - 8):
                for x in range(cell_w - 8):
                    sx, sy = x // s, y // s
                    if sy < len(img) and sx < len(img[0]):
                        r, g, b, a = img[sy][sx]
                        col = tuple(round((r * a + back[i] * (255 - a)) / 255) for i, r in enumerate((r, g, b)))
                        sheet[oy + y][ox + x] = col + (255,)
                    else:
                        sheet[oy + y][ox + x] = back + (255,)
    write_png(path, sheet)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "firmware", "lcd", "icons"))
    parser.add_argument("--preview", help="also write an enlarged contact sheet to this file")
    args = parser.parse_args()

    images = render_all()
    os.makedirs(args.out, exist_ok=True)
    for name, pixels in images.items():
        write_png(os.path.join(args.out, name + ".png"), pixels)
    if args.preview:
        preview(images, args.preview)
    print("wrote %d images to %s" % (len(images), os.path.normpath(args.out)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
