#!/usr/bin/env python3
"""The catch trials on simulated tests at the factory settings (docs/validity.md keeps the figures):

- fixation: the ROC area of the fixation-loss rate of an eye with heavy jitter (5 deg) and of one
  that follows the flashes (--gaze-follow 0.3), each against the steady eye;
- how often a steady healthy eye is judged "reliable";
- false positives: blank-trial and timing rates against the observer's press rate;
- false negatives: the rate against the observer's lapse rate;
- the head distance from the located blind spot at 80 %, 100 % and 120 % of the set one;
- the time the catch trials add (against the same seed without them).

Usage: reliability_study.py BLINKVALE_CLI [TESTS_PER_CONDITION]
"""
import json
import math
import os
import re
import statistics
import subprocess
import sys
import tempfile

cli = sys.argv[1]
n = int(sys.argv[2]) if len(sys.argv) > 2 else 100
work = tempfile.mkdtemp()
env = dict(os.environ, BLINKVALE_CONFIG_DIR=os.path.join(work, "cfg"))
os.makedirs(env["BLINKVALE_CONFIG_DIR"])
SET = 20.0  # the factory head distance


def run(seed, *options):
    """One simulated test: (evaluate --json, simulated duration in seconds)."""
    out = os.path.join(work, "t.vft")
    if os.path.exists(out):
        os.remove(out)
    eye = "right" if seed % 2 else "left"
    text = subprocess.run([cli, "simulate", "-o", out, "--seed", str(seed), "--eye", eye, *options],
                          check=True, env=env, capture_output=True, text=True).stdout
    duration = float(re.search(r"Simulated test duration: ([0-9.]+) s", text).group(1))
    result = json.loads(subprocess.run([cli, "evaluate", "--json", out], check=True, env=env,
                                       capture_output=True).stdout)
    return result, duration


def loss_rate(r):
    f = r["reliability"]["fixation_losses"]
    return f["seen"] / f["checks"] if f["checks"] else float("nan")


def roc_area(negatives, positives):
    """P(positive > negative) + P(tie) / 2 (Mann-Whitney), NaNs left out."""
    neg = [x for x in negatives if not math.isnan(x)]
    pos = [x for x in positives if not math.isnan(x)]
    wins = sum((p > q) + 0.5 * (p == q) for p in pos for q in neg)
    return wins / (len(pos) * len(neg)) if pos and neg else float("nan")


def summary(values):
    v = [x for x in values if not math.isnan(x)]
    return f"mean {statistics.mean(v):.3f}, SD {statistics.pstdev(v):.3f} (n {len(v)})" if v else "n/a"


seeds = range(1, n + 1)
print(f"{n} tests per condition (seeds 1-{n}, odd right eye, even left), factory settings")

steady = [run(s) for s in seeds]
jitter = [run(s, "--fixation-sd", "5") for s in seeds]
follow = [run(s, "--gaze-follow", "0.3") for s in seeds]
rs, rj, rf = ([loss_rate(r) for r, _ in group] for group in (steady, jitter, follow))
print(f"fixation-loss rate where the blind spot was located: steady {summary(rs)}; jitter 5 deg {summary(rj)}; "
      f"gaze-follow 0.3 {summary(rf)}")
# A blind spot not found even after the instruction says the eye was not on the ring (or both eyes
# were open): it scores as the worst fixation.
worst = [[1.0 if math.isnan(x) else x for x in v] for v in (rs, rj, rf)]
print(f"ROC area, jitter 5 deg vs steady: {roc_area(worst[0], worst[1]):.3f} "
      f"(located only: {roc_area(rs, rj):.3f}; blind spot not found: jitter {sum(map(math.isnan, rj))}/{n}, "
      f"steady {sum(map(math.isnan, rs))}/{n})")
print(f"ROC area, gaze-follow 0.3 vs steady: {roc_area(worst[0], worst[2]):.3f} (located only: {roc_area(rs, rf):.3f})")
verdicts = [r["reliability"]["verdict"] for r, _ in steady]
print(f"steady eye judged reliable: {verdicts.count('reliable')}/{n}; "
      f"blind spot located: {sum(r['blind_spot'].get('source') == 'mapped' for r, _ in steady)}/{n}; "
      f"eye right: {sum((r['blind_spot'].get('eye') == ('right' if s % 2 else 'left')) for s, (r, _) in zip(seeds, steady))}/{n}")
for name, group in (("jitter 5 deg", jitter), ("gaze-follow 0.3", follow)):
    v = [r["reliability"]["verdict"] for r, _ in group]
    print(f"{name} judged low: {v.count('low')}/{n}")

# False positives: per minute of the observer against what the catch trials see. A blank's
# window is the answer window less the minimal reaction time (1.2 - 0.14 s).
window = 1.2 - 0.14
for rate in (0.5, 5, 20):
    group = steady if rate == 0.5 else [run(s, "--fp", str(rate)) for s in seeds]
    blank = [r["reliability"]["false_positives"]["pressed"] / r["reliability"]["false_positives"]["trials"]
             for r, _ in group if r["reliability"]["false_positives"]["trials"]]
    timing = [r["reliability"]["false_positives"]["timing_rate"] for r, _ in group]
    expected = 1 - math.exp(-rate / 60 * window)
    print(f"--fp {rate}/min: blank-trial rate {summary(blank)} (a press in a {window:.2f} s window: "
          f"{expected:.3f}); timing rate {summary(timing)}; low: "
          f"{sum(r['reliability']['verdict'] == 'low' for r, _ in group)}/{n}")

for lapse in (0.02, 0.1, 0.3):
    group = steady if lapse == 0.02 else [run(s, "--lapse", str(lapse)) for s in seeds]
    fn = [r["reliability"]["false_negatives"]["missed"] / r["reliability"]["false_negatives"]["trials"]
          for r, _ in group if r["reliability"]["false_negatives"]["trials"]]
    trials = [r["reliability"]["false_negatives"]["trials"] for r, _ in group]
    print(f"--lapse {lapse}: false-negative rate {summary(fn)}, bias {statistics.mean(fn) - lapse:+.3f}; "
          f"trials per test {statistics.mean(trials):.1f}")

for share in (1.0, 0.8, 1.2):
    group = steady if share == 1.0 else [run(s, "--true-distance", str(SET * share)) for s in seeds]
    b = [r["blind_spot"] for r, _ in group]
    mapped = [x for x in b if x.get("source") == "mapped" and x["found"]]
    not_fit = sum(not x["distance_fits"] for x in mapped)
    within = sum(abs(x["suggested_distance"] / (SET * share) - 1) <= 0.10 for x in mapped)
    errors = [abs(x["x"]) - math.degrees(math.atan(share * math.tan(math.radians(15.5)))) for x in mapped]
    print(f"true distance {share:.0%}: located {len(mapped)}/{n}, distance_fits false {not_fit}/{n}, "
          f"suggested within 10 % {within}/{n}, centre error {summary(errors)} deg")

extra = [r["reliability"]["extra_seconds"] for r, _ in steady]
without = [run(s, "--set", "icatch=0")[1] for s in seeds]
longer = [d / w - 1 for (_, d), w in zip(steady, without)]
print(f"extra seconds per test: {summary(extra)}; test {statistics.mean(without):.1f} s without, "
      f"{statistics.mean(d for _, d in steady):.1f} s with: {100 * statistics.mean(longer):+.1f} % "
      f"(max {100 * max(longer):+.1f} %)")
