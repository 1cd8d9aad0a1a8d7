#!/usr/bin/env python3
"""Synthesises the game's sounds into assets/sounds (16-bit mono WAV, 22050 Hz).

Run again after changing a recipe; the files are committed so a build needs no Python. Each sound
is built the way the real thing makes it: an impact is a short broadband excitation ringing a few
damped resonances (the body) over a noise transient (the contact), a creak is a stick-slip pulse
train driving a wooden body, breathing is shaped noise through a moving formant. Every file is
normalised to the peak its kind is given (cues near -6 dBFS, the quiet ones lower, ambience far
under them) and faded in and out over a few milliseconds so no start or end clicks; the test over
assets/sounds holds the files to that. Prints peak and RMS of each file (dBFS).
"""
import math, os, random, struct, wave

RATE = 22050
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "sounds")
TAU = 2 * math.pi


def db(x):
    return 20 * math.log10(max(x, 1e-9))


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def mix(*parts):
    """Adds (offset seconds, samples) parts into one buffer."""
    n = max(int(off * RATE) + len(s) for off, s in parts)
    out = [0.0] * n
    for off, s in parts:
        o = int(off * RATE)
        for i, v in enumerate(s):
            out[o + i] += v
    return out


def noise(n, rnd):
    return [rnd.uniform(-1, 1) for _ in range(n)]


def lowpass(x, cutoff):
    a = 1 - math.exp(-TAU * cutoff / RATE)
    y, out = 0.0, []
    for v in x:
        y += a * (v - y)
        out.append(y)
    return out


def highpass(x, cutoff):
    low = lowpass(x, cutoff)
    return [a - b for a, b in zip(x, low)]


def resonator(x, freq, q):
    """Two-pole band-pass (constant peak gain): a mode of a struck body."""
    w = TAU * freq / RATE
    alpha = math.sin(w) / (2 * q)
    b0, a0 = alpha, 1 + alpha
    a1, a2 = -2 * math.cos(w), 1 - alpha
    x1 = x2 = y1 = y2 = 0.0
    out = []
    for v in x:
        y = (b0 * v - b0 * x2 - a1 * y1 - a2 * y2) / a0
        x2, x1, y2, y1 = x1, v, y1, y
        out.append(y)
    return out


def decay(x, tau, attack=0.0015):
    na = max(1, int(attack * RATE))
    return [v * min(1.0, i / na) * math.exp(-i / (tau * RATE)) for i, v in enumerate(x)]


def impact(length, modes, seed, contact=0.004, grit=0.3, grit_cut=4000):
    """A strike: a noise burst `contact` s long rings `modes` (freq, q, gain, tau), plus grit."""
    rnd = random.Random(seed)
    n = int(RATE * length)
    burst = [v * math.exp(-i / (contact * RATE)) for i, v in enumerate(noise(n, rnd))]
    out = [0.0] * n
    for freq, q, gain, tau in modes:
        ring = decay(resonator(burst, freq * rnd.uniform(0.97, 1.03), q), tau)
        for i in range(n):
            out[i] += gain * ring[i]
    g = decay(lowpass(highpass(noise(n, rnd), 800), grit_cut), contact * 3)
    return [o + grit * v for o, v in zip(out, g)]


def thump(length, f0, f1, tau, attack=0.002, seed=None):
    """A body's low thud: a damped sine gliding from f0 to f1 Hz, felt more than heard; a noise
    burst through a resonator carries too little energy this low, so the thud is drawn directly."""
    n = int(RATE * length)
    out, phase = [], 0.0
    na = max(1, int(attack * RATE))
    for i in range(n):
        t = i / RATE
        f = f1 + (f0 - f1) * math.exp(-t / max(tau, 1e-4))
        phase += TAU * f / RATE
        out.append(math.sin(phase) * min(1.0, i / na) * math.exp(-t / tau))
    return out


def knock(length, partials, attack=0.001):
    """A hard body's audible ring: damped sines (freq, gain, tau) starting together."""
    n = int(RATE * length)
    out = [0.0] * n
    na = max(1, int(attack * RATE))
    for freq, gain, tau in partials:
        for i in range(n):
            t = i / RATE
            out[i] += gain * math.sin(TAU * freq * t) * min(1.0, i / na) * math.exp(-t / tau)
    return out


def scale(x, g):
    return [g * v for v in x]


def circular(x, fn):
    """Runs a filter over a loop so its end runs into its start: fn over the loop twice, keeping
    the second pass (the filter's memory is far shorter than the loop)."""
    n = len(x)
    return fn(x + x)[n:]


def band_energy(x, lo=None, hi=None):
    """Share of x's energy left after a 2-pole high-pass at lo and/or low-pass at hi (Hz)."""
    y = x
    if lo:
        y = biquad(y, lo, True)
    if hi:
        y = biquad(y, hi, False)
    e = sum(v * v for v in x) or 1e-18
    return sum(v * v for v in y) / e


def biquad(x, freq, high, q=1 / math.sqrt(2)):
    """The 2-pole Butterworth high- or low-pass a phone's small speaker is measured with."""
    w = TAU * freq / RATE
    alpha = math.sin(w) / (2 * q)
    c = math.cos(w)
    if high:
        b0, b1, b2 = (1 + c) / 2, -(1 + c), (1 + c) / 2
    else:
        b0, b1, b2 = (1 - c) / 2, 1 - c, (1 - c) / 2
    a0, a1, a2 = 1 + alpha, -2 * c, 1 - alpha
    x1 = x2 = y1 = y2 = 0.0
    out = []
    for v in x:
        y = (b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0
        x2, x1, y2, y1 = x1, v, y1, y
        out.append(y)
    return out


def finish(x, peak, fade=0.004, tail=0.01):
    """Normalises to `peak` dBFS and fades both ends so the first and last samples are zero."""
    x = x + silence(tail)
    m = max(abs(v) for v in x) or 1.0
    g = 10 ** (peak / 20) / m
    nf = max(1, int(fade * RATE))
    n = len(x)
    out = []
    for i, v in enumerate(x):
        e = min(1.0, i / nf, (n - 1 - i) / nf)
        out.append(v * g * max(0.0, e))
    return out


def write(name, samples):
    with wave.open(os.path.join(OUT, name), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(max(-1, min(1, s)) * 32767))) for s in samples))
    peak = max(abs(s) for s in samples)
    rms = math.sqrt(sum(s * s for s in samples) / len(samples))
    phone = db(rms * math.sqrt(band_energy(samples, lo=300)))
    low = band_energy(samples, hi=300)
    mid = band_energy(samples, lo=300, hi=800)
    print(f"{name:22s} {len(samples) / RATE:6.2f} s  peak {db(peak):6.1f} dBFS  RMS {db(rms):6.1f} dBFS"
          f"  through 300 Hz high-pass {phone:6.1f} dBFS  below 300 Hz {100 * low:3.0f} %  300-800 Hz {100 * mid:3.0f} %")


# --- footsteps: a hard sole on the tiles, heel then toe, and the crawl duct ---------------------------------------

def step(seed):
    """A hard heel on ceramic tiles laid on concrete: the heel's low thud through the slab, the
    tile's short knock (what carries on a small speaker) and its click, then the lighter toe."""
    rnd = random.Random(seed)
    def strike(f_thud, g_thud, knock_f, g_knock, s):
        thud = thump(0.16, f_thud * 1.3, f_thud, 0.022)
        k = knock(0.12, [(knock_f, 1.0, 0.010), (knock_f * 1.57, 0.6, 0.007), (knock_f * 2.9, 0.3, 0.004)])
        click = impact(0.05, [(2100, 6, 0.5, 0.004), (3600, 8, 0.3, 0.003)], s, contact=0.0008,
                       grit=0.25, grit_cut=7000)
        return mix((0, scale(thud, g_thud)), (0, scale(k, g_knock)), (0, scale(click, 0.5)))
    f = rnd.uniform(0.95, 1.05)
    heel = strike(85 * f, 0.5, 430 * f, 1.0, seed)
    toe = strike(120 * f, 0.25, 560 * f, 0.6, seed + 100)
    n = int(0.06 * RATE)
    scuff = lowpass(highpass(noise(n, rnd), 1200), 4500)
    scuff = [v * 0.06 * math.sin(math.pi * i / n) for i, v in enumerate(scuff)]
    gap = rnd.uniform(0.05, 0.075)
    return mix((0.003, heel), (0.023, scuff), (0.003 + gap, scale(toe, 0.7)))


def duct_step(seed):
    """A crouched step in the sheet-metal crawl duct: the panel flexes with a hollow bong that
    rings on, a knee's dull thud under it, and a faint rattle of the loose seam."""
    rnd = random.Random(seed)
    f = rnd.uniform(0.96, 1.04)
    thud = thump(0.35, 140 * f, 105 * f, 0.03)
    panel = knock(0.4, [(310 * f, 0.7, 0.09), (470 * f, 0.9, 0.07), (735 * f, 0.6, 0.05),
                        (1180 * f, 0.35, 0.035), (1730 * f, 0.2, 0.02)], attack=0.002)
    tap = impact(0.05, [(2500, 8, 0.4, 0.004)], seed, contact=0.001, grit=0.2, grit_cut=6000)
    rattle = []
    for k in range(3):
        r = knock(0.05, [(rnd.uniform(1400, 2400), 1.0, 0.006)])
        rattle.append((0.03 + 0.025 * k + rnd.uniform(0, 0.01), scale(r, 0.12 * rnd.uniform(0.5, 1.0))))
    return mix((0.003, scale(thud, 0.5)), (0.003, scale(panel, 0.8)), (0, scale(tap, 0.4)), *rattle)


# --- doors -------------------------------------------------------------------------------------

def creak(length, seed, f0=45, f1=110):
    """Stick-slip of a dry hinge: pulses at a wandering rate exciting the door's wooden modes."""
    rnd = random.Random(seed)
    n = int(RATE * length)
    exc = [0.0] * n
    phase = 0.0
    for i in range(n):
        t = i / n
        rate = f0 + (f1 - f0) * math.sin(math.pi * t) + 8 * math.sin(TAU * 3.1 * t + seed)
        phase += rate * rnd.uniform(0.85, 1.15) / RATE
        if phase >= 1:
            phase -= 1
            exc[i] = rnd.uniform(0.6, 1.0)
    env = [math.sin(math.pi * i / n) ** 0.7 for i in range(n)]
    exc = [e * v for e, v in zip(exc, env)]
    body = [0.0] * n
    for freq, q, g in [(420, 14, 1.0), (870, 18, 0.8), (1530, 20, 0.5), (2600, 25, 0.25)]:
        r = resonator(exc, freq, q)
        body = [b + g * v for b, v in zip(body, r)]
    return body


def latch(seed, weight=1.0):
    """A metal latch snapping into its strike plate."""
    return impact(0.12, [(2300, 25, 0.6, 0.02), (3700, 30, 0.4, 0.015), (650, 6, 0.5 * weight, 0.02)],
                  seed, contact=0.0015, grit=0.4, grit_cut=9000)


def door_open():
    return mix((0, latch(51, 0.6)), (0.08, creak(1.0, 52, 40, 95)))


def door_close():
    """The door swung shut: the hinge's creak, then the slam (the leaf's deep thump through the
    frame, the wooden panel's knock that carries) and the latch snapping home."""
    thud = thump(0.5, 85, 58, 0.09, attack=0.003)
    panel = knock(0.4, [(190, 0.8, 0.05), (330, 1.0, 0.04), (520, 0.8, 0.03), (810, 0.5, 0.02),
                        (1290, 0.25, 0.012)], attack=0.0015)
    crack = impact(0.1, [(1600, 4, 0.4, 0.008), (2700, 6, 0.3, 0.006)], 61, contact=0.002, grit=0.5,
                   grit_cut=5000)
    rattle = knock(0.2, [(1450, 0.5, 0.03), (2230, 0.35, 0.02)], attack=0.002)
    slam = mix((0, thud), (0, scale(panel, 0.9)), (0, scale(crack, 0.6)), (0.035, scale(rattle, 0.15)))
    return mix((0, [v * 0.5 for v in creak(0.45, 62, 70, 120)]), (0.4, slam), (0.41, latch(63)))


# --- keys, switch, typewriter, camera ----------------------------------------------------------

def jingle(seed, count=5, length=0.5):
    """Keys on a ring knocking together: short, bright, inharmonic rings at random moments."""
    rnd = random.Random(seed)
    parts = []
    for k in range(count):
        base = rnd.uniform(2800, 4200)
        ring = impact(0.18, [(base, 40, 0.6, 0.05), (base * 2.76, 50, 0.4, 0.03), (base * 5.4, 60, 0.2, 0.02)],
                      seed * 10 + k, contact=0.0008, grit=0.1, grit_cut=10000)
        parts.append((rnd.uniform(0, length - 0.18), [v * rnd.uniform(0.4, 1.0) for v in ring]))
    return mix(*parts)


def unlock():
    """A key turning in a cylinder lock: the key slid in over the pins (a dry scrape with their
    ticks), the pins lifting in three small clicks as it turns, and the bolt drawn back with a
    clack."""
    rnd = random.Random(71)
    n = int(0.14 * RATE)
    slide = lowpass(highpass(noise(n, rnd), 1800), 6000)
    slide = [v * 0.08 * math.sin(math.pi * i / n) for i, v in enumerate(slide)]
    def tick(s, f, g):
        body = knock(0.04, [(f, 1.0, 0.0025), (f * 1.8, 0.5, 0.0015), (f * 0.38, 0.5, 0.004)])
        snap = impact(0.03, [(f * 1.3, 4, 0.3, 0.002)], s, contact=0.0005, grit=0.3, grit_cut=9000)
        return scale(mix((0, body), (0, snap)), g)
    parts = [(0.0, slide)]
    for k, at in enumerate((0.03, 0.07, 0.11)):  # the pins under the key's cuts
        parts.append((at, tick(700 + k, rnd.uniform(2600, 3400), 0.25)))
    for k, at in enumerate((0.26, 0.3, 0.335)):  # the turn lifts them clear
        parts.append((at, tick(710 + k, rnd.uniform(1900, 2500), 0.6)))
    # The bolt: a sharp click, the clack of steel in the strike plate and the door's small knock.
    bolt_click = tick(720, 2300, 1.0)
    clack = knock(0.2, [(640, 1.0, 0.018), (1020, 0.7, 0.012), (1730, 0.4, 0.008), (180, 0.6, 0.025)])
    parts += [(0.5, bolt_click), (0.505, scale(clack, 0.8))]
    return mix(*[(at + 0.003, x) for at, x in parts])


def switch():
    """A heavy wall switch: the lever's click and the clunk of the box it sits in."""
    click = impact(0.05, [(3100, 20, 0.4, 0.006), (5200, 25, 0.2, 0.004)], 91, contact=0.0008, grit=0.6)
    clunk = impact(0.22, [(110, 3, 1.0, 0.04), (290, 5, 0.6, 0.03), (900, 8, 0.25, 0.015)], 92,
                   contact=0.003, grit=0.2)
    return mix((0, click), (0.012, clunk))


def type_key(seed):
    """A typebar striking the platen through the ribbon, and the key bottoming out."""
    strike = impact(0.09, [(1100, 6, 0.6, 0.012), (2500, 10, 0.4, 0.008), (220, 3, 0.5, 0.02)],
                    seed, contact=0.0012, grit=0.5, grit_cut=8000)
    bottom = impact(0.06, [(600, 5, 0.5, 0.01)], seed + 1, contact=0.002, grit=0.2)
    return mix((0, bottom), (0.018, strike))


def carriage_space():
    """The space bar: a duller thud and the escapement's ratchet stepping the carriage."""
    thud = impact(0.16, [(170, 3, 1.0, 0.03), (480, 5, 0.4, 0.02)], 41, contact=0.003, grit=0.2)
    ratchet = impact(0.05, [(3300, 25, 0.5, 0.008), (4800, 30, 0.3, 0.005)], 42, contact=0.0006, grit=0.3)
    return mix((0, thud), (0.03, [v * 0.5 for v in ratchet]))


def camera():
    """A security camera panning on its mount: the relay's click, the small motor spinning up,
    whirring through its gears and running down, and the stop's tick."""
    rnd = random.Random(143)
    n = int(0.62 * RATE)
    out, phase, mesh = [], 0.0, 0.0
    for i in range(n):
        t = i / n
        # speed: up over the first fifth, steady with a little wobble, down over the last fifth
        run = min(1.0, t / 0.2, (1 - t) / 0.2)
        f = 95 + 85 * run + 3 * math.sin(TAU * 7 * t)
        phase += TAU * f / RATE
        # the gear train's teeth meshing, a little unevenly: a fast flutter on the buzz
        mesh += TAU * f * 0.37 * rnd.uniform(0.9, 1.1) / RATE
        flutter = 0.7 + 0.3 * math.sin(mesh) ** 2
        # the motor's buzz: odd and even harmonics of the rotor, strongest in the gear whine band
        v = (0.5 * math.sin(phase) + 0.45 * math.sin(2 * phase) + 0.6 * math.sin(4 * phase)
             + 0.5 * math.sin(6 * phase) + 0.3 * math.sin(9 * phase) + 0.15 * math.sin(13 * phase))
        out.append(v * flutter * (0.25 + 0.75 * run))
    brush = lowpass(highpass(noise(n, rnd), 1500), 6000)
    whir = [a + 0.25 * b * (0.3 + 0.7 * min(1.0, t / 0.2, (1 - t) / 0.2))
            for a, b, t in zip(out, brush, (i / n for i in range(n)))]
    whir = [v * math.sin(math.pi * min(1.0, i / (0.03 * RATE), (n - 1 - i) / (0.03 * RATE)) / 2) for i, v in enumerate(whir)]
    tick = lambda s: impact(0.04, [(2400, 12, 0.5, 0.005), (4100, 18, 0.3, 0.003)], s, contact=0.0008, grit=0.3)
    return mix((0.003, tick(141)), (0.02, scale(whir, 0.35)), (0.62, scale(tick(142), 0.7)))


# --- breathing, ambience ----------------------------------------------------------------------

def breath(length=2.6, seed=13):
    """Frightened breathing, one inhale and one exhale per loop: noise through a mouth formant."""
    rnd = random.Random(seed)
    n = int(RATE * length)
    src = noise(n, rnd)
    out = [0.0] * n
    half = n // 2
    for lo, hi, f, gain in [(0, half, 1300, 0.7), (half, n, 900, 1.0)]:
        seg = src[lo:hi]
        m = len(seg)
        shaped = resonator(lowpass(seg, 3000), f, 2.5)
        for i, v in enumerate(shaped):
            t = i / m
            env = math.sin(math.pi * min(1.0, t * 1.25)) ** 2 if t < 0.8 else 0.0
            out[lo + i] = gain * env * (v + 0.15 * seg[i])
    return out


def panting(breaths=7, seed=51):
    """Out of breath in a steel locker after a run: quick, loud breaths that slow down as the
    player gets their breath back, each a rush of air through the mouth (bright enough for a
    phone speaker), ringing a little off the locker's walls."""
    rnd = random.Random(seed)
    out = []
    for k in range(breaths):
        pace = 0.42 + 0.06 * k  # seconds per half breath, slowing down
        for f, gain in ((1500, 0.75), (1050, 1.0)):  # in, then out
            n = int(RATE * pace * rnd.uniform(0.9, 1.1))
            seg = noise(n, rnd)
            shaped = resonator(lowpass(seg, 4000), f * rnd.uniform(0.95, 1.05), 2.2)
            fade = 1.0 - 0.07 * k
            for i, v in enumerate(shaped):
                t = i / n
                env = math.sin(math.pi * min(1.0, t * 1.3)) ** 2 if t < 0.77 else 0.0
                out.append(gain * fade * env * (v + 0.12 * seg[i]))
    ring = resonator(out, 620, 9.0)
    return [v + 0.25 * w for v, w in zip(out, ring)]


def heartbeat(n, beats=4):
    """A racing heart under the breathing, in step with the loop: per beat a low "lub" and a
    softer, higher "dub" a quarter of a second later, each a decaying thump felt more than heard."""
    out = [0.0] * n
    for k in range(beats):
        start = int(k * n / beats)
        for at, freq, gain, decay in ((0.0, 52.0, 1.0, 0.07), (0.25, 68.0, 0.6, 0.05)):
            s0 = start + int(at * RATE)
            for i in range(int(0.3 * RATE)):
                t = i / RATE
                env = (1 - math.exp(-t / 0.004)) * math.exp(-t / decay)
                if 0 <= s0 + i < n:
                    out[s0 + i] += gain * env * math.sin(TAU * freq * t)
    return out


def frightened(length=2.6):
    """What a player hears while an enemy sees them: the breathing over the heartbeat."""
    b = breath(length)
    h = heartbeat(len(b))
    return [v + 0.9 * w for v, w in zip(b, h)]


def periodic_noise(n, rnd, cutoff, passes=2):
    """Low-passed noise whose end runs into its start, for a seamless loop."""
    x = noise(n, rnd)
    a = 1 - math.exp(-TAU * cutoff / RATE)
    for _ in range(passes):
        y = 0.0
        for i in range(-n // 8, n):  # warmed up on the end, so the wrap has no seam
            y += a * (x[i % n] - y)
            if i >= 0:
                x[i] = y
    return x


def ambience(night, seconds=8.0):
    """The building's bed: air in the ducts, a far rumble, and by day the mains hum and buzz of
    the lights; by night the wind outside moaning through the vents. A small speaker plays the
    air's hiss, the buzz and the moan; the rumble and the hum are for headphones.

    A loop: tones are whole cycles over its length and the noise and its filters wrap; the ends
    dip to zero over a few milliseconds only, so the loop point is not heard.
    """
    rnd = random.Random(200 + night)
    n = int(RATE * seconds)
    air = periodic_noise(n, rnd, 400 if night else 700)
    rumble = periodic_noise(n, rnd, 60)
    hiss = circular(noise(n, rnd), lambda x: resonator(highpass(x, 400), 900 if night else 1400, 0.8))
    m_air = max(abs(v) for v in air)
    m_rumble = max(abs(v) for v in rumble)
    m_hiss = max(abs(v) for v in hiss)
    moan = [0.0] * n
    if night:
        # the wind in a vent: noise through two narrow formants that drift slowly (whole cycles)
        src = noise(n, rnd)
        for f, g in ((520, 1.0), (780, 0.6)):
            r = circular(src, lambda x, f=f: resonator(x, f, 12))
            moan = [a + g * b for a, b in zip(moan, r)]
        m_moan = max(abs(v) for v in moan)
        moan = [v / m_moan * (0.55 + 0.45 * math.sin(TAU * 2 * i / n + 1.0)) for i, v in enumerate(moan)]
    out = []
    swell_cycles = 1 if night else 2  # slow gusts through the ducts
    c = round(50 * seconds) / seconds  # whole cycles of the mains hum
    for i in range(n):
        t = i / n
        swell = 0.75 + 0.25 * math.sin(TAU * swell_cycles * t)
        v = 0.45 * swell * air[i] / m_air + 0.45 * rumble[i] / m_rumble + 0.7 * swell * hiss[i] / m_hiss
        if not night:
            s = TAU * c * i / RATE
            v += 0.08 * math.sin(s) + 0.04 * math.sin(2 * s)
            # the tubes' buzz: the odd harmonics of the mains
            v += 0.05 * (math.sin(3 * s) + 0.8 * math.sin(5 * s) + 0.6 * math.sin(7 * s) + 0.4 * math.sin(9 * s))
        else:
            # the wind outside, lower and slower
            v += 0.05 * math.sin(TAU * round(31 * seconds) / seconds * i / RATE) * (0.5 + 0.5 * math.sin(TAU * t))
            v += 0.55 * moan[i]
        out.append(v)
    return out



# --- the enemy: the grab and the kill -----------------------------------------------------------

def enemy_catch(seed=15):
    """The grab: a hard hit on cloth and bone, then a rasping, rising hiss over it."""
    rnd = random.Random(seed)
    grab = impact(0.3, [(110, 3, 1.0, 0.06), (330, 5, 0.5, 0.04), (900, 8, 0.3, 0.02)],
                  seed, contact=0.004, grit=0.6, grit_cut=5000)
    n = int(RATE * 0.7)
    hiss = resonator(highpass(noise(n, rnd), 1500), 2600, 1.5)
    for i in range(n):
        t = i / n
        hiss[i] *= 0.6 * math.sin(math.pi * t) ** 2 * (0.5 + t)
    return mix((0, grab), (0.05, hiss))


def enemy_kill(seed=17):
    """The kill: a deep body blow whose boom falls in pitch, a wet crunch of bone on top, and a
    shrill, dissonant sting over both that a phone's small speaker plays in full."""
    rnd = random.Random(seed)
    n = int(RATE * 1.2)
    boom = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        phase += TAU * (70 - 30 * min(1.0, t / 1.2)) / RATE
        boom.append(math.sin(phase) * math.exp(-t / 0.35))
    crunch = impact(0.25, [(240, 4, 1.0, 0.03), (700, 6, 0.6, 0.02), (1800, 10, 0.4, 0.01)],
                    seed + 1, contact=0.008, grit=0.9, grit_cut=6000)
    crack = knock(0.3, [(420, 1.0, 0.05), (610, 0.8, 0.04), (930, 0.6, 0.03), (1370, 0.4, 0.02)], attack=0.002)
    rumble = decay(lowpass(noise(n, rnd), 200), 0.5, attack=0.01)
    # The sting: a cluster of bowed tones a semitone apart, each a rough sawtooth with a slow
    # vibrato, swelling in fast and dying over the second, released before the file ends.
    sting = [0.0] * n
    for k, f in enumerate((554.4, 587.3, 622.3, 830.6, 1174.7)):
        ph, g = rnd.uniform(0, 1), (1.0, 0.9, 0.8, 0.5, 0.35)[k]
        for i in range(n):
            t = i / RATE
            ph += (f * (1 + 0.006 * math.sin(TAU * (5.5 + k) * t))) / RATE
            saw = sum(math.sin(TAU * h * ph) / h for h in (1, 2, 3, 4))
            env = min(1.0, t / 0.02, (n - i) / (0.2 * RATE)) * math.exp(-t / 0.45)  # and let go
            sting[i] += g * saw * env
    sting = lowpass(sting, 3500)
    return mix((0, boom), (0.0, crunch), (0.0, scale(crack, 0.8)), (0, [0.6 * v for v in rumble]),
               (0.01, scale(sting, 0.25)))


# --- the security monitor: power on, off and the channel switch ---------------------------------

def crt_static(n, rnd, cut=5000):
    """The hiss of a monitor with no picture yet: bright noise with a little of the line hum."""
    hiss = lowpass(highpass(noise(n, rnd), 1200), cut)
    return [v + 0.15 * math.sin(TAU * 15734 / 2 * i / RATE) for i, v in enumerate(hiss)]


def videcam_on(seed=21):
    """A monitor coming on: the relay's clack, the tube's thump and a short rising whine into
    static that settles."""
    rnd = random.Random(seed)
    clack = impact(0.06, [(2200, 12, 0.5, 0.008), (4100, 20, 0.3, 0.005)], seed, contact=0.001, grit=0.5)
    thump = impact(0.25, [(60, 2, 1.0, 0.06), (140, 3, 0.4, 0.04)], seed + 1, contact=0.006, grit=0.1)
    n = int(RATE * 0.45)
    whine, phase = [], 0.0
    for i in range(n):
        t = i / n
        phase += TAU * (900 + 5200 * t) / RATE
        whine.append(0.12 * math.sin(phase) * math.sin(math.pi * t))
    hiss = crt_static(n, rnd)
    hiss = [0.5 * v * (1 - math.exp(-i / (0.02 * RATE))) * math.exp(-i / (0.18 * RATE)) for i, v in enumerate(hiss)]
    return mix((0, clack), (0.02, thump), (0.05, whine), (0.05, hiss))


def videcam_off(seed=23):
    """A monitor switched off: the click, the picture collapsing with a falling whine and the
    static dying away."""
    rnd = random.Random(seed)
    click = impact(0.05, [(2600, 15, 0.5, 0.006), (4800, 25, 0.3, 0.004)], seed, contact=0.0008, grit=0.5)
    n = int(RATE * 0.35)
    fall, phase = [], 0.0
    for i in range(n):
        t = i / n
        phase += TAU * (4200 * (1 - t) ** 2 + 200) / RATE
        fall.append(0.15 * math.sin(phase) * (1 - t))
    hiss = [0.4 * v * math.exp(-i / (0.06 * RATE)) for i, v in enumerate(crt_static(n, rnd))]
    return mix((0, click), (0.01, fall), (0.01, hiss))


def videcam_change(seed=25):
    """The next camera: a switch's detent and a burst of static while the picture rolls in."""
    rnd = random.Random(seed)
    detent = impact(0.05, [(1800, 10, 0.6, 0.006), (3900, 18, 0.3, 0.004)], seed, contact=0.0008, grit=0.4)
    n = int(RATE * 0.2)
    burst = [0.45 * v * math.sin(math.pi * i / n) ** 0.5 for i, v in enumerate(crt_static(n, rnd, 6000))]
    return mix((0, detent), (0.015, burst))


# --- enemy actions, noises and reactions ----------------------------------------------------------

def radio(seconds=6.0, seed=31):
    """An old radio across the room: a slow tune of plucked tones and a voice-like drone through
    a small speaker (band-limited, a little nasal), under static and the odd crackle. A loop: the
    tune's notes fit its length and the static wraps."""
    rnd = random.Random(seed)
    n = int(RATE * seconds)
    tune = [0.0] * n
    notes = [220.0, 261.6, 329.6, 293.7, 246.9, 329.6, 392.0, 349.2, 293.7, 261.6, 246.9, 220.0]
    beat = n // len(notes)
    for k, f in enumerate(notes):
        start = k * beat
        for i in range(beat):
            t = i / RATE
            env = math.exp(-t / 0.35) * min(1.0, i / (0.004 * RATE))
            v = math.sin(TAU * f * t) + 0.35 * math.sin(TAU * 2 * f * t) + 0.15 * math.sin(TAU * 3 * f * t)
            tune[start + i] += 0.5 * env * v
    drone_f = round(110 * seconds) / seconds
    for i in range(n):
        wobble = 0.6 + 0.4 * math.sin(TAU * 3 * i / n)
        tune[i] += 0.12 * wobble * (math.sin(TAU * drone_f * i / RATE) + 0.5 * math.sin(TAU * 2 * drone_f * i / RATE))
    speaker = resonator(highpass(tune, 350), 1200, 0.7)
    static = periodic_noise(n, rnd, 5000, passes=1)
    m_static = max(abs(v) for v in static) or 1.0
    m_speaker = max(abs(v) for v in speaker) or 1.0
    out = [0.8 * a / m_speaker + 0.18 * b / m_static for a, b in zip(speaker, static)]
    for _ in range(14):  # crackle: single clicks softened to a few samples
        at = rnd.randrange(n - 40)
        amp = rnd.uniform(0.2, 0.5) * rnd.choice((-1, 1))
        for j in range(30):
            out[at + j] += amp * math.exp(-j / 6)
    return out


def hiss(seconds=3.0, seed=33):
    """A failing lamp: the buzz of its ballast (mains harmonics) and the hiss of a bad contact
    that swells and sputters. A loop: whole cycles of the buzz, wrapping noise."""
    rnd = random.Random(seed)
    n = int(RATE * seconds)
    c = round(100 * seconds) / seconds
    air = periodic_noise(n, rnd, 6000, passes=1)
    m_air = max(abs(v) for v in air) or 1.0
    sputter = periodic_noise(n, rnd, 8)
    m_sp = max(abs(v) for v in sputter) or 1.0
    out = []
    for i in range(n):
        t = i / RATE
        buzz = 0.5 * math.sin(TAU * c * t) + 0.3 * math.sin(TAU * 2 * c * t) + 0.15 * math.sin(TAU * 3 * c * t)
        gate = 0.35 + 0.65 * max(0.0, sputter[i] / m_sp)
        out.append(0.45 * buzz + 0.5 * gate * air[i] / m_air)
    return highpass(out, 80)


def paper(seed=35):
    """Leafing through a folder: three page turns, each a dry crumple of band-passed noise."""
    rnd = random.Random(seed)
    parts = []
    for k in range(3):
        n = int(RATE * rnd.uniform(0.18, 0.26))
        x = resonator(highpass(noise(n, rnd), 1200), rnd.uniform(2500, 3800), 0.9)
        for i in range(n):
            t = i / n
            x[i] *= math.sin(math.pi * t) ** 1.5 * (0.6 + 0.4 * rnd.random())
        parts.append((0.05 + 0.42 * k, x))
    return mix(*parts)


def clatter(seed=37):
    """Something knocked over: a metal tin hits the floor, bounces twice and rattles to rest."""
    parts = []
    for k, (at, gain) in enumerate(((0.01, 1.0), (0.17, 0.55), (0.28, 0.3), (0.35, 0.15))):
        hit = impact(0.35, [(520, 18, 1.0, 0.12), (1370, 25, 0.6, 0.08), (2610, 30, 0.4, 0.05),
                            (180, 4, 0.5, 0.03)], seed + k, contact=0.002, grit=0.4, grit_cut=7000)
        parts.append((at, [gain * v for v in hit]))
    return mix(*parts)


# --- the enemy's steps: heavier than the player's, a bare foot dragged on concrete -------------

def enemy_step(seed):
    """A slow, heavy bare heel on concrete: a deep thud that carries through the floor, the
    slap of the sole (the part a phone plays), and the drag of the foot after it."""
    rnd = random.Random(seed)
    f = rnd.uniform(0.95, 1.05)
    thud = thump(0.3, 75 * f, 52 * f, 0.06, attack=0.004)
    body = thump(0.2, 150 * f, 120 * f, 0.03, attack=0.003)
    slap = knock(0.2, [(360 * f, 1.0, 0.026), (610 * f, 0.6, 0.017), (1050 * f, 0.3, 0.01)], attack=0.002)
    grit = impact(0.08, [(1500, 3, 0.3, 0.006)], seed, contact=0.004, grit=0.35, grit_cut=3500)
    n = int(0.22 * RATE)
    drag = lowpass(highpass(noise(n, rnd), 500), 2500)
    drag = [v * 0.35 * math.sin(math.pi * i / n) ** 2 for i, v in enumerate(drag)]
    return mix((0.004, thud), (0, scale(body, 0.5)), (0, scale(slap, 1.8)), (0, grit),
               (rnd.uniform(0.08, 0.11), drag))


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    CUE, SOFT, BED = -6.0, -12.0, -30.0  # peak dBFS by kind
    write("step1.wav", finish(step(10), -8.0))
    write("step2.wav", finish(step(11), -8.0))
    write("step3.wav", finish(step(12), -8.0))
    write("step_duct1.wav", finish(duct_step(40), -8.0))
    write("step_duct2.wav", finish(duct_step(41), -8.0))
    write("step_duct3.wav", finish(duct_step(42), -8.0))
    write("door_open.wav", finish(door_open(), CUE))
    write("door_close.wav", finish(door_close(), CUE))
    write("unlock.wav", finish(unlock(), CUE))
    write("switch.wav", finish(switch(), CUE))
    write("key1.wav", finish(type_key(1), -9.0))
    write("key2.wav", finish(type_key(2), -9.0))
    write("key3.wav", finish(type_key(3), -9.0))
    write("space.wav", finish(carriage_space(), -9.0))
    write("camera.wav", finish(camera(), SOFT - 2))
    write("breath.wav", finish(frightened(), SOFT, fade=0.02, tail=0.0))
    write("hide_breath.wav", finish(panting(), CUE, fade=0.02))
    write("ambience_day.wav", finish(ambience(False), BED + 1, fade=0.005, tail=0.0))
    write("ambience_night.wav", finish(ambience(True), BED - 1, fade=0.005, tail=0.0))
    write("enemy_catch.wav", finish(enemy_catch(), CUE))
    write("enemy_kill.wav", finish(enemy_kill(), CUE))
    write("videcam_on.wav", finish(videcam_on(), CUE))
    write("videcam_off.wav", finish(videcam_off(), CUE))
    write("videcam_change.wav", finish(videcam_change(), SOFT + 3))
    write("radio.wav", finish(radio(), SOFT, fade=0.005, tail=0.0))
    write("hiss.wav", finish(hiss(), SOFT - 3, fade=0.005, tail=0.0))
    write("paper.wav", finish(paper(), SOFT))
    write("clatter.wav", finish(clatter(), CUE))
    write("enemy_step1.wav", finish(enemy_step(21), CUE))
    write("enemy_step2.wav", finish(enemy_step(22), CUE))
    write("enemy_step3.wav", finish(enemy_step(23), CUE))
