#!/usr/bin/env python3
"""Prints the web build's figures from a browser test's output folder as a table.

    python3 tools/web/figures.py build-web/browser-test

The CPU side is compared on the autoplayer's seed 19 run, undrawn: in the browser the mean of
the steps a fast run (?fast=240) takes between its drawn frames (timed together, so the page's
coarse clock does not matter), natively the mean loop turn of the same run headless. A native
headless run is silent; the browser's is timed twice, with Web Audio (as a player hears it) and
without (the game's silent output, the native run's work). For Level1's drawn frames the time
is split into the game's update, the drawing's calls (the renderer; in the browser WebGL) and
Present.
"""
import json
import sys
from pathlib import Path

out = Path(sys.argv[1])
fig = json.loads((out / "figures.json").read_text())


def load(name):
    try:
        return json.loads((out / name).read_text())
    except (OSError, ValueError):
        return None


mb = lambda n: f"{n / 1e6:.2f} MB"
rows = [("first load, gzip: wasm + js + data", mb(fig["firstLoadGzipBytes"]) +
         f" ({mb(fig['darkroom.wasm']['gzipBytes'])} + {mb(fig['darkroom.js']['gzipBytes'])} + {mb(fig['darkroom.data']['gzipBytes'])})"),
        ("page load to the first menu frame", f"{fig['firstMenuFrameMs']} ms"),
        ("Start tapped to Level1's first frame", f"{fig['startToLevelFirstFrameMs']} ms")]


def split(draw):
    """The update / drawing / Present means of a summary's drawn frames."""
    try:
        return ", ".join(f"{name} p50 {draw[key]['p50']:.2f} ms (mean {draw[key]['mean']:.2f})"
                         for name, key in (("update", "updateMs"), ("drawing", "renderMs"), ("Present", "presentMs")))
    except (KeyError, TypeError):
        return None


f = fig["level1PhoneFrameMs"]
rows.append(("Level1, phone 915x412 at 2.6 (2379x1071), render scale Auto, SwiftShader: a turn",
             f"p50 {f['p50']:.1f} ms, mean {f['mean']:.1f} ms"))
if fig.get("level1PhoneDraw") and split(fig["level1PhoneDraw"]):
    rows.append(("  its drawn frames (menu, setup, Level1)", split(fig["level1PhoneDraw"])))
if fig.get("level1PhoneFrameIntervalMs"):
    rows.append(("  frames shown (animation frame to animation frame)", f"{fig['level1PhoneFrameIntervalMs']:.1f} ms"))
level = load("native-level1.json")
if level and level.get("frameMs"):
    d = level["frameMs"]
    rows.append(("Level1 natively at 2379x1071, render scale 1, llvmpipe: a turn", f"p50 {d['p50']:.1f} ms, mean {d['mean']:.1f} ms"))
    if split(level.get("draw")):
        rows.append(("  its drawn frames", split(level["draw"])))

runs = [n["frameMs"] for n in (load("native-autoplay-before.json"), load("native-autoplay.json")) if n and n.get("frameMs")]
web = fig.get("autoplayUndrawnFrameMs")
silent = fig.get("autoplaySilentUndrawnFrameMs")
webBlock = fig.get("autoplayUndrawnBlockMedianMs")
silentBlock = fig.get("autoplaySilentUndrawnBlockMedianMs")
both = lambda m, b: f"mean {m:.4f} ms" + (f", median of 240-frame blocks {b:.4f} ms" if b else "")
if web:
    rows.append(("autoplayed run (seed 19) undrawn, per frame: browser with Web Audio", both(web, webBlock)))
if silent:
    rows.append(("  the same in a browser without Web Audio (silent output)", both(silent, silentBlock)))
for label, n in zip(("  natively, headless (silent), before the browser's", "  natively, headless (silent), after the browser's"), runs):
    rows.append((label, both(n["mean"], n.get("blockMedian"))))
if runs:
    mean = sum(n["mean"] for n in runs) / len(runs)
    blocks = [n["blockMedian"] for n in runs if n.get("blockMedian")]
    block = sum(blocks) / len(blocks) if blocks else None
    ratio = lambda w, wb: f"{w / mean:.2f}x by the means" + (f", {wb / block:.2f}x by the block medians" if wb and block else "")
    if silent:
        rows.append(("browser / native, CPU side, same work (both silent)", ratio(silent, silentBlock)))
    if web:
        rows.append(("browser with Web Audio / native silent", ratio(web, webBlock)))
width = max(len(r[0]) for r in rows)
for name, value in rows:
    print(f"{name.ljust(width)}  {value}")
