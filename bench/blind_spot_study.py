#!/usr/bin/env python3
"""The blind-spot check on simulated tests at the factory settings: for seeds 1..N and each eye,
with the observer at the set distance and at 80 % and 120 % of it, how often the blind spot is
found on the right side, how often the distance is said not to fit, and how often the suggested
distance lies within 10 % of the true one. Prints the figures (docs/validity.md keeps them).

Usage: blind_spot_study.py BLINKVALE_CLI [SEEDS [SIMULATE OPTIONS...]]
(for example `--set iautogrid=0 --set nflashy=11` for a finer grid)
"""
import json
import os
import subprocess
import sys
import tempfile

cli = sys.argv[1]
seeds = int(sys.argv[2]) if len(sys.argv) > 2 else 50
extra = sys.argv[3:]
work = tempfile.mkdtemp()
env = dict(os.environ, BLINKVALE_CONFIG_DIR=os.path.join(work, "cfg"))
os.makedirs(env["BLINKVALE_CONFIG_DIR"])
SET = 20.0  # the factory head distance


def check(seed, eye, true_distance):
    out = os.path.join(work, f"{eye}{seed}_{true_distance}.vft")
    cmd = [cli, "simulate", "-o", out, "--seed", str(seed), "--eye", eye] + extra
    if true_distance != SET:
        cmd += ["--true-distance", str(true_distance)]
    subprocess.run(cmd, check=True, env=env, stdout=subprocess.DEVNULL)
    text = subprocess.run([cli, "evaluate", "--json", out], check=True, env=env, capture_output=True).stdout
    os.remove(out)
    return json.loads(text)["blind_spot"]


print(f"seeds 1-{seeds}, each eye, set distance {SET:g}, settings: {' '.join(extra) or 'factory'}")
for share in (1.0, 0.8, 1.2):
    true_distance = SET * share
    n = found = not_fit = within = 0
    for eye in ("right", "left"):
        for seed in range(1, seeds + 1):
            b = check(seed, eye, true_distance)
            n += 1
            if not b["found"]:
                continue
            found += b["eye"] == eye
            not_fit += not b["distance_fits"]
            within += abs(b["suggested_distance"] / true_distance - 1) <= 0.10
    print(f"true distance {share:.0%} ({true_distance:g}): found with the right eye {found}/{n}, "
          f"distance_fits false {not_fit}/{n}, suggested within 10 % {within}/{n}")
