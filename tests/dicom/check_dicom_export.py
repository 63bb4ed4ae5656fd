#!/usr/bin/env python3
"""Exports a simulated measurement as DICOM with blinkvale-cli, validates the object with
dicom3tools' dciodvfy and reads it back with DCMTK's dcmdump: every grid position of
`export --format json` must come back at its place with its answer and response time.

usage: check_dicom_export.py BLINKVALE_CLI"""
import json
import os
import re
import subprocess
import sys
import tempfile

# Warnings dciodvfy may give for this object, each for a reason written down in
# docs/architecture.md; any other warning fails the test.
ALLOWED_WARNINGS = [
    r"\(0x0029,0x10\d\d\)  \?  - Warning - Unrecognized tag - assuming explicit value representation OK",
    r"Warning - Unrecognized defined term <99BLINKVALE> for value 1 of attribute <Coding Scheme Designator>",
    r"Warning - Missing attribute or value that would be needed to build DICOMDIR - (Patient ID|Study ID)",
]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(args, env, expect=0):
    p = subprocess.run(args, env=env, capture_output=True, text=True)
    check(p.returncode == expect, f"{' '.join(args)}: exit {p.returncode}, expected {expect}\n{p.stderr}")
    return p


def test_points(dump):
    """The items of the test point sequence as dicts of tag -> value text, in order."""
    items, inside = [], False
    for line in dump.splitlines():
        s = line.strip()
        if s.startswith("(0024,0089)"):
            inside = True
        elif inside and s.startswith("(fffe,e000)"):
            items.append({})
        elif inside and s.startswith("(fffe,e0dd)"):
            inside = False
        elif inside and items:
            m = re.match(r"\((\w{4},\w{4})\) (\w\w) (\[[^\]]*\]|\S+)", s)
            if m:
                items[-1][m.group(1)] = m.group(3).strip("[]")
    return items


def main():
    cli = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as d:
        env = dict(os.environ, BLINKVALE_CONFIG_DIR=os.path.join(d, "config"))
        os.makedirs(env["BLINKVALE_CONFIG_DIR"])
        vft, dcm = os.path.join(d, "m.vft"), os.path.join(d, "m.dcm")
        run([cli, "simulate", "-o", vft, "--seed", "11", "--scotoma", "-12,4,6,1",
             "--set", "nscan=2", "--set", "iautogrid=0", "--set", "nflashy=6"], env)
        rows = json.loads(run([cli, "export", vft, "--format", "json"], env).stdout)
        run([cli, "export", vft, "--format", "dicom", "--eye", "left", "-o", dcm], env)

        # Valid: no error, and no warning beyond the known ones.
        v = subprocess.run(["dciodvfy", dcm], capture_output=True, text=True)
        for line in (v.stdout + v.stderr).splitlines():
            if "Error" in line:
                check(False, f"dciodvfy: {line}")
            elif "Warning" in line and not any(re.search(w, line) for w in ALLOWED_WARNINGS):
                check(False, f"dciodvfy, unexpected: {line}")

        dump = run(["dcmdump", "-q", "+L", dcm], env).stdout
        check("(0024,0113) CS [L]" in dump, "laterality L missing")
        check("(0008,0016) UI =OphthalmicVisualFieldStaticPerimetryMeasurementsStorage" in dump, "SOP class")
        check("(0010,0010) PN (no value available)" in dump, "a patient name nobody gave")
        points = test_points(dump)
        grid = sorted((r for r in rows if not r["prompt"] and r["index"] is not None), key=lambda r: r["index"])
        check(len(grid) == 2 * 6 * (len(grid) // 12) and len(grid) > 0, f"{len(grid)} grid rows")
        check(len(points) == len(grid), f"{len(points)} test points for {len(grid)} grid positions")
        misses = 0
        for row, item in zip(grid, points):
            x, y = float(item.get("0024,0090", "nan")), float(item.get("0024,0091", "nan"))
            check(abs(x - row["x_deg"]) <= 1e-5 * max(1, abs(x)) and abs(y - row["y_deg"]) <= 1e-5 * max(1, abs(y)),
                  f"index {row['index']}: ({x}, {y}) for ({row['x_deg']}, {row['y_deg']})")
            check(item.get("0024,0093") == ("SEEN" if row["hit"] else "NOT SEEN"), f"index {row['index']}: result")
            rt = item.get("0029,1001")
            if row["hit"]:
                check(rt is not None and abs(float(rt) - row["response_time_ms"]) <= 1e-9 * row["response_time_ms"],
                      f"index {row['index']}: response time {rt} for {row['response_time_ms']}")
            else:
                misses += 1
                check(rt is None, f"index {row['index']}: a response time for a miss")
            db = float(item.get("0024,0094", "nan"))
            check(-99.9 - 1e-4 <= db <= 0.0, f"index {row['index']}: sensitivity {db}")
        check(misses > 0, "the scotoma left no miss")

        # Refusals: nothing is written, the measurement is untouched.
        before = open(vft, "rb").read()
        run([cli, "export", vft, "--format", "dicom", "-o", os.path.join(d, "noeye.dcm")], env, expect=1)
        check(not os.path.exists(os.path.join(d, "noeye.dcm")), "written without an eye")
        run([cli, "export", vft, "--format", "dicom", "--eye", "both", "-o", os.path.join(d, "x.dcm")], env, expect=1)
        run([cli, "export", vft, "--format", "dicom", "--eye", "left", "-o", vft], env, expect=1)
        run([cli, "export", vft, "--format", "dicom", "--eye", "left"], env, expect=1)
        check(open(vft, "rb").read() == before, "the measurement changed")
        as_dcm = os.path.join(d, "measurement.dcm")
        with open(as_dcm, "wb") as f:
            f.write(before)
        run([cli, "export", as_dcm, "--format", "dicom", "--eye", "left", "-o", as_dcm], env, expect=1)
        check(open(as_dcm, "rb").read() == before, "a measurement named .dcm was overwritten by its own export")

    for f in failures:
        print("FAIL:", f)
    print(f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
