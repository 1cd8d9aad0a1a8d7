#!/usr/bin/env python3
"""Prints the web build's figures from a browser test's output folder as a table.

    python3 tools/web/figures.py build-web/browser-test
"""
import json
import sys
from pathlib import Path

out = Path(sys.argv[1])
fig = json.loads((out / "figures.json").read_text())
native = None
if (out / "native-autoplay.json").exists():
    try:
        native = json.loads((out / "native-autoplay.json").read_text())
    except ValueError:
        native = None
mb = lambda n: f"{n / 1e6:.2f} MB"
rows = [("first load, gzip: wasm + js + data", mb(fig["firstLoadGzipBytes"]) +
         f" ({mb(fig['darkroom.wasm']['gzipBytes'])} + {mb(fig['darkroom.js']['gzipBytes'])} + {mb(fig['darkroom.data']['gzipBytes'])})"),
        ("page load to the first menu frame", f"{fig['firstMenuFrameMs']} ms"),
        ("Start tapped to Level1's first frame", f"{fig['startToLevelFirstFrameMs']} ms"),
        ("Level1 drawn frame, phone 915x412 at 2.6 (2379x1071), SwiftShader",
         f"p50 {fig['level1PhoneFrameMs']['p50']:.1f} ms, mean {fig['level1PhoneFrameMs']['mean']:.1f} ms")]
try:
    drawn = json.loads((out / "native-level1.json").read_text())["frameMs"]
    rows.append(("Level1 drawn frame natively at 2379x1071, llvmpipe", f"p50 {drawn['p50']:.1f} ms, mean {drawn['mean']:.1f} ms"))
except (OSError, ValueError, KeyError, TypeError):
    pass
web = fig.get("autoplayUndrawnFrameMs")
if web:
    rows.append(("autoplayed run (seed 19), game + bot, mean per undrawn frame, browser", f"{web:.4f} ms"))
if native and native.get("frameMs"):
    n = native["frameMs"]
    rows.append(("the same run natively, headless, same screen size", f"{n['mean']:.4f} ms (p50 {n['p50']:.4f})"))
    if web and n["mean"] > 0:
        rows.append(("browser / native, CPU side", f"{web / n['mean']:.2f}x"))
width = max(len(r[0]) for r in rows)
for name, value in rows:
    print(f"{name.ljust(width)}  {value}")
