#!/bin/bash
# Every word of the printed pages — the measurement page (with and without catch trials), the
# comparison and the trend — lies inside the page at every paper size the program offers (A4 and
# letter, upright and across), measured on the PDF's own text boxes, with a long user name, long
# file paths and the long lines of differing display conditions. The frame itself is checked on
# the drawing calls by the core's tests (and for the reliability lines in a real PDF by gui_tests).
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
# One without catch trials, as every file made before them: "Reliability not measured".
O="$WORK/Dokumente/Augen/Gesichtsfeld/2026/Blinkvale-links-ohne-Kontrollen-0013.vft"
"$CLI" simulate -o "$O" --seed 9 --set iautogrid=0 --set nflashy=5 --set icatch=0 > /dev/null
D="$WORK/Dokumente/Augen/Gesichtsfeld/Verlaufskontrollen-nach-der-Operation/2026"
mkdir -p "$D"
series=()
for i in 1 2 3 4; do
    f="$D/Blinkvale-links-Verlaufskontrolle-nach-der-Operation-Nummer-000$i.vft"
    # The second sat farther from the screen: the display conditions' long lines go on the pages.
    distance=20
    if [ "$i" = 2 ]; then distance=25; fi
    "$CLI" simulate -o "$f" --seed "$i" --date "202$i-03-0$i" --comment "linkes Auge" --set iautogrid=0 \
        --set nflashy=5 --set fdisthead=$distance > /dev/null
    series+=("$f")
done
fail=0
for paper in A4 letter; do
    for orientation in "" --landscape; do
        out="$WORK/$paper$orientation.pdf"
        "$CLI" report "$M" -o "$out" --paper "$paper" $orientation > /dev/null
        "$PDFTOTEXT" -bbox "$out" "$WORK/words.html"
        python3 "$(dirname "$0")/words_inside.py" "$WORK/words.html" "report $paper$orientation" \
            losses pos. neg. || fail=1
        out="$WORK/older-$paper$orientation.pdf"
        "$CLI" report "$O" -o "$out" --paper "$paper" $orientation > /dev/null
        "$PDFTOTEXT" -bbox "$out" "$WORK/words.html"
        python3 "$(dirname "$0")/words_inside.py" "$WORK/words.html" "report without catch trials $paper$orientation" \
            Reliability measured || fail=1
        out="$WORK/compare-$paper$orientation.pdf"
        "$CLI" compare "${series[0]}" "${series[1]}" -o "$out" --paper "$paper" $orientation > /dev/null
        "$PDFTOTEXT" -bbox "$out" "$WORK/words.html"
        python3 "$(dirname "$0")/words_inside.py" "$WORK/words.html" "compare $paper$orientation" \
            Difference 2021-03-01 2022-03-02 Fixation differs: smaller || fail=1
        out="$WORK/trend-$paper$orientation.pdf"
        "$CLI" trend "${series[@]}" -o "$out" --paper "$paper" $orientation > /dev/null
        "$PDFTOTEXT" -bbox "$out" "$WORK/words.html"
        python3 "$(dirname "$0")/words_inside.py" "$WORK/words.html" "trend $paper$orientation" \
            Slope Whole 2024-03-04 Measurements differs: larger || fail=1
    done
done
exit $fail
