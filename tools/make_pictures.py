#!/usr/bin/env python3
"""Draws the picture papers' photographs and the HUD and inventory icons into assets/sprites.

Each of Level 1's eight pictures is an old photograph of the building and the people in it,
drawn from plain shapes (the facade, the staff in rows, shelves, a corridor in perspective, ...)
and then aged the way a print ages: toned sepia, faded towards the paper's colour, grainy,
darker at the corners, scratched and spotted with dust, inside a yellowed white border. The note
that goes with each picture is its paper's text in assets/templates/items/PictureN.json; the
captions here are only the working titles.

Writes, all RGBA PNGs:
    picture1.png .. picture8.png     the photographs (256 x 192), shown when a paper is examined
    picture1_icon.png .. _icon.png   the same photograph small (64 x 64), the HUD's last picture
    icon_picture.png                 the picture counter's icon (white, tinted by the HUD)
    icon_eyepills.png, icon_key.png, icon_smallkey.png
                                     inventory icons of the eye pills and the two keys (in colour)

Pure Python (zlib for the PNGs); every random draw is seeded, so a run writes the same bytes.
Run again after changing a drawing; the files are committed.

    make_pictures.py --old-photo IN.png OUT.png
                                     ages a still of the game itself (tools/make_previews.sh
                                     renders the intro's from tools/photos/) into an old print:
                                     the intro's photograph of the building, intro_photo.png
"""
import math, os, random, struct, zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "sprites")
W, H = 256, 192


# --- files ----------------------------------------------------------------------------------

def write_png(path, width, height, pixels):
    """`pixels`: rows top first, each a list of (r, g, b, a) floats 0..1."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes(int(round(255 * max(0.0, min(1.0, c)))) for c in (r, g, b, a))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def read_png(path):
    """An 8-bit, non-interlaced RGB or RGBA PNG (what the game's screenshots are): width, height
    and rows top first of (r, g, b) floats 0..1."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        (n,), kind = struct.unpack(">I", data[pos:pos + 4]), data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(f"{path}: only 8-bit RGB or RGBA without interlacing")
            bpp = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([(line[x * bpp] / 255, line[x * bpp + 1] / 255, line[x * bpp + 2] / 255) for x in range(width)])
        prev = line
    return width, height, rows


def old_photo(path, seed=29):
    """A still of the game -> an old print of it: the picture's brightness spread over the whole
    range (a flash photograph sees more than a torch), softened as by an old lens, then faded,
    toned sepia, grainy, darker at the corners, scratched and spotted, inside a yellowed border."""
    w, h, rows = read_png(path)
    lum = [[0.299 * r + 0.587 * g + 0.114 * b for r, g, b in row] for row in rows]
    # Soft: a 3 x 3 blur.
    soft = [[sum(lum[min(h - 1, max(0, y + dy))][min(w - 1, max(0, x + dx))] for dy in (-1, 0, 1) for dx in (-1, 0, 1)) / 9
             for x in range(w)] for y in range(h)]
    ordered = sorted(v for row in soft for v in row)
    lo, hi = ordered[int(0.02 * len(ordered))], ordered[int(0.995 * len(ordered))]
    rnd = random.Random(seed)
    scratches = [(rnd.uniform(10, w - 10), rnd.uniform(-0.1, 0.1), rnd.uniform(0.5, 1.3), rnd.uniform(0, h * 0.6),
                  rnd.uniform(h * 0.4, h)) for _ in range(rnd.randint(5, 8))]
    dust = [(rnd.uniform(0, w), rnd.uniform(0, h), rnd.uniform(0.6, 2.2), rnd.choice((-1, 1))) for _ in range(90)]
    stains = [(rnd.uniform(0, w), rnd.uniform(0, h), rnd.uniform(50, 120)) for _ in range(2)]
    border = max(8, w // 40)
    out = []
    for y in range(h):
        row = []
        for x in range(w):
            if not (border <= x < w - border and border <= y < h - border):
                g = rnd.uniform(-0.02, 0.02)
                row.append((PAPER[0] + g, PAPER[1] + g, PAPER[2] + g - 0.03, 1.0))
                continue
            v = max(0.0, min(1.0, (soft[y][x] - lo) / max(hi - lo, 1e-3))) ** 0.75
            v = 0.1 + 0.78 * v  # faded: the blacks lifted, the whites dulled
            d = math.hypot((x - w / 2) / (w / 2), (y - h / 2) / (h / 2))
            v *= 1 - 0.6 * smooth(0.5, 1.35, d)
            v += rnd.gauss(0, 0.05)
            for sx, slope, width, y0, y1 in scratches:
                if y0 <= y <= y1 and abs(x - (sx + slope * (y - y0))) < width:
                    v = v * 0.6 + 0.4 * 0.85
            for dx, dy, r, kind in dust:
                if abs(x - dx) < 3 and abs(y - dy) < 3 and math.hypot(x - dx, y - dy) < r:
                    v = 0.92 if kind > 0 else 0.06
            s = max(1 - smooth(sr * 0.5, sr, math.hypot(x - sx, y - sy)) for sx, sy, sr in stains)
            v = max(0.0, min(1.0, v))
            r = 0.1 + 0.9 * v ** 0.9
            g = 0.06 + 0.86 * v ** 1.02
            b = 0.03 + 0.7 * v ** 1.2
            r, g, b = r * (1 - 0.12 * s), g * (1 - 0.17 * s), b * (1 - 0.27 * s)
            row.append((r, g, b, 1.0))
        out.append(row)
    return w, h, out


# --- a grey canvas and the shapes the photographs are made of --------------------------------

def smooth(e0, e1, x):
    t = max(0.0, min(1.0, (x - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


class Canvas:
    """Brightness 0..1 per pixel; shapes are painted over each other with soft edges (a lens
    that is not quite sharp)."""

    def __init__(self, w, h, fill=0.5):
        self.w, self.h = w, h
        self.v = [[fill] * w for _ in range(h)]

    def paint(self, x0, y0, x1, y1, coverage, value):
        """coverage(x, y) 0..1 over the box; value a number or value(x, y)."""
        for y in range(max(0, int(y0)), min(self.h, int(math.ceil(y1)) + 1)):
            row = self.v[y]
            for x in range(max(0, int(x0)), min(self.w, int(math.ceil(x1)) + 1)):
                a = coverage(x + 0.5, y + 0.5)
                if a > 0:
                    c = value(x + 0.5, y + 0.5) if callable(value) else value
                    row[x] += (c - row[x]) * min(1.0, a)

    def gradient(self, y0, y1, top, bottom):
        for y in range(max(0, int(y0)), min(self.h, int(y1))):
            t = (y - y0) / max(1.0, y1 - y0)
            self.v[y] = [top + (bottom - top) * t] * self.w

    def rect(self, x0, y0, x1, y1, value, soft=0.8):
        def cov(x, y):
            d = min(x - x0, x1 - x, y - y0, y1 - y)
            return smooth(-soft, soft, d)
        self.paint(x0 - 2, y0 - 2, x1 + 2, y1 + 2, cov, value)

    def ellipse(self, cx, cy, rx, ry, value, soft=0.8):
        def cov(x, y):
            d = math.hypot((x - cx) / rx, (y - cy) / ry)
            return smooth(-soft, soft, (1 - d) * min(rx, ry))
        self.paint(cx - rx - 2, cy - ry - 2, cx + rx + 2, cy + ry + 2, cov, value)

    def polygon(self, pts, value, soft=0.8):
        """A convex polygon, points in order (either way round)."""
        n = len(pts)
        area = sum(pts[i][0] * pts[(i + 1) % n][1] - pts[(i + 1) % n][0] * pts[i][1] for i in range(n))
        sign = 1 if area > 0 else -1
        edges = []
        for i in range(n):
            (ax, ay), (bx, by) = pts[i], pts[(i + 1) % n]
            length = math.hypot(bx - ax, by - ay) or 1
            edges.append((ax, ay, (bx - ax) / length, (by - ay) / length))

        def cov(x, y):
            d = min(sign * (dx * (y - ay) - dy * (x - ax)) for ax, ay, dx, dy in edges)
            return smooth(-soft, soft, d)
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]
        self.paint(min(xs) - 2, min(ys) - 2, max(xs) + 2, max(ys) + 2, cov, value)

    def line(self, x0, y0, x1, y1, width, value):
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy or 1

        def cov(x, y):
            t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
            d = math.hypot(x - (x0 + t * dx), y - (y0 + t * dy))
            return smooth(-0.7, 0.7, width / 2 - d)
        self.paint(min(x0, x1) - width - 2, min(y0, y1) - width - 2, max(x0, x1) + width + 2,
                   max(y0, y1) + width + 2, cov, value)

    def person(self, cx, foot, height, value, shoulders=0.27, head=0.085):
        """A standing figure: head, shoulders and a body narrowing to the feet."""
        top = foot - height
        hr = height * head
        self.ellipse(cx, top + hr, hr * 0.85, hr, value)
        sw = height * shoulders / 2
        neck = top + 2 * hr
        self.polygon([(cx - sw, neck + hr * 0.6), (cx + sw, neck + hr * 0.6), (cx + sw * 0.7, foot),
                      (cx - sw * 0.7, foot)], value)
        self.ellipse(cx - sw * 0.72, neck + hr * 0.75, sw * 0.3, hr * 0.5, value)
        self.ellipse(cx + sw * 0.72, neck + hr * 0.75, sw * 0.3, hr * 0.5, value)

    def bust(self, cx, cy, scale, value):
        """Head and shoulders of a portrait."""
        self.ellipse(cx, cy, 30 * scale, 38 * scale, value)
        self.rect(cx - 11 * scale, cy + 28 * scale, cx + 11 * scale, cy + 48 * scale, value)
        self.ellipse(cx, cy + 95 * scale, 78 * scale, 52 * scale, value)


# --- the eight photographs -------------------------------------------------------------------

def facade(c, rnd):
    """The building the year it opened: three storeys of windows, a door, bare trees."""
    c.gradient(0, 110, 0.78, 0.62)
    c.gradient(110, H, 0.42, 0.3)
    c.rect(40, 38, 216, 150, 0.36)
    c.polygon([(32, 40), (224, 40), (200, 22), (56, 22)], 0.26)
    for row in range(3):
        for col in range(7):
            x = 52 + col * 23
            y = 50 + row * 30
            lit = rnd.random() < 0.12
            c.rect(x, y, x + 12, y + 19, 0.72 if lit else 0.12)
            c.rect(x - 1, y + 19, x + 13, y + 21, 0.5)
    c.rect(118, 116, 138, 150, 0.08)
    c.rect(112, 108, 144, 112, 0.55)
    for tx in (18, 236):
        c.line(tx, 150, tx, 70, 3, 0.15)
        for k in range(7):
            a = rnd.uniform(-2.4, -0.7)
            y = 80 + k * 9
            c.line(tx, y, tx + math.cos(a) * 18 * (1 if k % 2 else -1), y + math.sin(a) * 14, 1.2, 0.18)
    c.rect(0, 150, W, 156, 0.5)


def staff(c, rnd):
    """The staff in three rows before the entrance; one face scratched out."""
    c.gradient(0, H, 0.6, 0.45)
    c.rect(0, 0, W, 70, 0.5)
    for k in range(6):
        c.rect(14 + k * 42, 10, 30 + k * 42, 62, 0.3)
    rows = [(150, 9, 58, 0.2), (168, 8, 62, 0.16), (190, 7, 66, 0.12)]
    faces = []
    for foot, count, height, tone in rows:
        span = 200 if count == 9 else 180
        for i in range(count):
            x = 128 - span / 2 + span * i / (count - 1) + rnd.uniform(-2, 2)
            c.person(x, foot, height + rnd.uniform(-3, 3), tone)
            faces.append((x, foot - height + height * 0.085, height * 0.075))
            c.ellipse(x, foot - height + height * 0.085, height * 0.06, height * 0.07, 0.62 + rnd.uniform(-0.05, 0.05))
    x, y, r = faces[4]
    for k in range(14):
        c.line(x - r + rnd.uniform(-1, 1), y - r + k * r / 7, x + r + rnd.uniform(-1, 1), y - r + k * r / 7 + rnd.uniform(-2, 2),
               1.0, 0.95)


def archive(c, rnd):
    """Rows of shelves full of file boxes, running away from the camera."""
    c.gradient(0, H, 0.22, 0.34)
    vx, vy = 128, 84
    for side in (-1, 1):
        for shelf in range(5):
            y0 = 20 + shelf * 30
            near = 128 + side * 126
            far = vx + side * 26
            yf0 = vy + (y0 - vy) * 0.2
            yf1 = vy + (y0 + 24 - vy) * 0.2
            c.polygon([(near, y0), (far, yf0), (far, yf1), (near, y0 + 24)], 0.14)
            boxes = 10
            for b in range(boxes):
                t0, t1 = b / boxes, (b + 0.8) / boxes
                p0 = 1 - (1 - t0) ** 0.6
                p1 = 1 - (1 - t1) ** 0.6
                xa, xb = near + (far - near) * p0, near + (far - near) * p1
                ya = y0 + (yf0 - y0) * p0
                yb = y0 + 24 + (yf1 - y0 - 24) * p0
                tone = 0.45 + rnd.uniform(-0.12, 0.12)
                c.polygon([(xa, ya + 2), (xb, ya + 2 + (yf0 - y0) * (p1 - p0)), (xb, yb - 1), (xa, yb - 1)], tone)
                c.rect(min(xa, xb) + 1, (ya + yb) / 2 - 1, max(xa, xb) - 1, (ya + yb) / 2 + 1, 0.8)
    c.polygon([(60, H), (196, H), (vx + 20, vy + 20), (vx - 20, vy + 20)], 0.4)
    c.ellipse(vx, 14, 10, 5, 0.95)


def corridor(c, rnd):
    """A corridor after the night shift, doors on both sides, a figure at its far end."""
    c.gradient(0, H, 0.3, 0.4)
    vx, vy = 128, 92
    c.polygon([(0, 0), (W, 0), (vx + 22, vy - 18), (vx - 22, vy - 18)], 0.5)
    c.polygon([(0, H), (W, H), (vx + 22, vy + 22), (vx - 22, vy + 22)], 0.34)
    c.rect(vx - 22, vy - 18, vx + 22, vy + 22, 0.62)
    for side in (-1, 1):
        for k in range(4):
            t = 1 - 0.62 ** (k + 1)
            x = 128 + side * 128 + (vx + side * 22 - 128 - side * 128) * t
            w = 18 * (1 - t) + 2
            top = vy - 18 + (0 - vy + 18) * (1 - t) * 0.75
            bottom = vy + 22 + (H - vy - 22) * (1 - t)
            c.rect(min(x, x - side * w), top, max(x, x - side * w), bottom, 0.12)
        c.line(vx + side * 22, vy - 18, 128 + side * 128, 0, 1, 0.2)
    for k in range(3):
        y = vy - 18 - (vy - 18) * (1 - 0.6 ** (k + 1))
        c.ellipse(vx, y, 8 * (k + 1), 2 * (k + 1), 0.95)
    c.person(vx + 3, vy + 19, 34, 0.03, shoulders=0.22)


def kitchen(c, rnd):
    """The staff kitchen: tiled wall, a table and chairs, someone too tall in the doorway."""
    c.rect(0, 0, W, 120, 0.62)
    for y in range(0, 120, 12):
        c.rect(0, y, W, y + 1, 0.5)
    for x in range(0, W, 12):
        c.rect(x, 0, x + 1, 120, 0.5)
    c.rect(0, 120, W, H, 0.3)
    for y in range(120, H, 10):
        c.rect(0, y, W, y + 1, 0.22)
    # The doorway to the lit corridor, and whoever stands in it, taller than the door.
    c.rect(176, 20, 230, 142, 0.2)
    c.rect(180, 24, 226, 140, 0.72)
    c.person(203, 140, 122, 0.02, shoulders=0.2, head=0.07)
    c.rect(40, 118, 150, 126, 0.2)
    for lx in (46, 142):
        c.rect(lx, 126, lx + 4, 168, 0.18)
    for cx in (30, 156):
        c.rect(cx, 110, cx + 16, 114, 0.25)
        c.rect(cx, 82, cx + 3, 170, 0.22)
    c.ellipse(96, 112, 12, 5, 0.85)
    c.rect(90, 100, 102, 112, 0.8)


def generator(c, rnd):
    """The generator room: the machine's drum, its gauges and the pipes along the wall."""
    c.gradient(0, H, 0.28, 0.2)
    for k in range(4):
        y = 16 + k * 14
        c.rect(0, y, W, y + 6, 0.4 + 0.05 * k)
    c.rect(40, 80, 216, 170, 0.33)
    c.ellipse(90, 125, 42, 42, 0.18)
    c.ellipse(90, 125, 30, 30, 0.44)
    c.ellipse(90, 125, 6, 6, 0.1)
    for k in range(8):
        a = k * math.pi / 4
        c.line(90, 125, 90 + 28 * math.cos(a), 125 + 28 * math.sin(a), 2, 0.2)
    for gx in (150, 180):
        c.ellipse(gx, 108, 12, 12, 0.85)
        a = rnd.uniform(-2.6, -0.5)
        c.line(gx, 108, gx + 10 * math.cos(a), 108 + 10 * math.sin(a), 1.4, 0.05)
    c.rect(140, 134, 200, 160, 0.2)
    for k in range(3):
        c.rect(146 + k * 18, 140, 156 + k * 18, 154, 0.6)
    c.rect(0, 170, W, H, 0.15)


def watchman(c, rnd):
    """A studio portrait of the night watchman in his cap, in an oval mount."""
    c.gradient(0, H, 0.7, 0.5)
    c.bust(128, 84, 1.0, 0.16)
    c.polygon([(92, 58), (164, 58), (156, 40), (100, 40)], 0.08)
    c.rect(88, 56, 168, 62, 0.05)
    c.ellipse(128, 92, 20, 24, 0.58)
    c.ellipse(118, 86, 4, 2.5, 0.1)
    c.ellipse(138, 86, 4, 2.5, 0.1)
    c.rect(122, 104, 134, 106, 0.25)
    c.ellipse(128, 160, 6, 6, 0.8)
    # The mount: everything outside the oval is the card.
    for y in range(H):
        for x in range(W):
            d = math.hypot((x - 128) / 100, (y - 96) / 86)
            if d > 1:
                c.v[y][x] = 0.86 - 0.05 * smooth(1, 1.3, d)


def twins(c, rnd):
    """Two children, alike, holding hands in the archive's doorway."""
    c.gradient(0, H, 0.45, 0.36)
    c.rect(70, 20, 186, 176, 0.05)
    c.rect(64, 14, 192, 20, 0.55)
    c.rect(64, 20, 70, 176, 0.55)
    c.rect(186, 20, 192, 176, 0.55)
    for x in (108, 148):
        c.person(x, 174, 78, 0.72, shoulders=0.3, head=0.11)
        c.polygon([(x - 14, 130), (x + 14, 130), (x + 19, 160), (x - 19, 160)], 0.66)
        c.ellipse(x - 4, 108 - 78 + 14, 2, 2, 0.1)
        c.ellipse(x + 4, 108 - 78 + 14, 2, 2, 0.1)
    c.line(118, 140, 138, 140, 3, 0.66)
    c.rect(0, 176, W, H, 0.3)


PICTURES = [
    ("the building, the year it opened", facade),
    ("the staff portrait", staff),
    ("the archive shelves", archive),
    ("the corridor after the night shift", corridor),
    ("the kitchen doorway", kitchen),
    ("the generator room", generator),
    ("the night watchman", watchman),
    ("the caretaker's twins", twins),
]


# --- ageing ---------------------------------------------------------------------------------

PAPER = (0.93, 0.88, 0.74)


def age(c, seed):
    """Grey canvas -> an old toned print inside its border: rows of (r, g, b, a)."""
    rnd = random.Random(seed * 7919 + 17)
    scratches = []
    for _ in range(rnd.randint(3, 6)):
        x = rnd.uniform(10, W - 10)
        scratches.append((x, rnd.uniform(-0.15, 0.15), rnd.uniform(0.4, 1.2), rnd.uniform(0, H * 0.5), rnd.uniform(H * 0.5, H)))
    dust = [(rnd.uniform(0, W), rnd.uniform(0, H), rnd.uniform(0.5, 1.8), rnd.choice((-1, 1))) for _ in range(40)]
    stain = (rnd.uniform(0, W), rnd.uniform(0, H), rnd.uniform(30, 70))
    border = 9
    out = []
    for y in range(H):
        row = []
        for x in range(W):
            inside = border <= x < W - border and border <= y < H - border
            if not inside:
                g = rnd.uniform(-0.02, 0.02)
                row.append((PAPER[0] + g, PAPER[1] + g, PAPER[2] + g - 0.03, 1.0))
                continue
            v = c.v[y][x]
            # Faded: the blacks lifted, the contrast flattened a little.
            v = 0.08 + 0.84 * v
            d = math.hypot((x - W / 2) / (W / 2), (y - H / 2) / (H / 2))
            v *= 1 - 0.55 * smooth(0.55, 1.35, d)
            v += rnd.gauss(0, 0.045)
            for sx, slope, width, y0, y1 in scratches:
                if y0 <= y <= y1 and abs(x - (sx + slope * (y - y0))) < width:
                    v = v * 0.3 + 0.7 * 0.95
            for dx, dy, r, kind in dust:
                if abs(x - dx) < 3 and abs(y - dy) < 3 and math.hypot(x - dx, y - dy) < r:
                    v = 0.95 if kind > 0 else 0.05
            sx, sy, sr = stain
            s = 1 - smooth(sr * 0.6, sr, math.hypot(x - sx, y - sy))
            v = max(0.0, min(1.0, v))
            # Sepia toning: dark browns to cream highlights, then a little of the paper's yellow.
            r = 0.1 + 0.9 * v ** 0.9
            g = 0.06 + 0.86 * v ** 1.02
            b = 0.03 + 0.7 * v ** 1.2
            r, g, b = r * (1 - 0.12 * s), g * (1 - 0.16 * s), b * (1 - 0.25 * s)
            row.append((r, g, b, 1.0))
        out.append(row)
    return out


def shrink(img, w, h, size, margin=4):
    """The photograph in a small white-bordered square, box filtered."""
    out = [[(0.0, 0.0, 0.0, 0.0)] * size for _ in range(size)]
    inner = size - 2 * margin
    ih = int(inner * h / w)
    top = (size - ih) // 2
    for y in range(size):
        for x in range(size):
            if margin - 2 <= x < size - margin + 2 and top - 2 <= y < top + ih + 2:
                out[y][x] = (PAPER[0], PAPER[1], PAPER[2], 1.0)
    for y in range(ih):
        for x in range(inner):
            x0, x1 = x * w // inner, max(x * w // inner + 1, (x + 1) * w // inner)
            y0, y1 = y * h // ih, max(y * h // ih + 1, (y + 1) * h // ih)
            acc = [0.0, 0.0, 0.0]
            n = 0
            for yy in range(y0, y1):
                for xx in range(x0, x1):
                    p = img[yy][xx]
                    acc[0] += p[0]
                    acc[1] += p[1]
                    acc[2] += p[2]
                    n += 1
            out[top + y][margin + x] = (acc[0] / n, acc[1] / n, acc[2] / n, 1.0)
    return out


# --- icons ----------------------------------------------------------------------------------

def icon(size, shade):
    """shade(x, y) -> (r, g, b, a) over pixel centres in 0..1 coordinates, 4x supersampled."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(4):
                for sx in range(4):
                    r, g, b, a = shade((x + (sx + 0.5) / 4) / size, (y + (sy + 0.5) / 4) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            a = acc[3] / 16
            row.append((acc[0] / acc[3] if acc[3] else 0, acc[1] / acc[3] if acc[3] else 0,
                        acc[2] / acc[3] if acc[3] else 0, a))
        rows.append(row)
    return rows


def in_box(x, y, x0, y0, x1, y1, r=0.0):
    dx = max(x0 + r - x, 0, x - (x1 - r))
    dy = max(y0 + r - y, 0, y - (y1 - r))
    return math.hypot(dx, dy) <= r if r else (x0 <= x <= x1 and y0 <= y <= y1)


def picture_counter_icon(x, y):
    """Two photographs fanned out, outlines and a mountain on the front one: white, tinted."""
    white = (1.0, 1.0, 1.0)
    # The back photograph, turned.
    a = math.radians(-14)
    bx, by = 0.5 + (x - 0.5) * math.cos(a) - (y - 0.5) * math.sin(a), 0.5 + (x - 0.5) * math.sin(a) + (y - 0.5) * math.cos(a)
    front = in_box(x, y, 0.2, 0.28, 0.9, 0.82, 0.04)
    front_inner = in_box(x, y, 0.27, 0.35, 0.83, 0.72)
    if front:
        if not front_inner:
            return white + (1.0,)
        mountain = y > 0.72 - (0.3 - abs(x - 0.48) * 0.9) and y > 0.5
        sun = math.hypot(x - 0.7, y - 0.47) < 0.06
        return white + (0.85 if (mountain or sun) else 0.25,)
    if in_box(bx + 0.1, by + 0.05, 0.12, 0.2, 0.8, 0.74, 0.04):
        return white + (0.7,)
    return white + (0.0,)


def eye_pills_icon(x, y):
    """A red and white capsule across a brown bottle, an eye on the label."""
    # Bottle.
    if in_box(x, y, 0.3, 0.22, 0.7, 0.9, 0.06):
        if in_box(x, y, 0.34, 0.45, 0.66, 0.72):
            d = math.hypot((x - 0.5) / 0.13, (y - 0.585) / 0.07)
            if d < 1:
                return (0.1, 0.1, 0.12, 1.0) if math.hypot(x - 0.5, y - 0.585) < 0.04 else (0.95, 0.95, 0.9, 1.0)
            return (0.92, 0.88, 0.76, 1.0)
        shine = 0.15 if 0.36 < x < 0.4 else 0.0
        return (0.45 + shine, 0.22 + shine, 0.08 + shine, 0.95)
    if in_box(x, y, 0.33, 0.1, 0.67, 0.22, 0.03):
        return (0.85, 0.85, 0.82, 1.0)
    # The capsule, lying at the bottle's foot, turned.
    a = math.radians(-30)
    u = (x - 0.72) * math.cos(a) - (y - 0.82) * math.sin(a)
    v = (x - 0.72) * math.sin(a) + (y - 0.82) * math.cos(a)
    if abs(v) < 0.07 and abs(u) < 0.2 and math.hypot(max(abs(u) - 0.13, 0), v) < 0.07:
        return (0.85, 0.1, 0.1, 1.0) if u < 0 else (0.96, 0.95, 0.92, 1.0)
    return (0, 0, 0, 0.0)


def key_shape(metal, dark, turn, scale):
    """An old key: a ring bow, a long shank and a toothed bit."""
    def shade(x, y):
        # Turned so the key fills the square diagonally.
        a = math.radians(turn)
        u = 0.5 + ((x - 0.5) * math.cos(a) - (y - 0.5) * math.sin(a)) / scale
        v = 0.5 + ((x - 0.5) * math.sin(a) + (y - 0.5) * math.cos(a)) / scale
        ring = math.hypot(u - 0.22, v - 0.5)
        if 0.07 < ring < 0.16:
            return (metal if ring < 0.13 else dark) + (1.0,)
        if 0.36 <= u <= 0.92 and abs(v - 0.5) < 0.035:
            return (metal if v < 0.51 else dark) + (1.0,)
        if 0.74 <= u <= 0.9 and 0.5 <= v <= 0.68 and not (0.8 < u < 0.84 and v > 0.6):
            return metal + (1.0,)
        return (0, 0, 0, 0.0)
    return shade


# The generator room's key: big and brass. The cabinet's: small and steel, turned the other way.
key_icon = key_shape((0.86, 0.66, 0.26), (0.55, 0.38, 0.12), -35, 1.0)
small_key_icon = key_shape((0.78, 0.8, 0.84), (0.42, 0.44, 0.5), 35, 0.72)


if __name__ == "__main__":
    import sys
    if len(sys.argv) == 4 and sys.argv[1] == "--old-photo":
        pw, ph, photo = old_photo(sys.argv[2])
        write_png(sys.argv[3], pw, ph, photo)
        print(f"{sys.argv[3]}  an old print of {os.path.basename(sys.argv[2])}")
        sys.exit(0)
    if len(sys.argv) > 1:
        sys.exit("usage: make_pictures.py [--old-photo IN.png OUT.png]")
    os.makedirs(OUT, exist_ok=True)
    for n, (title, draw) in enumerate(PICTURES, start=1):
        c = Canvas(W, H)
        draw(c, random.Random(n))
        img = age(c, n)
        write_png(os.path.join(OUT, f"picture{n}.png"), W, H, img)
        write_png(os.path.join(OUT, f"picture{n}_icon.png"), 64, 64, shrink(img, W, H, 64))
        print(f"picture{n}.png  {title}")
    write_png(os.path.join(OUT, "icon_picture.png"), 64, 64, icon(64, picture_counter_icon))
    write_png(os.path.join(OUT, "icon_eyepills.png"), 64, 64, icon(64, eye_pills_icon))
    write_png(os.path.join(OUT, "icon_key.png"), 64, 64, icon(64, key_icon))
    write_png(os.path.join(OUT, "icon_smallkey.png"), 64, 64, icon(64, small_key_icon))
