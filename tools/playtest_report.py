#!/usr/bin/env python3
"""The playtest report's figures, from the runs tools/playtest.sh leaves: for each setting folder,
SEED.trace (darkroom --trace, one JSON line per frame) and SEED.summary (--summary's line).

Usage: tools/playtest_report.py SETTING_DIR [SETTING_DIR ...]     (prints one table each)
       tools/playtest_report.py --json SETTING_DIR ...            (the same figures as JSON)

Every figure is over the frames of a run's first level (the menu and loading are not traced),
timed in game seconds from the first frame in which the player may move ("playing"):

  won / dead / stuck   how the run ended: the win panel, the catch, or neither before the run's
                       frame limit (or a run that wrote no trace: counted stuck and named)
  time median / p90    seconds from the first playing frame to the end (won or caught), over
                       the runs that ended
  deaths by cause      for each catch, what brought the catching enemy (the one in its kill
                       state, else the nearest): "effect" when the "always sees" picture effect
                       was in force at the catch; else the state the enemy was in just before its
                       last unbroken chase began: "summons" for a summoned state, "hearing" for
                       a state that follows a noise (its name has "hear", "heard", "noise" or
                       "investigate"), "sight" for anything else (it saw the player)
  always-sees deaths   share of deaths with that effect in force, and how many came before 60 s
  quiet                a playing frame is quiet when no enemy is on screen (the trace's
                       onScreen), none is within 10 units, and none is chasing; "longest quiet"
                       is the median over runs of a run's longest unbroken quiet stretch, and
                       "quiet share" the median share of playing time that is quiet
  first on screen      median seconds to the first frame with an enemy on screen (a run with
                       none counts its whole length)
  chases               chases per run (median), and the median and p90 length of all chases;
                       a chase is an enemy's unbroken run of frames in its chase state
  near misses          per run (median): an enemy coming within 3 units, counted once until it
                       is 3 units away again, that ends without the catch
"""
import json
import os
import statistics
import sys

QUIET_DISTANCE = 10.0
NEAR_MISS_DISTANCE = 3.0
EARLY_DEATH = 60.0
HEARING_WORDS = ("hear", "noise", "investigat")


def median(values):
    return statistics.median(values) if values else None


def percentile(values, p):
    if not values:
        return None
    ordered = sorted(values)
    k = min(len(ordered) - 1, max(0, int(round(p / 100.0 * (len(ordered) - 1)))))
    return ordered[k]


def read_frames(path):
    frames = []
    try:
        with open(path) as f:
            for line in f:
                line = line.strip()
                if not line:
                    continue
                try:
                    frames.append(json.loads(line))
                except ValueError:
                    break  # a line cut short by a run that was stopped
    except OSError:
        return None
    return [fr for fr in frames if fr.get("level") == 1]


def death_cause(frames):
    last = frames[-1]
    if last.get("effect") == "enemyAlwaysSees":
        return "effect"
    enemies = last.get("enemies", [])
    if not enemies:
        return "sight"
    catcher = next((e for e in enemies if e.get("state") == "kill"), None)
    if catcher is None:
        catcher = min(enemies, key=lambda e: e.get("d", 1e9))
    name = catcher.get("name")
    # Back through the catcher's states to the one before its last unbroken chase (and kill).
    before = None
    for fr in reversed(frames):
        state = next((e.get("state") for e in fr.get("enemies", []) if e.get("name") == name), None)
        if state is None:
            continue
        if state in ("chase", "kill"):
            continue
        before = state
        break
    if before is None:
        return "sight"
    if "summon" in before:
        return "summons"
    if any(w in before for w in HEARING_WORDS):
        return "hearing"
    return "sight"


def analyse_run(frames, summary):
    """The figures of one run, or None for a run without a trace."""
    if not frames:
        return None
    playing = [i for i, fr in enumerate(frames) if fr.get("phase") == "playing"]
    start = frames[playing[0]]["t"] if playing else frames[0]["t"]
    phases = [fr.get("phase") for fr in frames]
    outcome = "dead" if "dead" in phases else "won" if "won" in phases else "stuck"
    end_index = next((i for i, p in enumerate(phases) if p in ("won", "dead")), len(frames) - 1)
    end = frames[end_index]["t"]
    quiet_total = 0.0
    playing_total = 0.0
    longest = 0.0
    stretch = 0.0
    first_seen = None
    chases = []        # lengths
    chase_from = {}    # enemy -> start t
    near = {}          # enemy -> in a near episode
    near_misses = 0
    prev_t = None
    for fr in frames[: end_index + 1]:
        t = fr["t"]
        dt = 0.0 if prev_t is None else max(0.0, t - prev_t)
        prev_t = t
        enemies = fr.get("enemies", [])
        for e in enemies:
            name = e.get("name")
            chasing = e.get("state") == "chase"
            if chasing and name not in chase_from:
                chase_from[name] = t
            elif not chasing and name in chase_from:
                chases.append(t - chase_from.pop(name))
            close = e.get("awake") and e.get("d", 1e9) < NEAR_MISS_DISTANCE
            if close and not near.get(name):
                near[name] = True
            elif not close and near.get(name):
                near[name] = False
                near_misses += 1
        if fr.get("phase") != "playing":
            continue
        playing_total += dt
        seen = any(e.get("onScreen") for e in enemies)
        if seen and first_seen is None:
            first_seen = t - start
        quiet = not seen and not any(e.get("awake") and e.get("d", 1e9) < QUIET_DISTANCE for e in enemies) \
            and not any(e.get("state") == "chase" for e in enemies)
        if quiet:
            quiet_total += dt
            stretch += dt
            longest = max(longest, stretch)
        else:
            stretch = 0.0
    for name, since in chase_from.items():
        chases.append(end - since)
    if outcome != "dead":  # an enemy close at the win, or at the limit, was a near miss too
        near_misses += sum(1 for v in near.values() if v)
    run = {
        "outcome": outcome,
        "time": end - start if outcome != "stuck" else None,
        "longestQuiet": longest,
        "quietShare": quiet_total / playing_total if playing_total > 0 else 0.0,
        "firstOnScreen": first_seen if first_seen is not None else end - start,
        "chases": chases,
        "nearMisses": near_misses,
    }
    if outcome == "dead":
        run["cause"] = death_cause(frames[: end_index + 1])
        run["alwaysSees"] = frames[end_index].get("effect") == "enemyAlwaysSees"
    if summary:
        run["xpEarned"] = summary.get("xpEarned")
    return run


def analyse_setting(folder):
    seeds = sorted({int(n.split(".")[0]) for n in os.listdir(folder) if n.split(".")[0].isdigit()})
    runs, missing = {}, []
    for seed in seeds:
        summary = None
        try:
            with open(os.path.join(folder, f"{seed}.summary")) as f:
                text = f.read().strip()
                summary = json.loads(text) if text else None
        except (OSError, ValueError):
            pass
        run = analyse_run(read_frames(os.path.join(folder, f"{seed}.trace")), summary)
        if run is None:
            missing.append(seed)
        else:
            runs[seed] = run
    ended = [r["time"] for r in runs.values() if r["time"] is not None]
    deaths = [r for r in runs.values() if r["outcome"] == "dead"]
    all_chases = [c for r in runs.values() for c in r["chases"]]
    causes = {}
    for r in deaths:
        causes[r["cause"]] = causes.get(r["cause"], 0) + 1
    always = [r for r in deaths if r["alwaysSees"]]
    total = len(seeds)
    return {
        "setting": os.path.basename(folder.rstrip("/")),
        "runs": total,
        "won": sum(1 for r in runs.values() if r["outcome"] == "won"),
        "dead": len(deaths),
        "stuck": sum(1 for r in runs.values() if r["outcome"] == "stuck") + len(missing),
        "noTrace": missing,
        "stuckSeeds": sorted([s for s, r in runs.items() if r["outcome"] == "stuck"] + missing),
        "timeMedian": median(ended),
        "timeP90": percentile(ended, 90),
        "deathsByCause": causes,
        "alwaysSeesDeaths": len(always),
        "alwaysSeesBefore60": sum(1 for r in always if r["time"] is not None and r["time"] < EARLY_DEATH),
        "longestQuietMedian": median([r["longestQuiet"] for r in runs.values()]),
        "quietShareMedian": median([r["quietShare"] for r in runs.values()]),
        "firstOnScreenMedian": median([r["firstOnScreen"] for r in runs.values()]),
        "chasesPerRunMedian": median([len(r["chases"]) for r in runs.values()]),
        "chaseLengthMedian": median(all_chases),
        "chaseLengthP90": percentile(all_chases, 90),
        "nearMissesPerRunMedian": median([r["nearMisses"] for r in runs.values()]),
    }


def fmt(v, unit="", digits=1):
    if v is None:
        return "-"
    return f"{v:.{digits}f}{unit}"


def print_table(f):
    n = f["runs"]
    pct = lambda k: f"{f[k]} ({100.0 * f[k] / n:.0f} %)" if n else str(f[k])
    rows = [
        ("runs", str(n)),
        ("won", pct("won")),
        ("dead", pct("dead")),
        ("stuck", pct("stuck") + (f"  seeds {', '.join(map(str, f['stuckSeeds']))}" if f["stuckSeeds"] else "")),
        ("time median / p90", f"{fmt(f['timeMedian'], ' s')} / {fmt(f['timeP90'], ' s')}"),
        ("deaths by cause", ", ".join(f"{k} {v}" for k, v in sorted(f["deathsByCause"].items())) or "-"),
        ("always-sees deaths", f"{f['alwaysSeesDeaths']} of {f['dead']}"
         + (f" ({100.0 * f['alwaysSeesDeaths'] / f['dead']:.0f} %)" if f["dead"] else "")
         + f", {f['alwaysSeesBefore60']} before 60 s"),
        ("longest quiet (median)", fmt(f["longestQuietMedian"], " s")),
        ("quiet share (median)", fmt(None if f["quietShareMedian"] is None else 100 * f["quietShareMedian"], " %", 0)),
        ("first enemy on screen", fmt(f["firstOnScreenMedian"], " s")),
        ("chases per run", fmt(f["chasesPerRunMedian"], "", 1)),
        ("chase length median / p90", f"{fmt(f['chaseLengthMedian'], ' s')} / {fmt(f['chaseLengthP90'], ' s')}"),
        ("near misses per run", fmt(f["nearMissesPerRunMedian"], "", 1)),
    ]
    print(f"== {f['setting']}")
    width = max(len(r[0]) for r in rows)
    for k, v in rows:
        print(f"  {k:<{width}}  {v}")
    print()


def main(argv):
    as_json = "--json" in argv
    folders = [a for a in argv if a != "--json"]
    if not folders:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    results = []
    for folder in folders:
        if not os.path.isdir(folder):
            print(f"playtest_report: no such folder '{folder}'", file=sys.stderr)
            return 2
        results.append(analyse_setting(folder))
    if as_json:
        print(json.dumps(results, indent=1))
    else:
        for r in results:
            print_table(r)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
