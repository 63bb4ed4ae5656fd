#!/bin/bash
# End to end: nothing a person does loses a setting or an edit. The real program under Xvfb with
# a window manager (openbox, where installed), driven by real X key events, one at a time with
# the window allowed to paint in between.
#
#   One wrong field: on "Data Analysis Parameter" the distance 30 is typed on "Screen
#   Calibration", the time gate 5 on "Timing Discrimination", then OK. The sheet must stay open
#   with the message about the time gate, its field focused and selected: typing 0.9 replaces
#   it, and OK closes the sheet.
#   Meanwhile changed: `blinkvale-cli settings set` changes the screen size while the program
#   runs; then File > Exit. The file must keep that screen size and carry the sheet's distance
#   and time gate.
# Exit 77: the tools are missing (skipped).
#
# Usage: run_e2e_nothing_lost.sh BLINKVALE BLINKVALE_CLI ARTEFACT_DIR
set -u

APP_BIN=$1
CLI_BIN=$2
ARTEFACTS=$3

NAME=nothing_lost
. "$(dirname "$0")/e2e_common.sh"
e2e_under_xvfb "$0" "$@"

start_window_manager

key() {
    xdotool key "$@"
    sleep 0.2
}

type_text() {
    xdotool type --delay 40 "$1"
    sleep 0.2
}

mkdir -p "$ARTEFACTS"
"$CLI_BIN" settings set fscreen=20 fdisthead=50 dtgate=0.95 > /dev/null || fail "could not write the settings"
start_app
xdotool windowfocus --sync "$MAIN" 2> /dev/null
key alt+c
key d
SHEET=$(wait_window 50 '^Data Analysis Parameter$') || fail "Alt+C, D did not open the analysis sheet"
xdotool windowfocus --sync "$SHEET" 2> /dev/null
sleep 0.3
# The screen size has the focus; the distance is next.
key Tab
key ctrl+a
type_text 30
# Back round to the last page, "Timing Discrimination" (the integration list would keep a
# second Ctrl+Tab); its first field that takes input, the time gate, gets the focus.
key ctrl+shift+Tab
key ctrl+a
type_text 5
# Through the discriminator factor and the largest response time to OK.
key Tab
key Tab
key Tab
key space
wait_window 50 '^Info$' > /dev/null || fail "OK with the time gate 5 showed no message"
sleep 0.5
# The message stands beside the time gate (tests/gui/FieldMessageTest.cpp checks where).
import -window root "$ARTEFACTS/e2e_nothing_lost_message.png"
key Return
wait_gone '^Info$' || fail "the message did not close"
xdotool search --onlyvisible --name '^Data Analysis Parameter$' > /dev/null || fail "the sheet closed on a refused value"
# The focus is on the time gate with its text selected: typing replaces it.
type_text 0.9
key Tab
key Tab
key Tab
key space
wait_gone '^Data Analysis Parameter$' || fail "OK with the corrected time gate did not close the sheet"

# Another program changes the screen size while this one runs.
"$CLI_BIN" settings set fscreen=37 > /dev/null || fail "settings set failed while the program ran"
quit_from_file_menu
"$CLI_BIN" settings show --json > "$WORK/settings.json" || fail "the settings cannot be read"
python3 - "$WORK/settings.json" << 'PY' || fail "a setting was lost"
import json, sys
s = json.load(open(sys.argv[1]))
print(f"fscreen {s['fscreen']}, fdisthead {s['fdisthead']}, dtgate {s['dtgate']}")
ok = s["fscreen"] == 37 and s["fdisthead"] == 30 and abs(s["dtgate"] - 0.9) < 1e-6
sys.exit(0 if ok else 1)
PY
echo "PASS"
