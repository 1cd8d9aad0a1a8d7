#!/usr/bin/env python3
"""The playtest report's figures on small made-up traces: one frame a second, so that each
stretch is easy to count by hand."""
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
import playtest_report as report  # noqa: E402


def frame(t, phase="playing", enemies=(), effect="none"):
    return {"frame": t, "t": float(t), "level": 1, "scene": "Level1", "phase": phase, "found": 0, "needed": 6,
            "effect": effect, "player": {"p": [0, 0, 0], "crouch": False, "run": False, "locked": False},
            "enemies": [dict(name=n, awake=True, state=s, d=d, onScreen=o) for n, s, d, o in enemies]}


def far(t, state="patrol"):
    return frame(t, enemies=[("Stalker", state, 30.0, False)])


class RunFigures(unittest.TestCase):
    def test_quiet_stretches_first_sight_and_a_win(self):
        # 0..9 quiet, 10..12 in view, 13..29 quiet, then won at 30.
        frames = [far(t) for t in range(10)]
        frames += [frame(t, enemies=[("Stalker", "patrol", 15.0, True)]) for t in range(10, 13)]
        frames += [far(t) for t in range(13, 30)] + [frame(30, "won", [("Stalker", "patrol", 30.0, False)])]
        run = report.analyse_run(frames, None)
        self.assertEqual(run["outcome"], "won")
        self.assertEqual(run["time"], 30.0)
        self.assertEqual(run["firstOnScreen"], 10.0)
        self.assertAlmostEqual(run["longestQuiet"], 17.0)  # frames 13..29, each the second before it
        self.assertAlmostEqual(run["quietShare"], 26.0 / 29.0)
        self.assertEqual(run["chases"], [])

    def test_near_miss_counted_once_and_a_chase_measured(self):
        frames = [far(0)]
        frames += [frame(t, enemies=[("Stalker", "chase", 2.0, True)]) for t in range(1, 5)]  # close, chasing
        frames += [far(t, "search") for t in range(5, 8)]
        frames += [frame(8, "won")]
        run = report.analyse_run(frames, None)
        self.assertEqual(run["nearMisses"], 1)
        self.assertEqual(run["chases"], [4.0])

    def test_causes_of_death(self):
        cases = [
            ("sight", ["patrol", "chase", "kill"], "none"),
            ("summons", ["summoned", "chase", "kill"], "none"),
            ("hearing", ["heard", "chase", "chase", "kill"], "none"),
            ("effect", ["patrol", "chase", "kill"], "enemyAlwaysSees"),
            ("sight", ["chase", "kill"], "none"),  # chased from the first frame it woke
        ]
        for cause, states, effect in cases:
            with self.subTest(cause=cause, states=states):
                frames = [frame(t, enemies=[("Stalker", s, 5.0, True)], effect=effect) for t, s in enumerate(states[:-1])]
                frames.append(frame(len(states), "dead", [("Stalker", states[-1], 0.8, True)], effect))
                run = report.analyse_run(frames, None)
                self.assertEqual(run["outcome"], "dead")
                self.assertEqual(run["cause"], cause)
                self.assertEqual(run["nearMisses"], 0, "the catch is no near miss")

    def test_a_run_that_never_ends_is_stuck_and_has_no_time(self):
        run = report.analyse_run([far(t) for t in range(5)], None)
        self.assertEqual(run["outcome"], "stuck")
        self.assertIsNone(run["time"])


class SettingTable(unittest.TestCase):
    def test_counts_and_a_missing_trace(self):
        with tempfile.TemporaryDirectory() as d:
            def write(seed, frames):
                with open(os.path.join(d, f"{seed}.trace"), "w") as f:
                    for fr in frames:
                        f.write(json.dumps(fr) + "\n")
            write(1, [far(0), frame(50, "won")])
            write(2, [far(0), frame(20, enemies=[("Stalker", "chase", 4.0, True)], effect="enemyAlwaysSees"),
                      frame(30, "dead", [("Stalker", "kill", 0.7, True)], "enemyAlwaysSees")])
            open(os.path.join(d, "3.summary"), "w").close()  # a run that left no trace
            f = report.analyse_setting(d)
            self.assertEqual((f["runs"], f["won"], f["dead"], f["stuck"]), (3, 1, 1, 1))
            self.assertEqual(f["stuckSeeds"], [3])
            self.assertEqual(f["deathsByCause"], {"effect": 1})
            self.assertEqual((f["alwaysSeesDeaths"], f["alwaysSeesBefore60"]), (1, 1))
            self.assertEqual(f["timeMedian"], 40.0)


if __name__ == "__main__":
    unittest.main()
