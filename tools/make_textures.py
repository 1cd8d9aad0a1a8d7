#!/usr/bin/env python3
"""Paints the building's surface textures into assets/textures: for each surface kind an albedo
(sRGB colour), a tangent-space normal map (x right, y up the picture, z out of the surface) and a
roughness map (grey, white = fully rough). Everything is procedural (tiling value noise, stains,
grime, wear) and seeded, so a run gives the same files byte for byte. Run it again after changing
a recipe; the files are committed.

    python3 tools/make_textures.py            # all surface kinds
    python3 tools/make_textures.py plaster    # only the named ones

Surface kinds and how the level maps them (uv = scene units, see LevelRenderer.h):
    plaster   walls: one picture spans 3 x 3 units, floor to ceiling (grime at the foot,
              a darker gloss-painted dado below 1 unit, water stains and cracks)
    tiles     floors: 2 x 2 units of worn 25 cm ceramic tiles with dirty grout
    concrete  ceilings: 2 x 2 units of board-marked concrete with pores and damp stains
    wood      door leaves: one picture per face, a two-panel door in varnished veneer
    metal     painted metal (switch boxes, frames): chipped paint over steel, a little rust
    exit_sign the emergency exit sign's face, window a window pane at night (both drawn unlit,
              albedo only)
"""
import math, os, random, struct, sys, zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "textures")


# --- files --------------------------------------------------------------------------------------

def write_png(path, size, channels, data, height=None):
    """data: flat list of floats 0..1, `channels` per pixel (1 grey, 3 RGB), rows top first;
    `size` pixels wide and `height` (default: size) high."""
    rows = []
    stride = size * channels
    prev = bytes(stride)
    for y in range(height or size):
        raw = bytes(max(0, min(255, int(v * 255.0 + 0.5))) for v in data[y * stride:(y + 1) * stride])
        # PNG's "Up" and "Sub" filters shrink smooth noise a lot; take the better of them per row.
        up = bytes((raw[i] - prev[i]) & 255 for i in range(stride))
        sub = bytes((raw[i] - (raw[i - channels] if i >= channels else 0)) & 255 for i in range(stride))
        cost = lambda r: sum(b if b < 128 else 256 - b for b in r)
        rows.append(b"\x02" + up if cost(up) <= cost(sub) else b"\x01" + sub)
        prev = raw

    def chunk(kind, payload):
        return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF)

    colour_type = {1: 0, 3: 2}[channels]
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, height or size, 8, colour_type, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


# --- noise (all of it tiles across the picture's edges) -----------------------------------------

def value_noise(n, px, py, rng):
    """n x n values in -1..1: smooth noise on a px x py lattice that wraps around."""
    lattice = [[rng.uniform(-1.0, 1.0) for _ in range(px)] for _ in range(py)]

    def axis(count, period):
        out = []
        for i in range(count):
            g = i * period / count
            i0 = int(g)
            f = g - i0
            out.append((i0 % period, (i0 + 1) % period, f * f * (3.0 - 2.0 * f)))
        return out

    xs, ys = axis(n, px), axis(n, py)
    out = [0.0] * (n * n)
    for y, (j0, j1, wy) in enumerate(ys):
        r0, r1 = lattice[j0], lattice[j1]
        row = [a + (b - a) * wy for a, b in zip(r0, r1)]
        base = y * n
        for x, (i0, i1, wx) in enumerate(xs):
            a = row[i0]
            out[base + x] = a + (row[i1] - a) * wx
    return out


def fbm(n, period, octaves, rng, gain=0.5, stretch=(1, 1)):
    """Fractal noise in about -1..1; `period` lattice cells across at the coarsest octave."""
    total = [0.0] * (n * n)
    amp, norm = 1.0, 0.0
    p = period
    for _ in range(octaves):
        layer = value_noise(n, max(1, p * stretch[0]), max(1, p * stretch[1]), rng)
        for i, v in enumerate(layer):
            total[i] += v * amp
        norm += amp
        amp *= gain
        p *= 2
        if p * max(stretch) > n:
            break
    return [v / norm for v in total]


def smoothstep(a, b, x):
    t = max(0.0, min(1.0, (x - a) / (b - a)))
    return t * t * (3.0 - 2.0 * t)


def mix(a, b, t):
    return a + (b - a) * t


def cracks(n, count, length, rng):
    """A mask (0..1) of thin wandering cracks."""
    mask = [0.0] * (n * n)
    for _ in range(count):
        x, y = rng.uniform(0, n), rng.uniform(0, n)
        angle = rng.uniform(0, 2 * math.pi)
        for _ in range(int(length)):
            angle += rng.gauss(0, 0.12)
            x, y = x + math.cos(angle), y + math.sin(angle)
            for dx, dy, w in ((0, 0, 1.0), (1, 0, 0.35), (0, 1, 0.35)):
                i = (int(y) + dy) % n * n + (int(x) + dx) % n
                mask[i] = max(mask[i], w)
            if rng.random() < 0.01:  # a branch now and then
                angle += rng.choice((-1, 1)) * 0.9
    return mask


def normals_from_height(n, height, strength):
    """Tangent-space normals (RGB 0..1) from a height field (rows top first, so the picture's
    up is -y); `strength` scales the slopes (height units per pixel)."""
    out = [0.0] * (n * n * 3)
    for y in range(n):
        up, down = (y - 1) % n * n, (y + 1) % n * n
        row = y * n
        for x in range(n):
            l, r = (x - 1) % n, (x + 1) % n
            dx = (height[row + r] - height[row + l]) * 0.5 * strength
            dy = (height[up + x] - height[down + x]) * 0.5 * strength  # towards the picture's top
            inv = 1.0 / math.sqrt(dx * dx + dy * dy + 1.0)
            i = (row + x) * 3
            out[i] = 0.5 - 0.5 * dx * inv
            out[i + 1] = 0.5 - 0.5 * dy * inv
            out[i + 2] = 0.5 + 0.5 * inv
    return out


def save(name, n, albedo, height, strength, rough):
    write_png(os.path.join(OUT, name + "_albedo.png"), n, 3, albedo)
    write_png(os.path.join(OUT, name + "_normal.png"), n, 3, normals_from_height(n, height, strength))
    write_png(os.path.join(OUT, name + "_rough.png"), n, 1, rough)


# --- recipes ------------------------------------------------------------------------------------

def plaster():
    """Wall: a 3 x 3 unit picture, its bottom row at the floor and its top at the ceiling."""
    n = 512
    rng = random.Random(11)
    blotch = fbm(n, 4, 6, rng)
    grain = fbm(n, 64, 3, rng)
    stain = fbm(n, 3, 5, rng)
    streak = value_noise(n, 96, 3, rng)  # narrow vertical runs
    scuff = fbm(n, 32, 3, rng)
    crack = cracks(n, 4, 150, rng)
    albedo, height, rough = [0.0] * (n * n * 3), [0.0] * (n * n), [0.0] * (n * n)
    upper, lower, rail = (0.63, 0.64, 0.57), (0.30, 0.37, 0.35), (0.20, 0.22, 0.20)
    for y in range(n):
        t = 1.0 - (y + 0.5) / n  # 0 at the floor, 1 at the ceiling
        for x in range(n):
            i = y * n + x
            b, g = blotch[i], grain[i]
            if t < 0.322:
                base, r, h = lower, 0.45, 0.0
            elif t < 0.340:
                base, r, h = rail, 0.5, 0.6
            else:
                base, r, h = upper, 0.82, 0.15
            shade = 1.0 + 0.08 * b + 0.03 * g
            # Water stains run down from the top: a pale brown tide mark with a darker rim.
            s = stain[i] + 0.3 * (t - 0.75)
            inside, rim = smoothstep(0.26, 0.42, s), smoothstep(0.24, 0.3, s) * (1.0 - smoothstep(0.3, 0.42, s))
            inside *= 0.6
            drip = smoothstep(0.3, 0.9, streak[i]) * smoothstep(0.25, 0.9, t)
            # Grime collects at the foot of the wall and where shoulders and trolleys rub.
            grime = (1.0 - smoothstep(0.0, 0.1 + 0.04 * b, t)) * 0.55
            grime += smoothstep(0.45, 0.75, scuff[i]) * (1.0 - smoothstep(0.15, 0.3, abs(t - 0.25))) * 0.25
            grime += crack[i] * 0.3
            k = shade * (1.0 - 0.2 * inside) * (1.0 - 0.15 * rim) * (1.0 - 0.12 * drip) * (1.0 - grime)
            tint = (1.0, 0.93 - 0.06 * inside, 0.82 - 0.12 * inside)
            for c in range(3):
                albedo[i * 3 + c] = max(0.0, min(1.0, base[c] * k * tint[c]))
            height[i] = h + 0.35 * g + 0.25 * b - 1.2 * crack[i] - 0.15 * inside
            rough[i] = max(0.0, min(1.0, r + 0.08 * g + 0.1 * inside + 0.3 * grime))
    save("plaster", n, albedo, height, 1.2, rough)


def tiles():
    """Floor: 2 x 2 units of 25 cm tiles (8 x 8, 64 pixels each), cream and green in a chequer."""
    n, cells = 512, 8
    size = n // cells
    rng = random.Random(23)
    dirt = fbm(n, 4, 6, rng)
    fine = fbm(n, 64, 3, rng)
    scuff = fbm(n, 16, 4, rng)
    crack = cracks(n, 5, 60, rng)
    shade = [[rng.uniform(-0.06, 0.06) for _ in range(cells)] for _ in range(cells)]
    chip = [[rng.random() < 0.18 for _ in range(cells)] for _ in range(cells)]
    cream, green, grout = (0.62, 0.58, 0.49), (0.26, 0.33, 0.29), (0.16, 0.15, 0.13)
    albedo, height, rough = [0.0] * (n * n * 3), [0.0] * (n * n), [0.0] * (n * n)
    for y in range(n):
        ty, fy = divmod(y, size)
        for x in range(n):
            tx, fx = divmod(x, size)
            i = y * n + x
            edge = min(fx, fy, size - 1 - fx, size - 1 - fy)  # pixels to the tile's border
            corner = min(fx, size - 1 - fx) + min(fy, size - 1 - fy)
            chipped = chip[ty][tx] and corner < 9 + 4 * dirt[i] and (fx < size // 2) == (fy < size // 2)
            d = dirt[i] * 0.5 + 0.5
            if edge < 2 or chipped:
                base = grout
                k = 0.9 - 0.25 * d
                h, r = -1.0 + 0.2 * fine[i], 0.95
            else:
                base = cream if (tx + ty) % 2 == 0 else green
                bevel = smoothstep(1.5, 5.0, edge)
                k = (1.0 + shade[ty][tx] + 0.03 * fine[i]) * (1.0 - 0.35 * smoothstep(0.45, 0.9, d))
                k *= 1.0 - 0.2 * (1.0 - bevel)  # dirt in the grout's edge
                wear = smoothstep(0.4, 0.8, scuff[i])
                k *= 1.0 - 0.12 * wear
                k *= 1.0 - 0.6 * crack[i]
                h = bevel * 0.8 + 0.05 * fine[i] - 0.8 * crack[i]
                r = 0.32 + 0.25 * wear + 0.25 * smoothstep(0.5, 0.9, d) + 0.06 * fine[i]
            for c in range(3):
                albedo[i * 3 + c] = max(0.0, min(1.0, base[c] * k))
            height[i] = h
            rough[i] = max(0.0, min(1.0, r))
    save("tiles", n, albedo, height, 1.5, rough)


def concrete():
    """Ceiling: 2 x 2 units of cast concrete, the marks of the formwork boards running along x."""
    n = 256
    rng = random.Random(37)
    blotch = fbm(n, 4, 6, rng)
    fine = fbm(n, 64, 2, rng)
    pores = value_noise(n, 128, 128, rng)
    damp = fbm(n, 2, 5, rng)
    board = [rng.uniform(-0.05, 0.05) for _ in range(8)]
    albedo, height, rough = [0.0] * (n * n * 3), [0.0] * (n * n), [0.0] * (n * n)
    for y in range(n):
        b_index, fy = divmod(y, n // 8)
        seam = 1.0 - smoothstep(0.0, 1.6, min(fy, n // 8 - 1 - fy))
        for x in range(n):
            i = y * n + x
            pore = smoothstep(0.72, 0.9, pores[i])
            wet = smoothstep(0.2, 0.45, damp[i])
            k = (1.0 + 0.12 * blotch[i] + 0.04 * fine[i] + board[b_index]) * (1.0 - 0.5 * pore) * (1.0 - 0.15 * seam)
            k *= 1.0 - 0.25 * wet
            base = (0.47, 0.47 - 0.02 * wet, 0.45 - 0.06 * wet)
            for c in range(3):
                albedo[i * 3 + c] = max(0.0, min(1.0, base[c] * k))
            height[i] = 0.3 * blotch[i] + 0.25 * fine[i] - 0.9 * pore - 0.5 * seam
            rough[i] = max(0.0, min(1.0, 0.88 + 0.06 * fine[i] - 0.1 * wet))
    save("concrete", n, albedo, height, 1.6, rough)


def wood():
    """Door leaf: the whole face of a door, two sunken panels in a frame, vertical grain."""
    n = 256
    rng = random.Random(41)
    warp = fbm(n, 3, 4, rng)
    fine = value_noise(n, 128, 8, rng)
    wear = fbm(n, 8, 4, rng)
    albedo, height, rough = [0.0] * (n * n * 3), [0.0] * (n * n), [0.0] * (n * n)
    light, dark = (0.42, 0.27, 0.16), (0.24, 0.14, 0.08)
    # Panels in picture fractions (x0, y0, x1, y1), rows top first; the frame is the rest.
    panels = ((0.2, 0.1, 0.8, 0.45), (0.2, 0.55, 0.8, 0.9))
    for y in range(n):
        v = (y + 0.5) / n
        for x in range(n):
            u = (x + 0.5) / n
            i = y * n + x
            inset = 0.0
            for (x0, y0, x1, y1) in panels:
                e = min(u - x0, x1 - u, v - y0, y1 - v) * n  # pixels inside the panel's edge
                inset = max(inset, smoothstep(0.0, 6.0, e))
            ring = math.sin((u * 34.0 + 0.9 * warp[i] + 0.12 * fine[i]) * math.pi * 2.0)
            grain = 0.5 + 0.5 * ring
            grain = 0.35 * grain ** 3 + 0.25 * (0.5 + 0.5 * fine[i])
            # Hands wear the varnish at the latch height on the opening side, and along the edges.
            worn = smoothstep(0.0, 0.12, 0.12 - min(u, 1.0 - u)) * 0.5
            worn += (1.0 - smoothstep(0.0, 0.18, math.hypot(u - 0.9, v - 0.5))) * 0.6
            worn = min(1.0, worn * (0.6 + 0.6 * (wear[i] * 0.5 + 0.5)))
            groove = smoothstep(0.0, 1.0, inset) * (1.0 - smoothstep(0.3, 1.0, inset))
            k = (1.0 + 0.06 * wear[i]) * (1.0 - 0.55 * groove) * (1.0 - 0.12 * inset)
            base = [mix(light[c], dark[c], grain) for c in range(3)]
            base = [mix(b, b * 1.35 + 0.04, worn) for b in base]
            for c in range(3):
                albedo[i * 3 + c] = max(0.0, min(1.0, base[c] * k))
            height[i] = -1.0 * inset + 0.25 * ring + 0.2 * fine[i]
            rough[i] = max(0.0, min(1.0, 0.42 + 0.08 * grain + 0.35 * worn))
    save("wood", n, albedo, height, 1.3, rough)


def metal():
    """Painted steel: chipped, scratched dark green paint, bare metal and rust in the chips."""
    n = 256
    rng = random.Random(53)
    chipping = fbm(n, 8, 5, rng)
    blotch = fbm(n, 3, 4, rng)
    fine = fbm(n, 64, 2, rng)
    scratches = cracks(n, 14, 80, rng)
    albedo, height, rough = [0.0] * (n * n * 3), [0.0] * (n * n), [0.0] * (n * n)
    paint, steel, rust = (0.22, 0.31, 0.27), (0.46, 0.46, 0.45), (0.36, 0.19, 0.09)
    for y in range(n):
        for x in range(n):
            i = y * n + x
            c0 = chipping[i]
            chip = smoothstep(0.42, 0.47, c0)
            rusty = smoothstep(0.3, 0.42, c0) * (1.0 - chip) * 0.7 + chip * smoothstep(0.0, 0.6, blotch[i] + 0.3)
            scratch = scratches[i] * 0.8
            k = 1.0 + 0.07 * blotch[i] + 0.03 * fine[i]
            col = [mix(paint[c] * k, steel[c], max(chip, scratch)) for c in range(3)]
            col = [mix(col[c], rust[c], min(1.0, rusty * 0.8)) for c in range(3)]
            for c in range(3):
                albedo[i * 3 + c] = max(0.0, min(1.0, col[c]))
            height[i] = 0.6 * (1.0 - chip) - 0.5 * scratch + 0.05 * fine[i]
            r = mix(0.5, 0.3, max(chip, scratch))
            rough[i] = max(0.0, min(1.0, mix(r, 0.9, min(1.0, rusty)) + 0.05 * fine[i]))
    save("metal", n, albedo, height, 1.0, rough)


# 5 x 7 pixel letters for signs.
GLYPHS = {
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    "I": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
}


def exit_sign():
    """The emergency exit sign's face (drawn unlit, so albedo only): white EXIT on green, with a
    running arrow, 256 x 128 for a sign twice as wide as it is high."""
    w, h = 256, 128
    rng = random.Random(61)
    dirt = value_noise(h, 8, 8, rng)  # square; sampled with x halved below
    px = 8  # pixels per glyph cell
    text = "EXIT"
    text_w = len(text) * 6 * px - px
    x0, y0 = 16, (h - 7 * px) // 2
    albedo = [0.0] * (w * h * 3)
    for y in range(h):
        for x in range(w):
            lit = False
            gx, gy = (x - x0) // px, (y - y0) // px
            if 0 <= gy < 7 and 0 <= gx < len(text) * 6 and x >= x0:
                letter, col = divmod(gx, 6)
                lit = col < 5 and GLYPHS[text[letter]][gy][col] == "#"
            ax, ay = x - (x0 + text_w + 14), y - h // 2  # an arrow pointing the way out
            if 0 <= ax < 40 and (abs(ay) <= 5 and ax < 24 or 24 <= ax and abs(ay) <= 40 - ax):
                lit = True
            border = min(x, y, w - 1 - x, h - 1 - y) < 5
            d = 0.9 + 0.1 * dirt[(y % h) * h + (x // 2) % h]
            col = (0.9, 0.97, 0.9) if lit else ((0.05, 0.25, 0.12) if border else (0.05, 0.62, 0.26))
            for c in range(3):
                albedo[(y * w + x) * 3 + c] = col[c] * d
    write_png(os.path.join(OUT, "exit_sign_albedo.png"), w, 3, albedo, h)


def window():
    """A window at night (drawn unlit, albedo only): dirty panes of pale moonlit sky behind a
    dark frame with a cross of mullions, 128 x 128."""
    n = 128
    rng = random.Random(67)
    grime = fbm(n, 4, 4, rng)
    streak = value_noise(n, 32, 2, rng)
    albedo = [0.0] * (n * n * 3)
    for y in range(n):
        t = 1.0 - (y + 0.5) / n
        for x in range(n):
            i = y * n + x
            frame = min(x, y, n - 1 - x, n - 1 - y) < 7 or abs(x - n // 2) < 3 or abs(y - n // 2) < 3
            if frame:
                col = (0.05, 0.05, 0.06)
            else:
                g = smoothstep(-0.2, 0.6, grime[i]) * 0.5 + smoothstep(0.3, 0.9, streak[i]) * 0.2
                sky = 0.32 + 0.25 * t
                col = (sky * 0.62 * (1 - g), sky * 0.72 * (1 - g), sky * (1 - 0.8 * g))
            for c in range(3):
                albedo[i * 3 + c] = col[c]
    write_png(os.path.join(OUT, "window_albedo.png"), n, 3, albedo)


RECIPES = {"plaster": plaster, "tiles": tiles, "concrete": concrete, "wood": wood, "metal": metal,
           "exit_sign": exit_sign, "window": window}

if __name__ == "__main__":
    wanted = sys.argv[1:] or list(RECIPES)
    unknown = [w for w in wanted if w not in RECIPES]
    if unknown:
        sys.exit("make_textures: no recipe named " + ", ".join(unknown) + " (there are " + ", ".join(RECIPES) + ")")
    os.makedirs(OUT, exist_ok=True)
    for name in wanted:
        RECIPES[name]()
        print("made", name)
