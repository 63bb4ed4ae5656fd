#!/bin/bash
# Every word of the printed page lies inside the page at every paper size the program offers
# (A4 and letter, upright and across), measured on the PDF's own text boxes, with a long user
# name and file path. The frame itself is checked on the drawing calls by the core's tests.
#
# Usage: report_words_inside_test.sh BLINKVALE_CLI PDFTOTEXT
set -eu
CLI=$1
PDFTOTEXT=$2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export BLINKVALE_CONFIG_DIR="$WORK/cfg"
mkdir -p "$BLINKVALE_CONFIG_DIR" "$WORK/Dokumente/Augen/Gesichtsfeld/2026"
M="$WORK/Dokumente/Augen/Gesichtsfeld/2026/Blinkvale-links-Nachkontrolle-0012.vft"
"$CLI" simulate -o "$M" --seed 9 --set iautogrid=0 --set nflashy=5 > /dev/null
fail=0
for paper in A4 letter; do
    for orientation in "" --landscape; do
        out="$WORK/$paper$orientation.pdf"
        "$CLI" report "$M" -o "$out" --paper "$paper" $orientation > /dev/null
        "$PDFTOTEXT" -bbox "$out" "$WORK/words.html"
        python3 - "$WORK/words.html" "$paper$orientation" << 'PY' || fail=1
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
page = re.search(r'<page width="([0-9.]+)" height="([0-9.]+)"', text)
width, height = float(page.group(1)), float(page.group(2))
words = re.findall(r'xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)<', text)
outside = [w[4] for w in words
           if float(w[0]) < 0 or float(w[1]) < 0 or float(w[2]) > width or float(w[3]) > height]
print(f"{sys.argv[2]}: {len(words)} words on {width:.0f} x {height:.0f} pt, {len(outside)} outside {outside[:5]}")
sys.exit(0 if words and not outside else 1)
PY
    done
done
exit $fail
