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
web = fig.get("autoplayFrameMs")
if web:
    rows.append(("autoplayed run seed 19, game + bot per frame, browser (CPU)", f"p50 {web['p50']:.3f} ms, mean {web['mean']:.3f} ms"))
if native and native.get("frameMs"):
    n = native["frameMs"]
    rows.append(("the same run natively, headless, same size (CPU)", f"p50 {n['p50']:.3f} ms, mean {n['mean']:.3f} ms"))
    if web and n["p50"] > 0:
        # The median: the browser's mean also holds the one drawn frame in 240 of its fast run.
        rows.append(("browser / native (p50)", f"{web['p50'] / n['p50']:.2f}x"))
width = max(len(r[0]) for r in rows)
for name, value in rows:
    print(f"{name.ljust(width)}  {value}")
