#!/usr/bin/env python3
"""Synthesises the game's small sound effects into assets/sounds (16-bit mono WAV).

Run again after changing a recipe; the files are committed so a build needs no Python.
"""
import math, os, random, struct, wave

RATE = 22050
OUT = os.path.join(os.path.dirname(__file__), "..", "assets", "sounds")


def write(name, samples):
    with wave.open(os.path.join(OUT, name), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32000)) for s in samples))


def click(freq, length, seed):
    rnd = random.Random(seed)
    n = int(RATE * length)
    return [(0.6 * math.sin(2 * math.pi * freq * i / RATE) + 0.4 * rnd.uniform(-1, 1)) * math.exp(-i / (RATE * 0.012))
            for i in range(n)]


def thud(freq, length, seed):
    rnd = random.Random(seed)
    n = int(RATE * length)
    return [(0.8 * math.sin(2 * math.pi * freq * i / RATE * (1 - i / n * 0.5)) + 0.2 * rnd.uniform(-1, 1))
            * math.exp(-i / (RATE * length * 0.25)) for i in range(n)]


def whoosh(length, seed, rising=True):
    rnd = random.Random(seed)
    n = int(RATE * length)
    out, low = [], 0.0
    for i in range(n):
        t = i / n
        env = math.sin(math.pi * t) ** 2
        low += (rnd.uniform(-1, 1) - low) * (0.05 + 0.2 * (t if rising else 1 - t))
        out.append(low * env * 2.5)
    return out


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write("key1.wav", click(1800, 0.06, 1))
    write("key2.wav", click(2100, 0.06, 2))
    write("key3.wav", click(1600, 0.07, 3))
    write("space.wav", thud(180, 0.12, 4))
    write("door_open.wav", whoosh(0.9, 5, True))
    write("door_close.wav", thud(90, 0.5, 6))
    write("unlock.wav", click(900, 0.15, 7) + click(1200, 0.1, 8))
    write("switch.wav", click(700, 0.08, 9))
    write("step1.wav", thud(120, 0.15, 10))
    write("step2.wav", thud(140, 0.15, 11))
    write("step3.wav", thud(110, 0.15, 12))
    write("breath.wav", whoosh(2.5, 13, False))
    write("camera.wav", click(2600, 0.05, 14))
    # The enemy's catch (a sharp sting) and kill (a long low blow).
    write("enemy_catch.wav", click(400, 0.3, 15) + whoosh(0.6, 16, True))
    write("enemy_kill.wav", thud(60, 1.2, 17))
