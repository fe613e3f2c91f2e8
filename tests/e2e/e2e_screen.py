"""What the virtual screen shows: Xvfb's frame buffer (its -fbdir XWD file) compared with
the panel's own PNG images."""

import os
import struct
import zlib


class Screen:
    """One snapshot of a part of the screen: (r, g, b) tuples addressed in screen
    coordinates."""

    def __init__(self, left, top, width, height, pixels):
        self.left, self.top, self.width, self.height, self.pixels = left, top, width, height, pixels

    def rgb(self, x, y):
        x, y = x - self.left, y - self.top
        if 0 <= x < self.width and 0 <= y < self.height:
            return self.pixels[y * self.width + x]
        return None


def read_xvfb_screen(fbdir, left, top, width, height):
    """Reads a rectangle of the XWD file Xvfb keeps for screen 0 (TrueColor, 24 or 32 bits
    per pixel)."""
    with open(os.path.join(fbdir, "Xvfb_screen0"), "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, _, pixmap_format, _, screen_width, screen_height = fields[0:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask, ncolors = fields[14], fields[15], fields[16], fields[19]
    if pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise ValueError("unexpected screen format (pixmap %d, %d bits)" % (pixmap_format, bits_per_pixel))
    offset = header_size + 12 * ncolors
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    rs, gs, bs = shift(red_mask), shift(green_mask), shift(blue_mask)
    left, top = max(0, left), max(0, top)
    width, height = max(0, min(width, screen_width - left)), max(0, min(height, screen_height - top))
    pixels = []
    for y in range(top, top + height):
        start = offset + y * bytes_per_line + left * step
        row = data[start:start + width * step]
        for x in range(0, width * step, step):
            value = int.from_bytes(row[x:x + step], order)
            pixels.append(((value & red_mask) >> rs, (value & green_mask) >> gs, (value & blue_mask) >> bs))
    return Screen(left, top, width, height, pixels)


def read_png_rgba(path):
    """Decodes an 8-bit RGBA or RGB PNG without interlacing: (width, height, rows of
    (r, g, b, a))."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + " is not a PNG file")
    pos, idat = 8, b""
    width = height = colour = None
    while pos < len(data):
        length = struct.unpack(">I", data[pos:pos + 4])[0]
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace != 0:
                raise ValueError(path + ": only 8-bit RGB(A) PNG files without interlacing are read")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    bpp = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = previous[i]
            corner = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + predictor) & 0xFF
        rows.append([tuple(line[x:x + bpp]) + ((255,) if bpp == 3 else ()) for x in range(0, stride, bpp)])
        previous = line
    return width, height, rows


def match_fraction(screen, image, x0, y0, tolerance=24):
    """The share of the image's opaque pixels the screen shows at x0, y0 (within
    `tolerance` per channel)."""
    width, height, rows = image
    opaque = hits = 0
    for y in range(height):
        for x in range(width):
            r, g, b, a = rows[y][x]
            if a != 255:
                continue
            opaque += 1
            seen = screen.rgb(x0 + x, y0 + y)
            if seen is not None and max(abs(seen[0] - r), abs(seen[1] - g), abs(seen[2] - b)) <= tolerance:
                hits += 1
    return hits / opaque if opaque else 0.0


def best_match(screen, image, x0, y0, radius):
    """The best match_fraction within `radius` pixels of x0, y0, with its place."""
    best = (0.0, x0, y0)
    for dy in range(-radius, radius + 1):
        for dx in range(-radius, radius + 1):
            score = match_fraction(screen, image, x0 + dx, y0 + dy)
            if score > best[0]:
                best = (score, x0 + dx, y0 + dy)
    return best


def for_ocr(screen, scale, threshold):
    """The Screen `scale` times as wide and high, in black where it is brighter than
    `threshold` (0 to 255) and white elsewhere: the LCD's light text on its dark or
    blue-grey ground becomes black print on paper, which OCR reads best."""
    pixels = []
    for y in range(screen.height):
        row = []
        for r, g, b in screen.pixels[y * screen.width:(y + 1) * screen.width]:
            light = 0.299 * r + 0.587 * g + 0.114 * b > threshold
            row.extend([(0, 0, 0) if light else (255, 255, 255)] * scale)
        pixels.extend(row * scale)
    return Screen(screen.left, screen.top, screen.width * scale, screen.height * scale, pixels)


def write_png(screen, path):
    """Writes a Screen as an 8-bit RGB PNG."""
    raw = bytearray()
    for y in range(screen.height):
        raw.append(0)
        for r, g, b in screen.pixels[y * screen.width:(y + 1) * screen.width]:
            raw += bytes((r, g, b))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", screen.width, screen.height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw)))
                + chunk(b"IEND", b""))

