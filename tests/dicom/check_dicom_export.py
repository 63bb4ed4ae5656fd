#!/usr/bin/env python3
"""Exports a simulated measurement as DICOM with blinkvale-cli, validates the object with
dicom3tools' dciodvfy and reads it back with DCMTK's dcmdump: every grid position of
`export --format json` must come back at its place with its answer and response time, and the
catch trials' counts and located blind spot as `export --format json` gives them. A measurement
without catch trials is valid too and says NO.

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


def validate(dcm):
    """No error from dciodvfy, and no warning beyond the known ones."""
    v = subprocess.run(["dciodvfy", dcm], capture_output=True, text=True)
    for line in (v.stdout + v.stderr).splitlines():
        if "Error" in line:
            check(False, f"dciodvfy {os.path.basename(dcm)}: {line}")
        elif "Warning" in line and not any(re.search(w, line) for w in ALLOWED_WARNINGS):
            check(False, f"dciodvfy {os.path.basename(dcm)}, unexpected: {line}")


def value(dump, tag):
    """The value of the first element `tag` ("0024,0035") in a dcmdump listing, or None."""
    m = re.search(r"^\s*\(" + tag + r"\) \w\w (\[[^\]]*\]|\S+)", dump, re.M)
    return m.group(1).strip("[]") if m else None


def main():
    cli = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as d:
        env = dict(os.environ, BLINKVALE_CONFIG_DIR=os.path.join(d, "config"))
        os.makedirs(env["BLINKVALE_CONFIG_DIR"])
        vft, dcm = os.path.join(d, "m.vft"), os.path.join(d, "m.dcm")
        run([cli, "simulate", "-o", vft, "--seed", "11", "--eye", "left", "--scotoma", "-12,4,6,1",
             "--set", "nscan=2", "--set", "iautogrid=0", "--set", "nflashy=6"], env)
        exported = json.loads(run([cli, "export", vft, "--format", "json"], env).stdout)
        rows = exported["flashes"]
        run([cli, "export", vft, "--format", "dicom", "--eye", "left", "-o", dcm], env)
        validate(dcm)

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

        # The catch trials' counts as the JSON export gives them, the blind spot where it was located.
        r = exported["reliability"]
        expected = {"0024,0035": r["fixation_losses"]["checks"], "0024,0036": r["fixation_losses"]["seen"],
                    "0024,0056": r["false_positives"]["trials"], "0024,0060": r["false_positives"]["pressed"],
                    "0024,0048": r["false_negatives"]["trials"], "0024,0050": r["false_negatives"]["missed"]}
        for tag, count in expected.items():
            check(value(dump, tag) == str(count), f"({tag}) {value(dump, tag)}, expected {count}")
        check(r["fixation_losses"]["checks"] > 0, "no blind-spot checks to count")
        check(value(dump, "0024,0055") == "YES", "catch trials data flag")
        check("(0008,0100) SH [111844]" in dump, "no blind spot monitoring code")
        fp = float(value(dump, "0024,0054") or "nan")
        check(abs(fp - 100 * r["false_positives"]["timing_rate"]) < 1e-4, f"false positives estimate {fp}")
        b = exported["blind_spot"]
        check(b["status"] == "found" and b["eye"] == "left", f"blind spot {b}")
        check(value(dump, "0024,0106") == "YES", "blind spot localized")
        bx, by = float(value(dump, "0024,0107") or "nan"), float(value(dump, "0024,0108") or "nan")
        check(abs(bx - b.get("x_deg", 0)) < 1e-4 and abs(by - b.get("y_deg", 0)) < 1e-4,
              f"blind spot at ({bx}, {by}) for ({b.get('x_deg')}, {b.get('y_deg')})")
        # Without --eye and without a word in the comment, the located blind spot names the eye.
        by_spot = os.path.join(d, "byspot.dcm")
        run([cli, "export", vft, "--format", "dicom", "-o", by_spot], env)
        check(value(run(["dcmdump", "-q", by_spot], env).stdout, "0024,0113") == "L", "eye from the blind spot")

        # A measurement without catch trials: valid, and NO where nothing was counted.
        plain, plain_dcm = os.path.join(d, "plain.vft"), os.path.join(d, "plain.dcm")
        run([cli, "simulate", "-o", plain, "--seed", "12", "--set", "icatch=0"], env)
        check(isinstance(json.loads(run([cli, "export", plain, "--format", "json"], env).stdout), list),
              "a file without catch trials exports a plain array")
        run([cli, "export", plain, "--format", "dicom", "--eye", "right", "-o", plain_dcm], env)
        validate(plain_dcm)
        pdump = run(["dcmdump", "-q", plain_dcm], env).stdout
        for tag in ("0024,0055", "0024,0039", "0024,0106"):
            check(value(pdump, tag) == "NO", f"without catch trials ({tag}) is {value(pdump, tag)}")
        for tag in ("0024,0035", "0024,0056", "0024,0107"):
            check(value(pdump, tag) is None, f"without catch trials ({tag}) is there")

        # Refusals: nothing is written, the measurement is untouched. Without catch trials only a
        # name gives the eye.
        before = open(vft, "rb").read()
        run([cli, "export", plain, "--format", "dicom", "-o", os.path.join(d, "noeye.dcm")], env, expect=1)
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
