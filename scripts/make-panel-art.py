#!/usr/bin/python3
"""Draws all front-panel artwork of the desktop program.

Writes, at the pixel sizes the panel code expects:
  desktop/resources/*.png   keys, pads, track keys, transport keys, slider parts,
                            title-bar buttons, the LCD glass overlay, browse icons
                            and the about picture (compiled into the program)
  data/factory/skins/*.png  the full 1012 x 745 panel pictures ("Black", "Silver")

Everything is drawn here from simple shapes: each picture is rendered at four
times its size and reduced, so edges are smooth. Needs Python 3 with Pillow
(Debian: python3-pil) and the Liberation fonts (fonts-liberation2).

    scripts/make-panel-art.py [--root DIR] [--preview FILE]

--preview also writes the Black skin with every key and pad laid over it at its
place on the panel, for looking the result over.
"""

import argparse
import math
import os
import random

from PIL import Image, ImageDraw, ImageFilter, ImageFont, ImageChops

SS = 4  # supersampling factor

FONT_DIRS = ["/usr/share/fonts/truetype/liberation2", "/usr/share/fonts/truetype/liberation"]


def font(size, bold=True):
    name = "LiberationSans-Bold.ttf" if bold else "LiberationSans-Regular.ttf"
    for d in FONT_DIRS:
        path = os.path.join(d, name)
        if os.path.exists(path):
            return ImageFont.truetype(path, int(round(size * SS)))
    raise SystemExit("Liberation fonts not found (install fonts-liberation2)")


# ------------------------------------------------------------------ helpers

def canvas(w, h, colour=(0, 0, 0, 0)):
    return Image.new("RGBA", (w * SS, h * SS), colour)


def finish(img, w, h):
    return img.resize((w, h), Image.LANCZOS)


def s(v):
    return int(round(v * SS))


def box(x0, y0, x1, y1):
    return [s(x0), s(y0), s(x1), s(y1)]


def vgradient(size, top, bottom):
    """A vertical gradient image of the given (supersampled) size."""
    w, h = size
    col = Image.new("RGBA", (1, h))
    for y in range(h):
        t = y / max(1, h - 1)
        col.putpixel((0, y), tuple(int(round(top[i] + (bottom[i] - top[i]) * t)) for i in range(3)) + (255,))
    return col.resize((w, h))


def rounded_mask(size, rect, radius):
    m = Image.new("L", size, 0)
    ImageDraw.Draw(m).rounded_rectangle(rect, radius=radius, fill=255)
    return m


def paste_gradient(img, rect, radius, top, bottom):
    g = vgradient(img.size, top, bottom)
    img.paste(g, (0, 0), rounded_mask(img.size, rect, radius))


def shadow(img, rect, radius, offset=2.0, blur=2.5, alpha=150):
    layer = Image.new("RGBA", img.size, (0, 0, 0, 0))
    r = [rect[0], rect[1] + s(offset), rect[2], rect[3] + s(offset)]
    ImageDraw.Draw(layer).rounded_rectangle(r, radius=radius, fill=(0, 0, 0, alpha))
    layer = layer.filter(ImageFilter.GaussianBlur(s(blur)))
    img.alpha_composite(layer)


def glow(img, shape_fn, colour, blur, alpha=255):
    layer = Image.new("RGBA", img.size, (0, 0, 0, 0))
    shape_fn(ImageDraw.Draw(layer), colour[:3] + (alpha,))
    layer = layer.filter(ImageFilter.GaussianBlur(s(blur)))
    img.alpha_composite(layer)


def text_centre(draw, cx, cy, text, fnt, fill):
    l, t, r, b = draw.textbbox((0, 0), text, font=fnt)
    draw.text((cx - (r - l) / 2 - l, cy - (b - t) / 2 - t), text, font=fnt, fill=fill)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


def save(img, path, rgb=False):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if rgb:
        bg = Image.new("RGBA", img.size, (0, 0, 0, 255))
        bg.alpha_composite(img)
        img = bg.convert("RGB")
    img.save(path, optimize=True)


# ------------------------------------------------------------------ palette

AMBER = (255, 170, 40)
GREEN = (90, 235, 120)
RED = (255, 62, 56)
CYAN = (70, 215, 255)
VIOLET = (190, 120, 255)
WHITE = (235, 238, 244)
LEGEND = (150, 156, 168)

KEY_TOP = (74, 77, 85)
KEY_BOTTOM = (40, 42, 48)
KEY_DOWN_TOP = (46, 48, 54)
KEY_DOWN_BOTTOM = (32, 33, 38)


# ------------------------------------------------------------------ keycaps

def keycap(w, h, state, label=None, led=None, face=None, label_size=11, icon=None,
           led_style="bar", radius=5, label_colour=WHITE, label_dy=0.0):
    """A hardware key inside (x0, y0, x1, y1) of a w x h picture.

    state: "off", "down" or "on". led: the lamp colour or None. icon: a function
    (draw, cx, cy, colour) drawing a symbol in the key's face.
    """
    x0, y0, x1, y1 = face if face else (2, 1.5, w - 2, h - 3.5)
    img = canvas(w, h)
    down = state == "down"
    dy = 0.8 if down else 0.0
    rect = box(x0, y0 + dy, x1, y1 + dy)
    shadow(img, rect, s(radius), offset=0.6 if down else 1.6, blur=1.2 if down else 1.8, alpha=170)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle(rect, radius=s(radius), fill=(12, 12, 15, 255))
    inner = box(x0 + 0.8, y0 + 0.8 + dy, x1 - 0.8, y1 - 0.8 + dy)
    top, bottom = (KEY_DOWN_TOP, KEY_DOWN_BOTTOM) if down else (KEY_TOP, KEY_BOTTOM)
    paste_gradient(img, inner, s(radius - 0.8), top, bottom)
    d = ImageDraw.Draw(img)
    # top edge highlight
    d.rounded_rectangle(box(x0 + 1.5, y0 + 1.2 + dy, x1 - 1.5, y0 + 2.4 + dy), radius=s(0.6),
                        fill=(255, 255, 255, 28 if down else 48))
    lit = state == "on"
    cx = (x0 + x1) / 2
    label_cy = (y0 + y1) / 2 + dy + label_dy
    if led is not None:
        if led_style == "bar":
            lw = min(18.0, (x1 - x0) * 0.42)
            ly = y0 + 4.0 + dy
            lrect = box(cx - lw / 2, ly, cx + lw / 2, ly + 2.4)
            if lit:
                glow(img, lambda dr, c: dr.rounded_rectangle(lrect, radius=s(1.2), fill=c), led, 2.4, 230)
            d = ImageDraw.Draw(img)
            d.rounded_rectangle(lrect, radius=s(1.2), fill=(led if lit else mix(led, (25, 25, 28), 0.78)) + (255,))
            if lit:
                d.rounded_rectangle(box(cx - lw / 2 + 2, ly + 0.5, cx + lw / 2 - 2, ly + 1.3), radius=s(0.5),
                                    fill=(255, 255, 255, 170))
            label_cy += 2.5
        else:  # dot at the left
            r = 2.2
            lx = x0 + 7.0
            ly = label_cy
            e = box(lx - r, ly - r, lx + r, ly + r)
            if lit:
                glow(img, lambda dr, c: dr.ellipse(e, fill=c), led, 2.5, 240)
            d = ImageDraw.Draw(img)
            d.ellipse(e, fill=(led if lit else mix(led, (25, 25, 28), 0.78)) + (255,))
            cx += 4.0
    d = ImageDraw.Draw(img)
    colour = label_colour if not lit or led is None else mix(label_colour, led, 0.35)
    if down:
        colour = mix(colour, (120, 120, 120), 0.3)
    if icon is not None:
        icon(d, s(cx), s(label_cy), colour + (255,))
    elif label:
        text_centre(d, s(cx), s(label_cy), label, font(label_size), colour + (255,))
    return finish(img, w, h)


# ------------------------------------------------------------------ pads

PAD_LABELS = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B", "C"]
PAD_SIZES = {0: (100, 101), 1: (97, 114), 3: (97, 114), 10: (97, 114), 6: (96, 114), 8: (96, 114),
             9: (95, 101)}
SHARPS = {1, 3, 6, 8, 10}


def pad(index, state):
    w, h = PAD_SIZES.get(index, (96, 101))
    sharp = index in SHARPS
    if sharp:
        x0, y0, x1, y1 = 5, 3, w - 5, 83
    else:
        x0, y0, x1, y1 = 4, 4, w - 4, h - 5
    img = canvas(w, h)
    down = state == "down"
    lit = state == "on"
    dy = 1.0 if down else 0.0
    radius = s(11)
    rect = box(x0, y0 + dy, x1, y1 + dy)
    shadow(img, rect, radius, offset=1.0 if down else 2.6, blur=1.6 if down else 2.8, alpha=190)
    tint = AMBER if not sharp else (255, 128, 48)
    if lit:
        glow(img, lambda dr, c: dr.rounded_rectangle(rect, radius=radius, fill=c), tint, 3.2, 200)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle(rect, radius=radius, fill=(10, 10, 12, 255))
    # the lit ring of a backlit rubber pad
    ring = box(x0 + 1.0, y0 + 1.0 + dy, x1 - 1.0, y1 - 1.0 + dy)
    d.rounded_rectangle(ring, radius=s(10), fill=(tint if lit else (30, 31, 36)) + (255,))
    face = box(x0 + 3.2, y0 + 3.2 + dy, x1 - 3.2, y1 - 3.2 + dy)
    if sharp:
        top, bottom = ((44, 45, 51), (28, 29, 33)) if not down else ((32, 33, 37), (22, 22, 26))
    else:
        top, bottom = ((64, 66, 73), (40, 41, 47)) if not down else ((44, 45, 50), (30, 31, 35))
    if lit:
        top, bottom = mix(top, tint, 0.22), mix(bottom, tint, 0.12)
    paste_gradient(img, face, s(8.5), top, bottom)
    d = ImageDraw.Draw(img)
    # soft sheen across the upper face
    sheen = Image.new("RGBA", img.size, (0, 0, 0, 0))
    ImageDraw.Draw(sheen).ellipse(box(x0 + 6, y0 - 18 + dy, x1 - 6, y0 + (y1 - y0) * 0.45 + dy),
                                  fill=(255, 255, 255, 16 if not down else 8))
    sheen = sheen.filter(ImageFilter.GaussianBlur(s(3)))
    mask = rounded_mask(img.size, face, s(8.5))
    img.paste(Image.alpha_composite(img, sheen), (0, 0), mask)
    d = ImageDraw.Draw(img)
    label_colour = (255, 230, 190) if lit else (150, 154, 164)
    d.text((s(x0 + 8), s(y1 - 17 + dy)), PAD_LABELS[index], font=font(10), fill=label_colour + (255,))
    return finish(img, w, h)


# ------------------------------------------------------------------ icons for keys

def icon_play(d, cx, cy, c):
    r = s(8)
    d.polygon([(cx - r * 0.6, cy - r), (cx - r * 0.6, cy + r), (cx + r, cy)], fill=c)


def icon_stop(d, cx, cy, c):
    r = s(7)
    d.rectangle([cx - r, cy - r, cx + r, cy + r], fill=c)


def icon_record(d, cx, cy, c):
    r = s(7.5)
    d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=c)


def icon_start(d, cx, cy, c):
    r = s(6)
    d.rectangle([cx - r - s(3), cy - r, cx - r - s(1), cy + r], fill=c)
    d.polygon([(cx + r, cy - r), (cx + r, cy + r), (cx - r, cy)], fill=c)


def icon_back(d, cx, cy, c):
    r = s(6)
    d.polygon([(cx, cy - r), (cx, cy + r), (cx - r * 1.4, cy)], fill=c)
    d.polygon([(cx + r * 1.4, cy - r), (cx + r * 1.4, cy + r), (cx, cy)], fill=c)


def icon_forward(d, cx, cy, c):
    r = s(6)
    d.polygon([(cx - r * 1.4, cy - r), (cx - r * 1.4, cy + r), (cx, cy)], fill=c)
    d.polygon([(cx, cy - r), (cx, cy + r), (cx + r * 1.4, cy)], fill=c)


def arrow_icon(direction, size=6):
    def draw(d, cx, cy, c):
        r = s(size)
        if direction == "up":
            pts = [(cx - r, cy + r * 0.5), (cx + r, cy + r * 0.5), (cx, cy - r * 0.7)]
        elif direction == "down":
            pts = [(cx - r, cy - r * 0.5), (cx + r, cy - r * 0.5), (cx, cy + r * 0.7)]
        elif direction == "left":
            pts = [(cx + r * 0.5, cy - r), (cx + r * 0.5, cy + r), (cx - r * 0.7, cy)]
        else:
            pts = [(cx - r * 0.5, cy - r), (cx - r * 0.5, cy + r), (cx + r * 0.7, cy)]
        d.polygon(pts, fill=c)
    return draw


def labelled_icon(icon, text, size=8, gap=9):
    def draw(d, cx, cy, c):
        icon(d, cx, cy - s(gap / 2), c)
        text_centre(d, cx, cy + s(gap), text, font(size), c)
    return draw


# ------------------------------------------------------------------ sliders

def master_track():
    w, h = 31, 174
    img = canvas(w, h, (0, 0, 0, 255))
    d = ImageDraw.Draw(img)
    segments = 29
    for i in range(segments):
        y0 = 3 + i * (h - 6) / segments
        y1 = y0 + (h - 6) / segments - 1.6
        t = i / (segments - 1)
        c = RED if t < 0.12 else (AMBER if t < 0.3 else mix((120, 230, 120), (60, 190, 235), (t - 0.3) / 0.7))
        d.rounded_rectangle(box(6, y0, w - 6, y1), radius=s(0.8), fill=c + (255,))
    return finish(img, w, h)


def master_thumb():
    w, h = 29, 7
    img = canvas(w, h, (0, 0, 0, 255))
    paste_gradient(img, box(0.5, 0.5, w - 0.5, h - 0.5), s(1.5), (236, 238, 242), (150, 154, 162))
    d = ImageDraw.Draw(img)
    d.rectangle(box(2, 3, w - 2, 4), fill=(40, 40, 44, 255))
    return finish(img, w, h)


def mod_thumb():
    w, h = 46, 13
    img = canvas(w, h)
    rect = box(6, 0.8, w - 6, h - 1.2)
    shadow(img, rect, s(3), offset=1, blur=1.2, alpha=180)
    paste_gradient(img, rect, s(3), (228, 230, 236), (128, 132, 140))
    d = ImageDraw.Draw(img)
    d.rectangle(box(w / 2 - 0.8, 2, w / 2 + 0.8, h - 3), fill=(30, 30, 34, 255))
    d.rectangle(box(w / 2 - 6, 4.5, w / 2 - 4.8, h - 5.5), fill=(90, 92, 98, 255))
    d.rectangle(box(w / 2 + 4.8, 4.5, w / 2 + 6, h - 5.5), fill=(90, 92, 98, 255))
    return finish(img, w, h)


# ------------------------------------------------------------------ title bar

def title_button(kind, state):
    w, h = 17, 13
    img = canvas(w, h)
    paste_gradient(img, box(0, 0, w, h), 0, (17, 17, 17), (50, 50, 50))
    colour = {"close": (232, 84, 72), "min": (236, 180, 60), "max": (96, 200, 92)}[kind]
    if state == "hilit":
        colour = mix(colour, (255, 255, 255), 0.3)
    elif state == "press":
        colour = mix(colour, (0, 0, 0), 0.4)
    d = ImageDraw.Draw(img)
    r = 4.6
    cx, cy = 7.5, 6.5
    d.ellipse(box(cx - r - 0.6, cy - r - 0.6, cx + r + 0.6, cy + r + 0.6), fill=(10, 10, 10, 255))
    d.ellipse(box(cx - r, cy - r, cx + r, cy + r), fill=colour + (255,))
    if state != "off":
        c = (40, 20, 20, 255)
        if kind == "close":
            d.line(box(cx - 2, cy - 2, cx + 2, cy + 2), fill=c, width=s(1.1))
            d.line(box(cx - 2, cy + 2, cx + 2, cy - 2), fill=c, width=s(1.1))
        elif kind == "min":
            d.line(box(cx - 2.4, cy, cx + 2.4, cy), fill=c, width=s(1.1))
        else:
            d.line(box(cx - 2.4, cy, cx + 2.4, cy), fill=c, width=s(1.1))
            d.line(box(cx, cy - 2.4, cx, cy + 2.4), fill=c, width=s(1.1))
    return finish(img, w, h)


# ------------------------------------------------------------------ overlay

def overlay():
    w, h = 598, 254
    img = canvas(w, h)
    # a diagonal sheen over the upper left of the glass
    sheen = Image.new("RGBA", img.size, (0, 0, 0, 0))
    ImageDraw.Draw(sheen).polygon([(0, 0), (s(330), 0), (s(150), s(h)), (0, s(h))], fill=(255, 255, 255, 15))
    ImageDraw.Draw(sheen).polygon([(s(340), 0), (s(372), 0), (s(192), s(h)), (s(160), s(h))],
                                  fill=(255, 255, 255, 9))
    sheen = sheen.filter(ImageFilter.GaussianBlur(s(6)))
    img.alpha_composite(sheen)
    d = ImageDraw.Draw(img)
    # bright top edge and faint glass rim
    d.rounded_rectangle(box(1, 1, w - 1, h - 1), radius=s(7), outline=(255, 255, 255, 30), width=s(1))
    d.line(box(10, 1.5, w - 10, 1.5), fill=(255, 255, 255, 60), width=s(1))
    return finish(img, w, h)


# ------------------------------------------------------------------ browse icons

def browse_icon(w, h, text, symbol):
    img = canvas(w, h)
    d = ImageDraw.Draw(img)
    c = (255, 190, 90, 255)
    symbol(d, s(w / 2), s(11), c)
    text_centre(d, s(w / 2), s(25), text, font(8), (220, 224, 232, 255))
    return finish(img, w, h)


def sym_folder(d, cx, cy, c):
    d.rounded_rectangle([cx - s(9), cy - s(6), cx + s(9), cy + s(7)], radius=s(1.5), fill=c)
    d.rectangle([cx - s(9), cy - s(8), cx - s(2), cy - s(5)], fill=c)


def sym_note(d, cx, cy, c):
    d.ellipse([cx - s(7), cy + s(1), cx - s(1), cy + s(7)], fill=c)
    d.rectangle([cx - s(2), cy - s(8), cx, cy + s(4)], fill=c)
    d.polygon([(cx, cy - s(8)), (cx + s(7), cy - s(5)), (cx + s(7), cy - s(2)), (cx, cy - s(5))], fill=c)


def sym_grid(d, cx, cy, c):
    for i in range(4):
        for j in range(3):
            x = cx - s(9) + i * s(5)
            y = cy - s(7) + j * s(5)
            d.rectangle([x, y, x + s(3.5), y + s(3.5)], fill=c if (i + j) % 2 == 0 else c[:3] + (120,))


def sym_drum(d, cx, cy, c):
    d.ellipse([cx - s(9), cy - s(7), cx + s(9), cy - s(1)], outline=c, width=s(1.5))
    d.rectangle([cx - s(9), cy - s(4), cx + s(9), cy + s(5)], fill=c)
    d.ellipse([cx - s(9), cy + s(2), cx + s(9), cy + s(8)], fill=c)


def sym_wave(d, cx, cy, c):
    pts = [(cx - s(9) + i * s(18) / 40, cy + s(6) * math.sin(i / 40 * 4 * math.pi) * math.exp(-i / 30))
           for i in range(41)]
    d.line(pts, fill=c, width=s(1.6))


# ------------------------------------------------------------------ about picture

def about_picture():
    w, h = 687, 463
    img = canvas(w, h)
    body = box(2, 2, w - 2, h - 2)
    paste_gradient(img, body, s(18), (34, 36, 44), (12, 13, 17))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle(body, radius=s(18), outline=(255, 170, 40, 200), width=s(2))
    # pad grid artwork on the left
    for j in range(4):
        for i in range(4):
            x = 44 + i * 78
            y = 92 + j * 78
            lit = (i * 3 + j * 5) % 7 in (0, 3)
            r = box(x, y, x + 66, y + 66)
            if lit:
                glow(img, lambda dr, c, r=r: dr.rounded_rectangle(r, radius=s(10), fill=c), AMBER, 5, 160)
            d = ImageDraw.Draw(img)
            d.rounded_rectangle(r, radius=s(10), fill=((255, 170, 40) if lit else (48, 50, 58)) + (255,))
            d.rounded_rectangle(box(x + 3, y + 3, x + 63, y + 63), radius=s(8),
                                fill=((120, 84, 40) if lit else (36, 38, 44)) + (255,))
    d = ImageDraw.Draw(img)
    text_centre(d, s(200), s(50), "TANDOR VIRAZOV", font(30), (240, 242, 248, 255))
    text_centre(d, s(200), s(424), "groovebox  ·  sampler  ·  sequencer", font(13, bold=False),
                (160, 166, 178, 255))
    # a quiet panel behind the texts on the right
    d.rounded_rectangle(box(420, 112, 660, 440), radius=s(10), fill=(0, 0, 0, 110))
    d.line(box(432, 146, 648, 146), fill=(255, 170, 40, 160), width=s(1))
    return finish(img, w, h)


# ------------------------------------------------------------------ skins

SKINS = {
    "black": dict(top=(40, 42, 48), bottom=(20, 21, 25), well=(8, 8, 11), legend=(160, 166, 178),
                  accent=(255, 170, 40), edge=(70, 73, 82), noise=7),
    "silver": dict(top=(196, 199, 205), bottom=(150, 154, 162), well=(22, 23, 28), legend=(40, 44, 54),
                   accent=(30, 120, 220), edge=(230, 232, 236), noise=5),
}


def skin(name, look):
    w, h = 1012, 745
    img = canvas(w, h)
    body = box(0, 0, w, h)
    paste_gradient(img, body, s(14), look["top"], look["bottom"])
    # a fine brushed grain
    rnd = random.Random(42)
    grain = Image.new("L", (w, h // 2))
    grain.putdata([rnd.randint(128 - look["noise"], 128 + look["noise"]) for _ in range(w * (h // 2))])
    grain = grain.resize((w * SS, h * SS)).filter(ImageFilter.BoxBlur(s(1.5)))
    base = img.convert("RGB")
    grain_rgb = Image.merge("RGB", (grain, grain, grain))
    base = ImageChops.add(base, grain_rgb, 1.0, -128)
    base = base.convert("RGBA")
    base.putalpha(img.getchannel("A"))
    img = base
    d = ImageDraw.Draw(img)
    d.rounded_rectangle(box(1, 1, w - 1, h - 1), radius=s(14), outline=look["edge"] + (255,), width=s(1.2))

    def well(x0, y0, x1, y1, r=6, colour=None):
        rect = box(x0, y0, x1, y1)
        dd = ImageDraw.Draw(img)
        dd.rounded_rectangle(box(x0 - 1.5, y0 - 1.5, x1 + 1.5, y1 + 1.5), radius=s(r + 1.5),
                             fill=mix(look["bottom"], (0, 0, 0), 0.45) + (255,))
        dd.rounded_rectangle(rect, radius=s(r), fill=(colour or look["well"]) + (255,))
        dd.line(box(x0 + r, y1 + 1.5, x1 - r, y1 + 1.5), fill=look["edge"] + (140,), width=s(1))

    def legend(x, y, text, size=9, anchor="centre", colour=None):
        dd = ImageDraw.Draw(img)
        f = font(size)
        c = (colour or look["legend"]) + (255,)
        if anchor == "centre":
            text_centre(dd, s(x), s(y), text, f, c)
        else:
            l, t, r, b = dd.textbbox((0, 0), text, font=f)
            dd.text((s(x) - l, s(y) - (b - t) / 2 - t), text, font=f, fill=c)

    def rule(x0, x1, y):
        ImageDraw.Draw(img).line(box(x0, y, x1, y), fill=look["accent"] + (200,), width=s(1.2))

    # file tree and its icon strip
    well(9, 24, 209, 624, r=7, colour=(14, 15, 24))
    legend(109, 14, "LIBRARY", 9)
    # LCD window with the level meter and master volume behind one glass
    well(312, 22, 911, 277, r=8, colour=(6, 6, 8))
    ImageDraw.Draw(img).rounded_rectangle(box(318, 30, 822, 274), radius=s(3), fill=(0, 0, 0, 255))
    legend(842, 242, "MASTER", 7, colour=(150, 156, 168))
    legend(884, 242, "L    R", 7, colour=(150, 156, 168))
    legend(612, 12, "TANDOR VIRAZOV", 10, colour=look["legend"])
    # mode column and effect column
    legend(264, 74, "MODE", 9)
    rule(228, 244, 74)
    rule(284, 300, 74)
    legend(966, 74, "EFFECTS", 9)
    rule(928, 938, 74)
    rule(994, 1004, 74)
    # pitch and modulation slots
    for x0, text in ((302, "PITCH"), (726, "MOD")):
        slot_x0, slot_x1 = x0 + 199 * 0.1, x0 + 199 * 0.9
        well(slot_x0, 303.5, slot_x1, 308.5, r=2.5, colour=(5, 5, 7))
        legend(x0 + 199 / 2, 286, text, 8)
        for i in range(11):
            tx = slot_x0 + i * (slot_x1 - slot_x0) / 10
            ImageDraw.Draw(img).line(box(tx, 314, tx, 317 if i % 5 else 319),
                                     fill=look["legend"] + (200,), width=s(1))
    # brand in the middle of the slider row
    legend(613, 297, "TANDOR", 15, colour=look["legend"])
    legend(613, 314, "V I R A Z O V", 8, colour=look["accent"])
    # the key rows
    legend(640, 468, "TRACKS", 7)
    legend(884, 468, "MUTE / SOLO", 7)
    legend(976, 468, "BANK", 7)
    legend(518, 470, "TAP", 7)
    # under the pads
    legend(613, 690, "TANDOR VIRAZOV", 22, colour=look["legend"])
    legend(613, 712, "DRUM MACHINE  ·  SAMPLER  ·  SEQUENCER", 8, colour=mix(look["legend"], look["top"], 0.3))
    rule(430, 500, 690)
    rule(726, 796, 690)
    legend(109, 650, "TANDOR", 13, colour=look["legend"])
    legend(109, 668, "VIRAZOV", 8, colour=look["accent"])
    # screws in the corners
    for x, y in ((14, 730), (998, 730), (998, 14), (14, 14)):
        ImageDraw.Draw(img).ellipse(box(x - 4, y - 4, x + 4, y + 4), fill=mix(look["bottom"], (0, 0, 0), 0.4) + (255,))
        ImageDraw.Draw(img).ellipse(box(x - 3.2, y - 3.2, x + 3.2, y + 3.2), fill=look["edge"] + (255,))
        ImageDraw.Draw(img).line(box(x - 2.4, y - 2.4, x + 2.4, y + 2.4), fill=mix(look["bottom"], (0, 0, 0), 0.5) + (255,), width=s(1))
    return finish(img, w, h)


# ------------------------------------------------------------------ all pictures

TEXT_KEYS = [  # stem, size, label, lamp colour
    ("tempo", (96, 35), "TAP TEMPO", AMBER),
    ("song", (69, 34), "SONG", GREEN),
    ("pattern", (69, 44), "PATTERN", GREEN),
    ("kit", (69, 43), "KIT", GREEN),
    ("inst", (69, 44), "INST", GREEN),
    ("sample", (85, 34), "SAMPLE", GREEN),
    ("mixer", (53, 47), "MIXX", GREEN),
    ("delay", (68, 34), "DELAY", CYAN),
    ("verb", (68, 34), "REVERB", CYAN),
    ("bang", (68, 35), "BANG", CYAN),
    ("freak", (68, 30), "FREAK", CYAN),
    ("plazm", (68, 32), "PLAZM", VIOLET),
]

EDIT_KEYS = [  # stem, size, label
    ("edit", (89, 34), "EDIT"),
    ("save", (77, 34), "SAVE"),
    ("exit", (74, 34), "EXIT"),
    ("undo", (74, 34), "UNDO"),
    ("inscopy", (74, 34), "INS / COPY"),
    ("delete", (75, 34), "DELETE"),
    ("export", (73, 34), "EXPORT"),
    ("system", (75, 34), "SYSTEM"),
    ("volumes", (75, 34), "VOLUME"),
]


def all_pictures():
    """Yields (name, image, rgb) for every embedded picture."""
    for i in range(13):
        for state in ("off", "down", "on"):
            yield "pad%d_%s" % (i, state), pad(i, state), False
    for stem, (w, h), label, lamp in TEXT_KEYS:
        small = 8 if w < 70 else 9
        # The Mixx key sits between the MUTE/SOLO and BANK keys: a narrow key in its picture.
        face = (12, 3, 41, 44) if stem == "mixer" else None
        size = 7 if stem == "mixer" else small
        for state in ("off", "down", "on"):
            yield "%s_%s" % (stem, state), keycap(w, h, state, label, lamp, face=face, label_size=size), False
    track_names = ["1", "2", "3", "4", "5", "6", "7", "8"]
    for i, name in enumerate(track_names, start=1):
        w = 44 if i in (2, 6) else 43
        for state in ("off", "down", "on"):
            img = keycap(w, 85, state, name, GREEN, face=(3, 2, w - 3, 66), label_size=12, label_dy=6)
            yield "track%d_%s" % (i, state), img, False
    for stem, label in (("track916", "9-16"), ("thru", "THRU")):
        for state in ("off", "down", "on"):
            img = keycap(43, 85, state, label, GREEN if stem != "thru" else AMBER, face=(3, 2, 40, 66),
                         label_size=9, label_dy=6)
            yield "%s_%s" % (stem, state), img, False
    # transport and the lamps of HOLD and ROLL
    for state in ("off", "down", "on"):
        yield "play_" + state, keycap(66, 72, state, led=GREEN, face=(2, 2, 56, 60), icon=icon_play), False
        yield "rec_" + state, keycap(71, 72, state, led=RED, face=(3, 2, 66, 60), icon=icon_record), False
        yield "hold_" + state, keycap(71, 86, state, "HOLD", AMBER, face=(4, 4, 67, 80), label_size=11), False
        yield "roll_" + state, keycap(71, 86, state, "ROLL", AMBER, face=(4, 4, 67, 80), label_size=11), False
    for state in ("off", "down"):
        yield "stop_" + state, keycap(64, 72, state, face=(4, 2, 60, 60), icon=icon_stop), False
        yield "start_" + state, keycap(71, 38, state, face=(3, 2, 68, 34), icon=icon_start), False
        yield "back_" + state, keycap(64, 38, state, face=(3, 2, 61, 34), icon=icon_back), False
        yield "forward_" + state, keycap(61, 38, state, face=(3, 2, 55, 34), icon=icon_forward), False
        yield "mute_" + state, keycap(53, 37, state, "MUTE", face=(3, 6, 50, 34), label_size=9), False
        yield "solo_" + state, keycap(53, 48, state, "SOLO", face=(3, 3, 50, 35), label_size=9), False
        yield "bankup_" + state, keycap(55, 37, state, face=(4, 6, 51, 34), icon=labelled_icon(arrow_icon("up", 5), "BANK", 7, 9)), False
        yield "bankdown_" + state, keycap(55, 48, state, face=(4, 3, 51, 35), icon=labelled_icon(arrow_icon("down", 5), "BANK", 7, 9)), False
        for stem, (w, h), label in EDIT_KEYS:
            suffix = state if stem != "volumes" else ("off" if state == "off" else "on")
            yield "%s_%s" % (stem, suffix), keycap(w, h, state, label, label_size=8.5), False
    yield "functionUp", keycap(47, 26, "off", face=(2, 2, 45, 23), radius=4), True
    yield "functionDown", keycap(47, 26, "down", face=(2, 2, 45, 23), radius=4), True
    for direction, stem in (("left", "arrowLeft"), ("right", "arrowRight")):
        yield stem + "Up", keycap(28, 28, "off", face=(2, 2, 26, 25), icon=arrow_icon(direction)), False
        yield stem + "Over", keycap(28, 28, "off", face=(2, 2, 26, 25), icon=arrow_icon(direction),
                                    label_colour=(255, 210, 140)), False
        yield stem + "Down", keycap(28, 28, "down", face=(2, 2, 26, 25), icon=arrow_icon(direction)), False
    yield "masterVolumeThumb", master_thumb(), True
    yield "mvsliderfull", master_track(), True
    yield "modPitchThumb", mod_thumb(), False
    for kind, stem in (("close", "clos"), ("min", "min"), ("max", "max")):
        yield stem + ("soff" if kind == "close" else "off"), title_button(kind, "off"), True
        yield ("close" if kind == "close" else stem) + "hilit", title_button(kind, "hilit"), True
        yield ("close" if kind == "close" else stem) + "press", title_button(kind, "press"), True
    yield "maindisplayalpha", overlay(), False
    yield "browseicon_inst_on", browse_icon(40, 32, "INST", sym_drum), False
    yield "browseicon_kit_on", browse_icon(40, 32, "KITS", sym_grid), False
    yield "browseicon_pattern_on", browse_icon(40, 32, "PATTERN", sym_grid), False
    yield "browseicon_sample_on", browse_icon(35, 32, "SAMPLE", sym_wave), False
    yield "browseicon_song_on", browse_icon(36, 32, "SONG", sym_note), False
    yield "tnvsplashscreen", about_picture(), False


# Where each picture sits on the panel, for the preview only.
PREVIEW_PLACES = {
    "pad%d_off" % i: xy for i, xy in enumerate(
        [(226, 559), (275, 473), (326, 559), (373, 473), (422, 559), (518, 559), (566, 474), (613, 559),
         (662, 474), (709, 559), (758, 474), (805, 559), (901, 559)])
}
PREVIEW_PLACES.update({
    "tempo_on": (470, 505), "song_off": (226, 85), "pattern_on": (225, 120), "kit_off": (226, 164),
    "inst_off": (227, 207), "freak_off": (929, 86), "delay_on": (929, 116), "verb_off": (929, 150),
    "bang_off": (929, 184), "plazm_off": (929, 219), "sample_off": (912, 329), "mixer_off": (901, 401),
    "roll_off": (855, 474), "hold_on": (926, 473), "edit_off": (226, 330), "save_off": (315, 329),
    "exit_off": (391, 329), "undo_off": (466, 329), "inscopy_off": (540, 329), "delete_off": (614, 329),
    "export_off": (689, 329), "system_off": (762, 329), "volumes_off": (837, 329),
})


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.dirname(here))
    parser.add_argument("--preview")
    args = parser.parse_args()

    out = os.path.join(args.root, "desktop", "resources")
    pictures = {}
    for name, img, rgb in all_pictures():
        save(img, os.path.join(out, name + ".png"), rgb)
        pictures[name] = img
    skins = os.path.join(args.root, "data", "factory", "skins")
    made = {}
    for name, look in SKINS.items():
        made[name] = skin(name, look)
        save(made[name], os.path.join(skins, name + ".png"), rgb=True)
    if args.preview:
        sheet = made["black"].copy()
        for name, (x, y) in PREVIEW_PLACES.items():
            sheet.alpha_composite(pictures[name], (x, y))
        sheet.save(args.preview)
    print("wrote %d pictures and %d skins" % (len(pictures), len(made)))


if __name__ == "__main__":
    main()
