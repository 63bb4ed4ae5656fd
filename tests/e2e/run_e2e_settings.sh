#!/bin/bash
# End to end: the settings sheets of the real program under Xvfb, driven by real X key events,
# one key at a time with the window allowed to paint in between.
#
#   analysis     A measured file is opened, "Data Analysis Parameter" opened from the keyboard
#                (Alt+C, D), the screen size typed, OK pressed; the measurement saved under a new
#                name through File > Save As. The new file must carry the new screen size and the
#                resolution that follows from it.
#   acquisition  The settings file holds a slow dynamic test; the "Acquisition Parameter" sheet
#                turns it into a short static one without catch trials; a test run is then started
#                with SPACE and answered. The saved measurement must have run with the sheet's
#                values.
# Exit 77: the tools are missing (skipped).
#
# Usage: run_e2e_settings.sh BLINKVALE BLINKVALE_CLI FLASH_OBSERVER ARTEFACT_DIR analysis|acquisition
set -u

APP_BIN=$1
CLI_BIN=$2
OBSERVER_BIN=$3
ARTEFACTS=$4
SCENARIO=$5

NAME=settings_$SCENARIO
. "$(dirname "$0")/e2e_common.sh"
e2e_under_xvfb "$0" "$@"

# One key, then time for the program to handle it and paint.
key() {
    xdotool key "$@"
    sleep 0.15
}

# Replaces the text of the focused field.
type_field() {
    key ctrl+a
    xdotool type --delay 40 "$1"
    sleep 0.2
}

save_as() {
    local out=$1
    key alt+f
    key a
    local dialog
    dialog=$(wait_window 50 '^Save As$') || fail "File > Save As did not open the dialog"
    xdotool windowfocus --sync "$dialog" 2> /dev/null
    sleep 0.3
    key ctrl+a
    xdotool type --delay 5 "$out"
    key Return
    for ((i = 0; i < 100; i++)); do
        [ -s "$out" ] && return 0
        sleep 0.1
    done
    fail "Save As wrote no file"
}

quit_program() {
    xdotool windowfocus --sync "$MAIN" 2> /dev/null
    key alt+f
    key x
    expect_exit 100
}

mkdir -p "$ARTEFACTS"
OUT="$WORK/changed.vft"

case "$SCENARIO" in
analysis)
    MEASURED="$WORK/measured.vft"
    "$CLI_BIN" simulate -o "$MEASURED" --seed 5 --screen 1920x1080 \
        --set iautogrid=0 --set nflashy=4 --set nscan=1 > /dev/null || fail "no measurement to open"
    APP_BIN_ARGS=("$MEASURED")
    start_app
    xdotool windowfocus --sync "$MAIN" 2> /dev/null
    key alt+c
    key d
    SHEET=$(wait_window 50 '^Data Analysis Parameter$') || fail "Alt+C, D did not open the analysis sheet"
    xdotool windowfocus --sync "$SHEET" 2> /dev/null
    sleep 0.3
    # The screen size is the page's first field and has the focus.
    type_field 40
    import -window root "$ARTEFACTS/e2e_settings_analysis_sheet.png"
    # Through the distance and the normalisation to OK, which the sheet's buttons begin with.
    key Tab
    key Tab
    key Tab
    key space
    wait_gone '^Data Analysis Parameter$' || fail "OK did not close the analysis sheet"
    xdotool windowfocus --sync "$MAIN" 2> /dev/null
    save_as "$OUT"
    quit_program
    "$CLI_BIN" info "$OUT" --json > "$WORK/info.json" || fail "the saved file cannot be read"
    python3 - "$WORK/info.json" << 'PY' || fail "the saved measurement does not carry the new calibration"
import json, math, sys
info = json.load(open(sys.argv[1]))
p, raw = info["param"], info["raw"]
left, top, right, bottom = raw["rcscreen"]
w, h = right - left, bottom - top
expected = math.sqrt(w * w + h * h) / 40
print(f"fscreen {p['fscreen']}, fpixpcm {p['fpixpcm']} (expected {expected:.4f} on {w} x {h})")
sys.exit(0 if p["fscreen"] == 40 and abs(p["fpixpcm"] - expected) < 0.01 else 1)
PY
    ;;
acquisition)
    # A slow dynamic test in the settings file; the sheet makes it static and quick.
    "$CLI_BIN" settings set icatch=1 idynmode=1 iautomode=0 iautogrid=0 nflashy=2 nscan=2 dyntidf=900 irepeatm=1 \
        > /dev/null || fail "could not write the settings"
    start_app
    xdotool windowfocus --sync "$MAIN" 2> /dev/null
    key alt+c
    key a
    SHEET=$(wait_window 50 '^Acquisition Parameter$') || fail "Alt+C, A did not open the acquisition sheet"
    xdotool windowfocus --sync "$SHEET" 2> /dev/null
    sleep 0.3
    # The focus starts on "Automatic Mode"; then scans, separation interval, repeats, the
    # response time and "Dynamic Flash", in that order.
    key Tab
    type_field 1
    key Tab
    type_field 300
    key Tab
    type_field 0
    key Tab
    key Tab
    key space
    import -window root "$ARTEFACTS/e2e_settings_acquisition_sheet.png"
    # The dynamic fields are disabled now: the next stop is "Catch trials", switched off (the
    # observer sees every flash, also in the blind spot, and the run would pause for it); its
    # fields are disabled with it, so the next stop is OK.
    key Tab
    key space
    key Tab
    key space
    wait_gone '^Acquisition Parameter$' || fail "OK did not close the acquisition sheet"
    xdotool windowfocus --sync "$MAIN" 2> /dev/null
    sleep 0.3
    key space
    wait_window 50 '^Full Screen Window$' > /dev/null || fail "SPACE did not start the test"
    "$OBSERVER_BIN" 200 > "$WORK/observer.log" 2>&1 &
    OBS_PID=$!
    waited=0
    while stimulus_visible; do
        ((waited >= 1800)) && fail "the run did not end within 3 minutes"
        waited=$((waited + 1))
        sleep 0.1
    done
    kill "$OBS_PID" 2> /dev/null
    wait "$OBS_PID"
    OBS_PID=
    sleep 0.5
    xdotool windowfocus --sync "$MAIN" 2> /dev/null
    save_as "$OUT"
    quit_program
    "$CLI_BIN" info "$OUT" --json > "$WORK/info.json" || fail "the saved file cannot be read"
    "$CLI_BIN" evaluate "$OUT" | grep -q "Reliability not measured" || fail "the run had catch trials"
    python3 - "$WORK/info.json" << 'PY' || fail "the run did not use what the sheet applied"
import json, sys
info = json.load(open(sys.argv[1]))
p, raw = info["param"], info["raw"]
print(f"idynmode {p['idynmode']}, nscan {p['nscan']}, dyntidf {p['dyntidf']}, irepeatm {p['irepeatm']}, "
      f"flashes {raw['nflashes']}")
ok = p["idynmode"] == 0 and p["nscan"] == 1 and p["dyntidf"] == 300 and p["irepeatm"] == 0 and raw["nflashes"] > 0
sys.exit(0 if ok else 1)
PY
    ;;
*)
    fail "unknown scenario $SCENARIO"
    ;;
esac
echo "PASS"
