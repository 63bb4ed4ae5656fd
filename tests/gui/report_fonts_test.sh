#!/bin/bash
# The printed page does not depend on the fonts of the machine: the same measurement is
# reported into a PDF with the machine's own font configuration, with fontconfig showing only
# the DejaVu fonts, and with fontconfig showing no fonts at all. The fonts embedded in the PDFs
# and the position of every word must be the same in all three.
#
# Usage: report_fonts_test.sh BLINKVALE_CLI PDFTOTEXT
set -eu
CLI=$1
PDFTOTEXT=$2
PDFFONTS=$(dirname "$PDFTOTEXT")/pdffonts
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export BLINKVALE_CONFIG_DIR="$WORK/cfg"
mkdir -p "$BLINKVALE_CONFIG_DIR" "$WORK/cache"

"$CLI" simulate -o "$WORK/m.vft" --seed 3 --set iautogrid=0 --set nflashy=4 > /dev/null

cat > "$WORK/dejavu.conf" << CONF
<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>$WORK/cache</cachedir></fontconfig>
CONF
cat > "$WORK/none.conf" << CONF
<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><cachedir>$WORK/cache</cachedir></fontconfig>
CONF

report() {  # name [FONTCONFIG_FILE]
    if [ -n "${2:-}" ]; then
        FONTCONFIG_FILE=$2 "$CLI" report "$WORK/m.vft" -o "$WORK/$1.pdf" > /dev/null 2> "$WORK/$1.log"
    else
        "$CLI" report "$WORK/m.vft" -o "$WORK/$1.pdf" > /dev/null 2> "$WORK/$1.log"
    fi
    # Every word with its box; the font names without the random subset prefix.
    "$PDFTOTEXT" -bbox "$WORK/$1.pdf" - | grep '<word' > "$WORK/$1.words"
    "$PDFFONTS" "$WORK/$1.pdf" | tail -n +3 | awk '{print $1}' | sed 's/^[A-Z]*+//' | sort -u > "$WORK/$1.fonts"
}

report machine
report dejavu "$WORK/dejavu.conf"
report none "$WORK/none.conf"

[ -s "$WORK/machine.words" ] || { echo "FAIL: the page has no words"; exit 1; }
echo "fonts: $(tr '\n' ' ' < "$WORK/machine.fonts")"
grep -q LiberationMono "$WORK/machine.fonts" || { echo "FAIL: the page does not use Liberation Mono"; exit 1; }
for other in dejavu none; do
    if ! cmp -s "$WORK/machine.fonts" "$WORK/$other.fonts"; then
        echo "FAIL: other fonts with fontconfig '$other':"
        diff "$WORK/machine.fonts" "$WORK/$other.fonts"
        exit 1
    fi
    if ! cmp -s "$WORK/machine.words" "$WORK/$other.words"; then
        echo "FAIL: words moved with fontconfig '$other':"
        diff "$WORK/machine.words" "$WORK/$other.words" | head -20
        exit 1
    fi
done
echo "PASS: $(wc -l < "$WORK/machine.words") words in the same places with every font configuration"
