#!/bin/bash
# End to end: the real program under Xvfb, driven by real X key events. A quick static test is
# started with SPACE and answered by flash_observer, which watches the screen and presses SPACE
# 200 ms after each flash it sees (inside the answer window of a 300 ms separation), until the
# stimulus window is gone. The page is kept as a screenshot, the run saved through the Save As
# dialog, and the program quit from its File menu. The saved file must hold flashes and hits.
# Exit 77: the tools are missing (skipped).
#
# Usage: run_e2e.sh BLINKVALE BLINKVALE_CLI FLASH_OBSERVER ARTEFACT_DIR [static|dynamic]
set -u

APP_BIN=$1
CLI_BIN=$2
OBSERVER_BIN=$3
ARTEFACTS=$4
MODE=${5:-static}

if [ -z "${BV_E2E_INSIDE:-}" ]; then
    for tool in xvfb-run xdotool import; do
        if ! command -v "$tool" > /dev/null; then
            echo "SKIP: $tool is missing"
            exit 77
        fi
    done
    export BV_E2E_INSIDE=1
    exec xvfb-run -a -s "-screen 0 1280x720x24 -noreset" "$0" "$@"
fi

WORK=$(mktemp -d)
APP_PID=
OBS_PID=
cleanup() {
    if [ -n "$OBS_PID" ] && kill -0 "$OBS_PID" 2> /dev/null; then
        kill "$OBS_PID"
        wait "$OBS_PID"
    fi
    if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2> /dev/null; then
        kill "$APP_PID"
        wait "$APP_PID"
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    mkdir -p "$ARTEFACTS"
    import -window root "$ARTEFACTS/e2e_failure.png" 2> /dev/null
    [ -f "$WORK/app.log" ] && cp "$WORK/app.log" "$ARTEFACTS/e2e_app.log"
    exit 1
}

# Waits up to $1 tenths of a second for a visible window named $2 (a regex); prints its id.
wait_window() {
    local tries=$1 name=$2 id
    for ((i = 0; i < tries; i++)); do
        id=$(xdotool search --onlyvisible --name "$name" 2> /dev/null | head -1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

stimulus_visible() {
    xdotool search --onlyvisible --name '^Full Screen Window$' > /dev/null 2>&1
}

export BLINKVALE_CONFIG_DIR="$WORK/cfg"
# No update check reaches the network.
export BLINKVALE_UPDATE_URL=http://127.0.0.1:9/none
mkdir -p "$BLINKVALE_CONFIG_DIR"
# A quick test: 2 rows, one scan, short separations, no repeats, no calibration; static
# flashes, or growing ramps mixed with prompt flashes.
if [ "$MODE" = dynamic ]; then
    "$CLI_BIN" settings set icatch=0 idynmode=1 iautomode=0 iautogrid=0 nflashy=2 nscan=1 dyntidf=300 irepeatm=0 \
        > /dev/null || fail "could not write the settings"
else
    "$CLI_BIN" settings set icatch=0 idynmode=0 iautomode=0 iautogrid=0 nflashy=2 nscan=1 dyntidf=300 irepeatm=0 \
        > /dev/null || fail "could not write the settings"
fi

"$APP_BIN" > "$WORK/app.log" 2>&1 &
APP_PID=$!

MAIN=$(wait_window 100 '^Blinkvale') || fail "the main window did not appear"
sleep 0.5
xdotool windowfocus --sync "$MAIN" 2> /dev/null
xdotool key space
stimulus_visible_id=$(wait_window 50 '^Full Screen Window$') || fail "SPACE did not bring up the stimulus window"
echo "stimulus window up: $stimulus_visible_id"

# The observer answers until the run ends (the window goes down), at most 3 minutes.
"$OBSERVER_BIN" 200 > "$WORK/observer.log" 2>&1 &
OBS_PID=$!
waited=0
while stimulus_visible; do
    ((waited >= 1800)) && fail "the run did not end within 3 minutes"
    kill -0 "$OBS_PID" 2> /dev/null || fail "the flash observer stopped: $(cat "$WORK/observer.log")"
    waited=$((waited + 1))
    sleep 0.1
done
kill "$OBS_PID"
wait "$OBS_PID"
OBS_PID=
cat "$WORK/observer.log"
sleep 0.5

mkdir -p "$ARTEFACTS"
import -window root "$ARTEFACTS/e2e_${MODE}_page.png" || fail "no screenshot"

OUT="$WORK/e2e_${MODE}_run.vft"
xdotool windowfocus --sync "$MAIN" 2> /dev/null
xdotool key ctrl+s
DIALOG=$(wait_window 50 '^Save As$') || fail "Ctrl+S did not open the Save As dialog"
xdotool windowfocus --sync "$DIALOG" 2> /dev/null
sleep 0.3
# The file-name field has the focus, with the proposed name selected.
xdotool key ctrl+a
xdotool type --delay 5 "$OUT"
xdotool key Return
for ((i = 0; i < 100; i++)); do
    [ -s "$OUT" ] && break
    sleep 0.1
done
[ -s "$OUT" ] || fail "the Save As dialog wrote no file"

# Quit from the File menu: nothing unsaved, so the program must end by itself.
xdotool windowfocus --sync "$MAIN" 2> /dev/null
xdotool key alt+f
sleep 0.3
xdotool key x
for ((i = 0; i < 100; i++)); do
    kill -0 "$APP_PID" 2> /dev/null || break
    sleep 0.1
done
kill -0 "$APP_PID" 2> /dev/null && fail "the program did not quit from File > Exit"
wait "$APP_PID"
rc=$?
APP_PID=
[ "$rc" -eq 0 ] || fail "the program ended with code $rc"

INFO=$("$CLI_BIN" info "$OUT" --json) || fail "the saved file cannot be read"
cp "$OUT" "$ARTEFACTS/e2e_${MODE}_run.vft"
echo "$INFO" > "$ARTEFACTS/e2e_${MODE}_info.json"
python3 - "$ARTEFACTS/e2e_${MODE}_info.json" << 'PY' || fail "the saved run holds no flashes or no hits"
import json, sys
raw = json.load(open(sys.argv[1]))["raw"]
flashes, hits = raw["nflashes"], raw["nhits"]
print(f"saved run: {flashes} flashes, {hits} hits")
sys.exit(0 if flashes > 0 and hits > 0 else 1)
PY
echo "PASS"
