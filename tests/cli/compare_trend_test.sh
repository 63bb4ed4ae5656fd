#!/bin/bash
# compare and trend through the command-line tool: the eye rule (the located blind spot before
# the comment, the grid's blind spot last), the date order, too few files, files that cannot be
# read (a clear message, a failing status, nothing on standard output), each file's reliability
# and the warning for a low one, the JSON forms, and the pages written with -o (PDF and PNG,
# never replacing a file, never a name other than .pdf or .png, nothing written when the files
# are refused).
#
# Usage: compare_trend_test.sh BLINKVALE_CLI PYTHON3
set -u
CLI=$1
PY=$2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export BLINKVALE_CONFIG_DIR="$WORK/cfg"
mkdir -p "$BLINKVALE_CONFIG_DIR"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

sim() {  # out seed date comment [more simulate options]
    local out=$1 seed=$2 date=$3 comment=$4
    shift 4
    "$CLI" simulate -o "$WORK/$out" --seed "$seed" --date "$date" --set iautogrid=0 --set nflashy=6 \
        --comment "$comment" "$@" > /dev/null || { echo "simulate failed"; exit 1; }
}
sim r1.vft 1 2026-01-10 "right eye"
sim r2.vft 2 2027-03-01 "OD"
sim r3.vft 3 2028-06-20 "Rechts"
sim l1.vft 4 2027-01-01 "left eye, after surgery" --eye left
sim n1.vft 5 2029-02-02 "no word about it"
sim n2.vft 6 2029-03-03 "no word either" --eye left
# Presses that no flash explains in a fifth of the presentations: reliability low.
sim lo.vft 7 2027-06-01 "right eye" --fp 10
# A right eye whose comment says left: its located blind spot overrules the comment.
sim ct.vft 8 2027-09-01 "left eye"
# No catch trials, no word: only the grid's blind spot tells the eye.
sim pl.vft 9 2028-01-01 "" --set icatch=0
printf 'not a measurement' > "$WORK/bad.vft"

expect() {  # name expected-status command...: runs it, keeps stdout and stderr
    local name=$1 want=$2
    shift 2
    "$@" > "$WORK/$name.out" 2> "$WORK/$name.err"
    local got=$?
    [ "$got" = "$want" ] || fail "$name: status $got, expected $want ($(head -c 300 "$WORK/$name.err"))"
}
says() {  # name text: standard error names it
    grep -qi -- "$2" "$WORK/$1.err" || fail "$1: stderr lacks \"$2\": $(head -c 300 "$WORK/$1.err")"
}
silent() {  # name: nothing on standard output
    [ ! -s "$WORK/$1.out" ] || fail "$1: wrote to standard output on failure"
}

# A measurement compared with itself: every cell is there with no difference.
expect self 0 "$CLI" compare "$WORK/r1.vft" "$WORK/r1.vft" --json
"$PY" - "$WORK/self.out" << 'PY' || fail "self: JSON"
import json, sys
j = json.load(open(sys.argv[1]))
assert j["files"][0].endswith("r1.vft") and j["dates"] == ["2026-01-10", "2026-01-10"], j["dates"]
assert len(j["cells"]) > 10
assert all(c["diff"] == 0 and c["a"] == c["b"] and not c["beyond_retest"] for c in j["cells"])
for c in j["cells"]:
    assert set(c) == {"x", "y", "a", "b", "diff", "beyond_retest"}
s = j["summary"]
assert s["eye"] == "right" and s["retest_limit_provisional"] is True and s["worse"] == 0
assert len(s["measurements"]) == 2 and "fixation_horizontal" in s["measurements"][0]
PY

# Different eyes are refused, by comment and against --eye.
expect eyes 2 "$CLI" compare "$WORK/r1.vft" "$WORK/l1.vft"
says eyes "different eyes"; silent eyes
expect eyeopt 2 "$CLI" compare "$WORK/r1.vft" "$WORK/r2.vft" --eye left
says eyeopt "--eye"; silent eyeopt
expect eyebad 1 "$CLI" compare "$WORK/r1.vft" "$WORK/r2.vft" --eye both
silent eyebad
# A comment naming the other eye than the located blind spot: the blind spot wins, with a warning.
expect overruled 0 "$CLI" compare "$WORK/r1.vft" "$WORK/ct.vft"
says overruled "ct.vft: the comment names the left eye, but the blind spot located during the test shows the right eye; taken as the right eye"
grep -q "^Eye: right" "$WORK/overruled.out" || fail "overruled: not the right eye"
expect overruledeyes 2 "$CLI" compare "$WORK/l1.vft" "$WORK/ct.vft"
says overruledeyes "ct.vft (by its blind spot) is of the right eye"; silent overruledeyes
expect overruledopt 2 "$CLI" compare "$WORK/r1.vft" "$WORK/ct.vft" --eye left
says overruledopt "--eye says left"; silent overruledopt
# Without catch trials and without a word, the grid's blind spot still tells the eye.
expect grideye 0 "$CLI" compare "$WORK/r1.vft" "$WORK/pl.vft"
[ ! -s "$WORK/grideye.err" ] || fail "grideye: warned although the grid's blind spot names the eye"
# A file whose comment names no eye is of the eye its blind spot shows.
expect noeye 0 "$CLI" compare "$WORK/r1.vft" "$WORK/n1.vft"
[ ! -s "$WORK/noeye.err" ] || fail "noeye: warned although the blind spot names the eye"
grep -q "Difference B - A" "$WORK/noeye.out" || fail "noeye: no difference map"
expect blindleft 2 "$CLI" compare "$WORK/r1.vft" "$WORK/n2.vft"
says blindleft "n2.vft (by its blind spot) is of the left eye"; silent blindleft
expect blindleftopt 0 "$CLI" compare "$WORK/l1.vft" "$WORK/n2.vft"
expect noeyeopt 0 "$CLI" compare "$WORK/r1.vft" "$WORK/n1.vft" --eye right
[ ! -s "$WORK/noeyeopt.err" ] || fail "noeyeopt: warned although --eye said"

# evaluate --json checks the geometry: a few seeds each eye at the factory settings, the observer
# at the set distance and 20 % farther. The blind spot the run locates misses the distance in about
# one test of twenty at 120 % (bench/reliability_study.py measures 100 seeds), so one of the six
# may say it fits.
fitsfar=0
for eye in right left; do
    for seed in 1 2 3; do
        for far in "" 24; do
            "$CLI" simulate -o "$WORK/bs$eye$seed$far.vft" --seed "$seed" --eye "$eye" \
                ${far:+--true-distance $far} > /dev/null || fail "simulate $eye $seed $far"
            fits=$("$CLI" evaluate --json "$WORK/bs$eye$seed$far.vft" | "$PY" -c '
import json, sys
eye, far = sys.argv[1], sys.argv[2]
b = json.load(sys.stdin)["blind_spot"]
# Located by the catch trials of the run, with its uncertainty.
assert set(b) == {"found", "source", "x", "y", "eye", "distance_fits", "suggested_distance", "tolerance_deg",
                  "uncertainty_deg"}, b
assert b["found"] and b["source"] == "mapped" and b["eye"] == eye, b
if far == "":
    assert b["distance_fits"], b
elif not b["distance_fits"]:
    assert abs(b["suggested_distance"] / float(far) - 1) < 0.1, b
print(int(b["distance_fits"]))
' "$eye" "$far") || fail "blind spot: $eye seed $seed true distance ${far:-set}"
            [ -n "$far" ] && fitsfar=$((fitsfar + fits))
        done
    done
done
[ "$fitsfar" -le 1 ] || fail "blind spot: $fitsfar of 6 tests at 120 % said the distance fits"

# Unreadable files.
expect badA 2 "$CLI" compare "$WORK/bad.vft" "$WORK/r1.vft" --json
says badA "bad.vft"; silent badA
expect missing 2 "$CLI" trend "$WORK/r1.vft" "$WORK/r2.vft" "$WORK/nowhere.vft" --json
says missing "nowhere.vft"; silent missing

# Trend: date order whatever the order given, the JSON form.
expect trend 0 "$CLI" trend "$WORK/r3.vft" "$WORK/r1.vft" "$WORK/r2.vft" --json
"$PY" - "$WORK/trend.out" << 'PY' || fail "trend: JSON"
import json, sys
j = json.load(open(sys.argv[1]))
assert j["dates"] == ["2026-01-10", "2027-03-01", "2028-06-20"], j["dates"]
assert [f[-6:] for f in j["files"]] == ["r1.vft", "r2.vft", "r3.vft"], j["files"]
assert len(j["cells"]) > 10
for c in j["cells"]:
    assert set(c) == {"x", "y", "n", "slope", "p"} and c["n"] == 3 and 0 <= c["p"] <= 1
k = j["combined"]
assert k["permutations"] == 6 and k["all_orders"] is True and 0 < k["p"] <= 1
# Three tests cannot reach p < 0.05 (the smallest p is 1/6), and the verdict says so.
assert abs(k["smallest_p"] - 1 / 6) < 1e-12 and k["p"] >= k["smallest_p"], k
assert k["level"] == 0.05 and k["level_reachable"] is False, k
assert k["verdict"].startswith("3 tests cannot show a significant worsening (smallest possible p = 0.167)"), k
PY
expect trendtext 0 "$CLI" trend "$WORK/r3.vft" "$WORK/r1.vft" "$WORK/r2.vft"
grep -q "^Whole field: .*3 tests cannot show a significant worsening.*at least 4 tests" "$WORK/trendtext.out" \
    || fail "trendtext: the verdict of three tests"
grep -q "No significant worsening" "$WORK/trendtext.out" && fail "trendtext: an unqualified verdict"
expect few 1 "$CLI" trend "$WORK/r1.vft" "$WORK/r2.vft"
says few "at least 3"; silent few
expect trendeyes 2 "$CLI" trend "$WORK/r1.vft" "$WORK/r2.vft" "$WORK/l1.vft"
says trendeyes "different eyes"; silent trendeyes
expect samedate 2 "$CLI" trend "$WORK/r1.vft" "$WORK/r1.vft" "$WORK/r1.vft"
says samedate "same date"; silent samedate
expect baddate 1 "$CLI" simulate -o "$WORK/x.vft" --seed 1 --date 2026-02-30
[ ! -e "$WORK/x.vft" ] || fail "baddate: a file was written"

# Reliability: one line per file, a warning for a low one (never a refusal), an object per file.
expect lowtext 0 "$CLI" compare "$WORK/r1.vft" "$WORK/lo.vft"
says lowtext "Warning: $WORK/lo.vft: Reliability low: "
says lowtext "false positives by timing"
grep -q "^A: Fixation losses [0-9]*/[0-9]* · False pos\. .* - reliable$" "$WORK/lowtext.out" || fail "lowtext: A's line"
grep -q "^B: Fixation losses .*(1[5-9] % by timing\|([2-9][0-9] % by timing" "$WORK/lowtext.out" || fail "lowtext: B's counts"
grep -q "^B: .* - low$" "$WORK/lowtext.out" || fail "lowtext: B's verdict"
expect lowjson 0 "$CLI" compare "$WORK/r1.vft" "$WORK/lo.vft" --json
says lowjson "lo.vft: Reliability low"
"$PY" - "$WORK/lowjson.out" << 'PY' || fail "lowjson: JSON"
import json, sys
m = json.load(open(sys.argv[1]))["summary"]["measurements"]
a, b = m[0]["reliability"], m[1]["reliability"]
assert a["verdict"] == "reliable" and a["reasons"] == [], a
assert b["verdict"] == "low" and any(r.startswith("false positives by timing") for r in b["reasons"]), b
assert b["false_positives"]["timing_rate"] > 0.15 and a["fixation_losses"]["checks"] > 0, (a, b)
PY
expect lowtrend 0 "$CLI" trend "$WORK/pl.vft" "$WORK/r1.vft" "$WORK/lo.vft" --json
says lowtrend "lo.vft: Reliability low"
"$PY" - "$WORK/lowtrend.out" << 'PY' || fail "lowtrend: JSON"
import json, sys
j = json.load(open(sys.argv[1]))
m = j["summary"]["measurements"]
assert [x["file"][-6:] for x in m] == ["r1.vft", "lo.vft", "pl.vft"], m
assert [x["reliability"]["verdict"] for x in m] == ["reliable", "low", "not measured"], m
PY
expect lowtrendtext 0 "$CLI" trend "$WORK/pl.vft" "$WORK/r1.vft" "$WORK/lo.vft"
grep -q "^ *Reliability not measured$" "$WORK/lowtrendtext.out" || fail "lowtrendtext: the file without catch trials"
[ "$(grep -c " - reliable$\| - low$" "$WORK/lowtrendtext.out")" = 2 ] || fail "lowtrendtext: two verdicts"
expect lowpage 0 "$CLI" trend "$WORK/pl.vft" "$WORK/r1.vft" "$WORK/lo.vft" -o "$WORK/low.png"
[ -s "$WORK/low.png" ] || fail "lowpage: no page for a series with a low file"

# Pages: PDF and PNG are written.
is_pdf() { [ "$(head -c 5 "$1")" = "%PDF-" ] || fail "$1 is not a PDF"; }
is_png() { [ "$(head -c 4 "$1" | tail -c 3)" = "PNG" ] || fail "$1 is not a PNG"; }
expect cpdf 0 "$CLI" compare "$WORK/r1.vft" "$WORK/r2.vft" -o "$WORK/c.pdf"
is_pdf "$WORK/c.pdf"
expect cpng 0 "$CLI" compare "$WORK/r1.vft" "$WORK/r2.vft" -o "$WORK/c.png" --size 800x600
is_png "$WORK/c.png"
expect tpdf 0 "$CLI" trend "$WORK/r3.vft" "$WORK/r1.vft" "$WORK/r2.vft" -o "$WORK/t.pdf" --paper letter --landscape
is_pdf "$WORK/t.pdf"
expect tpng 0 "$CLI" trend "$WORK/r3.vft" "$WORK/r1.vft" "$WORK/r2.vft" -o "$WORK/t.png"
is_png "$WORK/t.png"
# An existing file is never replaced (a page, or a measurement under a page's name).
cp "$WORK/c.png" "$WORK/keep.png"
expect cagain 4 "$CLI" compare "$WORK/r1.vft" "$WORK/r2.vft" -o "$WORK/c.png"
cmp -s "$WORK/c.png" "$WORK/keep.png" || fail "cagain: the existing page was changed"
cp "$WORK/r2.vft" "$WORK/m.pdf"
expect tagain 4 "$CLI" trend "$WORK/r1.vft" "$WORK/r2.vft" "$WORK/r3.vft" -o "$WORK/m.pdf"
cmp -s "$WORK/m.pdf" "$WORK/r2.vft" || fail "tagain: the existing file was changed"
# Only .pdf and .png names: a measurement can never be written over.
cp "$WORK/r2.vft" "$WORK/keep.vft"
expect cvft 1 "$CLI" compare "$WORK/r1.vft" "$WORK/r2.vft" -o "$WORK/r2.vft"
cmp -s "$WORK/r2.vft" "$WORK/keep.vft" || fail "cvft: the measurement was changed"
expect tnew 1 "$CLI" trend "$WORK/r1.vft" "$WORK/r2.vft" "$WORK/r3.vft" -o "$WORK/new.vft"
[ ! -e "$WORK/new.vft" ] || fail "tnew: a .vft was written"
# Refused files: nothing written.
expect cbad 2 "$CLI" compare "$WORK/bad.vft" "$WORK/r1.vft" -o "$WORK/bad.pdf"
[ ! -e "$WORK/bad.pdf" ] || fail "cbad: a page was written for a refused file"
expect teyes 2 "$CLI" trend "$WORK/r1.vft" "$WORK/r2.vft" "$WORK/l1.vft" -o "$WORK/eyes.pdf"
[ ! -e "$WORK/eyes.pdf" ] || fail "teyes: a page was written for different eyes"

# The absolute scale. Files without catch trials carry no tagged block after the raw record, as
# files of earlier versions: S comes from the flashes as stored. A general loss of 3 dB is worse
# on the total deviation; a retest of health is not.
sim g0.vft 21 2026-01-01 "right eye" --set icatch=0
sim g1.vft 22 2026-06-01 "right eye" --set icatch=0
sim g3.vft 23 2026-06-02 "right eye" --set icatch=0 --dim 3
expect abshealth 0 "$CLI" compare "$WORK/g0.vft" "$WORK/g1.vft" --json
expect absloss 0 "$CLI" compare "$WORK/g0.vft" "$WORK/g3.vft" --json
"$PY" - "$WORK/abshealth.out" "$WORK/absloss.out" << 'PY' || fail "absolute: JSON"
import json, sys
health, loss = (json.load(open(f)) for f in sys.argv[1:3])
for j in (health, loss):
    assert set(j["total_deviation"]) == {"mean_db", "limit_db", "worse"}, j["total_deviation"]
    p = j["pattern_deviation"]
    assert {"spread_db", "limit_db", "worse", "cells_worse"} <= set(p), p
    assert p["cells"] > 20 and p["spread_db"] >= 0 and p["limit_db"] > 0
assert health["total_deviation"]["worse"] is False, health["total_deviation"]
assert abs(health["total_deviation"]["mean_db"]) < health["total_deviation"]["limit_db"], health["total_deviation"]
t = loss["total_deviation"]
assert t["worse"] is True and -4.5 < t["mean_db"] < -2, t
assert t["limit_db"] == health["total_deviation"]["limit_db"] > 0
PY
grep -q "^  Total deviation B - A: mean -[0-9.]* dB, limit -0.75 dB: worse" \
    <("$CLI" compare "$WORK/g0.vft" "$WORK/g3.vft") || fail "absolute: the text of a general loss"
# evaluate gives the field mean S and its spread; the dimmer field has the lower mean.
for f in g0 g3; do
    "$CLI" evaluate --json "$WORK/$f.vft" > "$WORK/ev$f.out" || fail "evaluate $f"
done
"$PY" - "$WORK/evg0.out" "$WORK/evg3.out" << 'PY' || fail "absolute: evaluate JSON"
import json, sys
a, b = (json.load(open(f))["absolute"] for f in sys.argv[1:3])
for x in (a, b):
    assert x["mode_scale"] == "graded" and x["positions"] == x["seen"] + x["censored"] > 20, x
    assert x["mean_db"] > 0 and x["sd_db"] > 0, x
assert 1.5 < a["mean_db"] - b["mean_db"] < 4.5, (a, b)
PY
"$CLI" evaluate "$WORK/g0.vft" | grep -q "^Mean sensitivity S: [0-9.]* dB (SD [0-9.]* dB), [0-9]* seen, [0-9]* never seen$" \
    || fail "absolute: the evaluate line"
# A static test says only seen / not seen.
sim st.vft 24 2026-01-01 "right eye" --set icatch=0 --set idynmode=0
"$CLI" evaluate --json "$WORK/st.vft" | "$PY" -c '
import json, sys
a = json.load(sys.stdin)["absolute"]
assert a["mode_scale"] == "seen_not_seen" and a["positions"] > 20, a' || fail "absolute: static scale"
# A trend over five yearly tests whose whole field dims 1 dB a year: the field mean falls.
for k in 0 1 2 3 4; do
    sim y$k.vft $((30 + k)) $((2026 + k))-02-01 "right eye" --dim $k
done
expect absdecline 0 "$CLI" trend "$WORK"/y[0-4].vft --json
"$PY" - "$WORK/absdecline.out" << 'PY' || fail "absolute: trend JSON"
import json, sys
g = json.load(open(sys.argv[1]))["global"]
assert set(g) == {"slope_db_per_year", "p"}, g
assert -1.5 < g["slope_db_per_year"] < -0.5 and g["p"] < 0.05, g
PY
expect absdeclinetext 0 "$CLI" trend "$WORK"/y[0-4].vft
grep -q "^On the absolute scale: Field mean S: -[0-9.]* dB per year, p = 0.0" "$WORK/absdeclinetext.out" \
    || fail "absolute: the trend's line"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "compare and trend: all checks passed"
