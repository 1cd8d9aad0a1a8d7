#!/usr/bin/env python3
"""Writes the seeds of the option-parsing fuzz target (fuzz/options_fuzz.cpp) to
fuzz/corpus/options/: command lines, one argument after another separated by NUL bytes, of the
kinds that have gone wrong before: an output on the store, on its -wal/-shm/-journal files, on
the recorded input, on a link or another spelling of any of them, on a folder or a device, two
outputs on one file, and values at and past every limit. The fuzz target runs them in a folder
holding S.db, S.db-wal, in.input, sub/ and the links hard (to S.db), soft (to S.db) and later
(to S.db-shm, not there yet).

    python3 tools/make_option_seeds.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "fuzz", "corpus", "options")

RUN = ["--headless", "--frames", "3"]
STORE = ["--prefs", "S.db"]

SEEDS = {
    "record-on-store": RUN + ["--autoplay", "--record-input", "S.db"] + STORE,
    "screenshot-on-store": RUN + ["--screenshot", "S.db"] + STORE,
    "screenshot-on-default-store": RUN + ["--screenshot", "S.db"],
    "screenshot-on-wal": RUN + ["--screenshot", "S.db-wal"] + STORE,
    "record-on-shm": RUN + ["--autoplay", "--record-input", "S.db-shm"] + STORE,
    "screenshot-on-journal": RUN + ["--screenshot", "S.db-journal"] + STORE,
    "other-spelling": RUN + ["--screenshot", "sub/../S.db"] + STORE,
    "dot-spelling": RUN + ["--screenshot", "./S.db"] + ["--prefs", "././S.db"],
    "hard-link": RUN + ["--screenshot", "hard"] + STORE,
    "symbolic-link": RUN + ["--screenshot", "soft"] + STORE,
    "link-to-log-not-made": RUN + ["--screenshot", "later"] + STORE,
    "record-on-input": RUN + ["--autoplay", "--record-input", "in.input", "--input", "in.input"] + STORE,
    "screenshot-on-input": RUN + ["--screenshot", "./in.input", "--input", "in.input"] + STORE,
    "outputs-on-one-file": RUN + ["--autoplay", "--record-input", "out", "--screenshot", "./out"] + STORE,
    "screenshot-on-folder": RUN + ["--screenshot", "sub"] + STORE,
    "record-on-folder": RUN + ["--autoplay", "--record-input", "sub/"] + STORE,
    "screenshot-on-device": RUN + ["--screenshot", "/dev/full"] + STORE,
    "record-in-missing-folder": RUN + ["--autoplay", "--record-input", "missing/run.input"] + STORE,
    "preview-on-its-own-shot": RUN + ["--preview", "shot", "--screenshot", "shot"] + STORE,
    "good-run": RUN + ["--autoplay", "--record-input", "run.input", "--screenshot", "x.png", "--summary"] + STORE,
    "largest-screen": ["--headless", "--size", "8192x4608", "--screenshot", "big.png"],
    "too-many-pixels": ["--size", "8192x8192"],
    "size-overflow": ["--size", "99999999999x1"],
    "safe-area-edges": ["--safe-area", "8192,0,8192,0"],
    "safe-area-five": ["--safe-area", "1,2,3,4,5"],
    "step-limits": ["--dt", "1", "--dt", "1e-45", "--dt", "nan"],
    "draw-last": ["--headless", "--screenshot", "a.png", "--frames", "10", "--draw-last", "3"],
    "seed-max": ["--seed", "18446744073709551615", "--frames", "9223372036854775807"],
    "empty-values": ["--prefs", "", "--input", "", "--screenshot", ""],
    "value-missing": ["--record-input"],
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, args in sorted(SEEDS.items()):
        with open(os.path.join(OUT, name + ".args"), "wb") as f:
            f.write(b"\0".join(a.encode() for a in args))
    print("wrote", len(SEEDS), "seeds to", os.path.normpath(OUT))


if __name__ == "__main__":
    main()
