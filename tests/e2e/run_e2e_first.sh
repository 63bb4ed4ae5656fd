#!/bin/bash
# End to end: nothing a person does alone loses a measurement, and New always gives a window to
# start in — the real program under Xvfb with a window manager (openbox, where installed) and
# real X key events.
#
#   blind_exit  a complete static test that nobody answers (a field that saw nothing), then File >
#               Exit: the program asks "Save File?", and the recovery copy is there until the
#               person has decided; Cancel keeps the program open, Ctrl+S saves the measurement
#               (no valid hit in it), the copy goes, and Exit then ends the program without a
#               question.
#   first_start no settings file: the new document's page shows the first start's three step
#               buttons (found on the screen by their colour); a click on the first opens
#               Calibrate Screen (Esc closes it), a click on the third starts the test (ESC ends
#               it); File > Exit writes the settings, and the next start shows the usual page.
#   new_hidden  a stored measurement opened over the empty new document: SPACE says "Activate
#               one New Document Window to start!" (Activation Error); Ctrl+N brings the empty
#               document to the front instead of doing nothing, SPACE starts a test there, ESC
#               ends it, File > Exit ends the program.
#
# Every scenario ends with the program gone by itself with status 0 and its settings file
# written. Exit 77: the tools are missing (skipped).
#
# Usage: run_e2e_first.sh BLINKVALE BLINKVALE_CLI ARTEFACT_DIR SCENARIO
set -u

APP_BIN=$1
CLI_BIN=$2
ARTEFACTS=$3
NAME=$4

. "$(dirname "$0")/e2e_common.sh"
e2e_under_xvfb "$0" "$@"

start_window_manager

if [ "$NAME" != first_start ]; then
    # A quick static test: 2 rows, short separations, no catch trials (a blind spot search that
    # nobody answers pauses the test with its instruction).
    "$CLI_BIN" settings set icatch=0 idynmode=0 iautomode=0 iautogrid=0 nflashy=2 nscan=1 dyntidf=300 irepeatm=0 \
        > /dev/null || fail "could not write the settings"
    age_settings
fi

# The first start's step buttons on the screen: bands of rows whose longest run of the buttons'
# blue is button-wide (the page's frame is far wider, its texts and rings far narrower). Prints
# one line "X Y" (the centre) per button, top to bottom.
step_buttons() {
    import -window root -depth 8 ppm:"$WORK/screen.ppm" 2> /dev/null || fail "cannot read the screen"
    python3 - "$WORK/screen.ppm" << 'PY'
import sys
data = open(sys.argv[1], "rb").read()
fields, pos = [], 0
while len(fields) < 4:
    while data[pos:pos + 1].isspace():
        pos += 1
    end = pos
    while not data[end:end + 1].isspace():
        end += 1
    fields.append(data[pos:end])
    pos = end
w, h = int(fields[1]), int(fields[2])
pix = data[pos + 1:]
bands, current = [], None
for y in range(h):
    row = pix[y * w * 3:(y + 1) * w * 3]
    best, run, start, best_start = 0, 0, 0, 0
    for x in range(w):
        if row[3 * x:3 * x + 3] == b"\x40\x40\xff":
            if run == 0:
                start = x
            run += 1
            if run > best:
                best, best_start = run, start
        else:
            run = 0
    if 60 <= best <= 400:
        # The button's white label breaks the runs of a few rows: a short gap joins the band.
        if current and y - current[1] <= 12:
            current[1] = y
            if best > current[3]:
                current[2], current[3] = best_start, best
        else:
            current = [y, y, best_start, best]
            bands.append(current)
for top, bottom, left, width in bands:
    if bottom - top >= 15:
        print(left + width // 2, (top + bottom) // 2)
PY
}

# Waits up to $1 tenths of a second for the window named $2 (a regex) to go.
wait_window_gone() {
    for ((i = 0; i < $1; i++)); do
        xdotool search --onlyvisible --name "$2" > /dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}

case "$NAME" in
first_start)
    [ -e "$SETTINGS" ] && fail "a settings file is there before the first start"
    start_app
    mapfile -t BUTTONS < <(step_buttons)
    [ "${#BUTTONS[@]}" -eq 3 ] || fail "the first start's page shows ${#BUTTONS[@]} step buttons, not 3"
    read -r X Y <<< "${BUTTONS[0]}"
    xdotool mousemove "$X" "$Y" click 1
    CALIB=$(wait_window 50 '^Calibrate Screen$') || fail "the first step's button did not open Calibrate Screen"
    xdotool windowfocus --sync "$CALIB" 2> /dev/null
    xdotool key Escape
    wait_window_gone 50 '^Calibrate Screen$' || fail "Calibrate Screen did not close on Esc"
    sleep 0.5
    read -r X Y <<< "${BUTTONS[2]}"
    xdotool mousemove "$X" "$Y" click 1
    wait_window 50 '^Full Screen Window$' > /dev/null || fail "the third step's button did not start the test"
    sleep 1
    xdotool key Escape
    wait_stimulus_gone 50 || fail "ESC did not end the test"
    sleep 0.5
    file_menu x
    expect_exit 100
    [ -s "$SETTINGS" ] || fail "no settings file after the first start"
    # The next start is no first start.
    start_app
    [ -z "$(step_buttons)" ] || fail "the first start's page came again"
    file_menu x
    ;;
blind_exit)
    start_app
    start_test
    # Nobody answers: the test runs to its end by itself.
    wait_stimulus_gone 1200 || fail "the test did not end within 2 minutes"
    sleep 0.5
    COPY=$(ls "$BLINKVALE_CONFIG_DIR"/Blinkvale-unsaved-*.vft 2> /dev/null | head -1)
    [ -n "$COPY" ] || fail "no recovery copy after the test without answers"

    file_menu x
    QUESTION=$(wait_window 50 '^Blinkvale$') || fail "Exit after a test without answers asked nothing"
    [ -f "$COPY" ] || fail "the recovery copy went before the person decided"
    kill -0 "$APP_PID" 2> /dev/null || fail "the program ended under the question"
    # Esc is the question's Cancel: the program stays, with the measurement and its copy.
    xdotool windowfocus --sync "$QUESTION" 2> /dev/null
    xdotool key Escape
    wait_window_gone 50 '^Blinkvale$' || fail "the question did not go on Esc"
    sleep 0.5
    kill -0 "$APP_PID" 2> /dev/null || fail "Cancel did not keep the program open"
    [ -f "$COPY" ] || fail "the recovery copy went on Cancel"

    OUT="$WORK/blind.vft"
    save_with_ctrl_s "$OUT"
    for ((i = 0; i < 50; i++)); do
        [ -f "$COPY" ] || break
        sleep 0.1
    done
    [ -f "$COPY" ] && fail "the recovery copy is still there after the save"
    "$CLI_BIN" info "$OUT" --json > "$WORK/blind.json" || fail "the saved file cannot be read"
    python3 - "$WORK/blind.json" << 'PY' || fail "the saved file is not the test without answers"
import json, sys
raw = json.load(open(sys.argv[1]))["raw"]
print(f"saved: {raw['nflashes']} flashes, {raw['nresps']} answers, {raw['nhits']} valid hits")
sys.exit(0 if raw["nflashes"] > 0 and raw["nresps"] == 0 and raw["nhits"] == 0 else 1)
PY
    # Saved: Exit asks nothing more.
    file_menu x
    ;;
new_hidden)
    STORED="$WORK/stored.vft"
    "$CLI_BIN" simulate -o "$STORED" --seed 7 > /dev/null || fail "could not make a stored measurement"
    start_app
    # File > Open puts the stored measurement over the empty new document.
    xdotool windowfocus --sync "$MAIN" 2> /dev/null
    xdotool key ctrl+o
    DIALOG=$(wait_window 50 '^Open$') || fail "Ctrl+O did not open the Open dialog"
    type_file_name "$DIALOG" "$STORED"
    for ((attempt = 0; attempt < 4; attempt++)); do
        sleep 0.5
        xdotool key Return
        wait_window_gone 20 '^Open$' && break
    done
    wait_window 50 '^Blinkvale II - stored\.vft' > /dev/null || fail "the stored measurement did not come to the front"

    xdotool windowfocus --sync "$MAIN" 2> /dev/null
    xdotool key space
    ERROR=$(wait_window 50 '^Activation Error$') || fail "SPACE on a stored measurement said nothing"
    stimulus_visible && fail "a stored measurement was measured again"
    xdotool windowfocus --sync "$ERROR" 2> /dev/null
    xdotool key Return
    wait_window_gone 50 '^Activation Error$' || fail "the message did not go on Return"

    # New brings the hidden empty document to the front: the main window's title names it.
    xdotool windowfocus --sync "$MAIN" 2> /dev/null
    xdotool key ctrl+n
    wait_window 50 '^Blinkvale II - Blinkvale1' > /dev/null || fail "Ctrl+N did not bring the empty document to the front"
    sleep 0.5
    start_test
    sleep 1
    xdotool key Escape
    wait_stimulus_gone 50 || fail "ESC did not end the test"
    sleep 0.5
    file_menu x
    ;;
*)
    echo "unknown scenario $NAME"
    exit 2
    ;;
esac

expect_exit 100
[ "$NAME" = first_start ] || expect_settings_written
echo "PASS"
