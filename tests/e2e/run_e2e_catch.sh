#!/bin/bash
# End to end: the catch trials of a real run under Xvfb. flash_observer answers the flashes it
# sees with SPACE, but has a blind spot: a box of about 5° × 7° around 15.5° right of and 1.5°
# below the centre (a right eye's), worked out from the Xvfb screen and the settings as the
# program converts degrees to pixels. The run first locates the blind spot with flashes, then
# shows blind-spot checks at the place it found.
#
#   steady     the observer never answers a flash in its blind spot: the run maps it on the
#              right where the box is, none of its checks is seen, and it never pauses.
#   wandering  the observer honours its blind spot while the run locates it, then answers
#              everything, checks included (an eye that goes to the flashes): the checks are
#              seen, the run pauses by itself with its reminder, and the saved file counts at
#              least two fixation losses and one reminder pause.
#
# A pause is recognised by the pause text's yellow pixels (x_helper), and only then is ENTER
# pressed to go on: ENTER at a fixed rhythm would also pause a running test itself, and a
# pause of the script's own could then not be told from the run's. The run is saved through
# the Save As dialog, the program quit from its File menu, and the file read back with
# `blinkvale-cli evaluate --json`. Exit 77: the tools are missing (skipped).
#
# Usage: run_e2e_catch.sh BLINKVALE BLINKVALE_CLI FLASH_OBSERVER X_HELPER ARTEFACT_DIR steady|wandering
set -u

APP_BIN=$1
CLI_BIN=$2
OBSERVER_BIN=$3
X_HELPER=$4
ARTEFACTS=$5
SCENARIO=$6
NAME=catch_$SCENARIO

case "$SCENARIO" in
steady | wandering) ;;
*)
    echo "unknown scenario: $SCENARIO"
    exit 2
    ;;
esac

. "$(dirname "$0")/e2e_common.sh"
e2e_under_xvfb "$0" "$@"
command -v python3 > /dev/null || { echo "SKIP: python3 is missing"; exit 77; }

# The calibration the blind spot is placed by (the factory's), written out so that the box
# below and the program agree whatever the factory settings become.
FSCREEN=20
FDISTHEAD=20
# A short static test: 3 rows, one scan, no repeats, 600 ms apart. A check rate of a quarter
# and at least 12 checks over the few grid flashes put a check after about every second grid
# flash (the run caps the rate at a half), so the reminder comes soon after the eye wanders.
"$CLI_BIN" settings set icatch=1 idynmode=0 iautomode=0 iautogrid=0 nflashy=3 nscan=1 dyntidf=600 irepeatm=0 \
    fcatchbs=0.25 icatchmin=12 isphere=0 fscreen=$FSCREEN fdisthead=$FDISTHEAD > /dev/null \
    || fail "could not write the settings"

read -r SCREEN_W SCREEN_H < <(xdotool getdisplaygeometry) || fail "no screen size"
# The blind spot's box in screen pixels: x from 13° to 18°, y from 2° above to 5° below the
# centre; each axis the angle of its own offset, fdisthead × tan(angle), at screen diagonal /
# fscreen pixels a unit. Rounded outward.
read -r BX0 BY0 BX1 BY1 < <(python3 - "$SCREEN_W" "$SCREEN_H" "$FSCREEN" "$FDISTHEAD" << 'PY'
import math, sys
w, h, fscreen, dist = map(float, sys.argv[1:])
ppu = math.hypot(w, h) / fscreen
off = lambda deg: dist * math.tan(math.radians(deg)) * ppu
cx, cy = w / 2, h / 2
print(math.floor(cx + off(13.0)), math.floor(cy - off(2.0)), math.ceil(cx + off(18.0)), math.ceil(cy + off(5.0)))
PY
) || fail "could not work out the blind spot's box"
echo "screen ${SCREEN_W}x${SCREEN_H}, blind spot box ($BX0,$BY0)-($BX1,$BY1)"

# The locating flashes: 6 probes, the blind one again, 3 bisection steps on each of 4 edges.
# The wandering observer keeps to the ring for a few flashes more, so that a flash it missed
# while the run located the blind spot cannot make it wander early (a count, not a time: on a
# busy machine the run's timers slip).
LOCATE_FLASHES=19
OBSERVER_ARGS=(200 --blind "$BX0" "$BY0" "$BX1" "$BY1")
if [ "$SCENARIO" = wandering ]; then
    OBSERVER_ARGS+=(--blind-flashes $((LOCATE_FLASHES + 4)))
fi

# Yellow pixels of the pause text in its box: (cx/2, cy/3) to (3·cx/2, 2·cy/3).
pause_text_pixels() {
    "$X_HELPER" count $((SCREEN_W / 4)) $((SCREEN_H / 6)) $((SCREEN_W / 2)) $((SCREEN_H / 6))
}

start_app
start_test
"$OBSERVER_BIN" "${OBSERVER_ARGS[@]}" > "$WORK/observer.log" 2>&1 &
OBS_PID=$!

# Until the run ends (the stimulus window goes), at most 4 minutes: every pause is answered
# with ENTER once its text is on the screen, and counted.
PAUSES=0
deadline=$((SECONDS + 240))
while stimulus_visible; do
    ((SECONDS < deadline)) || fail "the run did not end within 4 minutes ($PAUSES pauses seen)"
    kill -0 "$OBS_PID" 2> /dev/null || fail "the flash observer stopped: $(cat "$WORK/observer.log")"
    n=$(pause_text_pixels) || fail "cannot read the screen"
    if [ "$n" -gt 50 ]; then
        PAUSES=$((PAUSES + 1))
        echo "pause $PAUSES seen after $SECONDS s"
        mkdir -p "$ARTEFACTS"
        import -window root "$ARTEFACTS/e2e_${NAME}_pause$PAUSES.png" 2> /dev/null
        # A pause that nobody ends lasts: it must still be there a moment later.
        sleep 1
        [ "$(pause_text_pixels)" -gt 50 ] || fail "the pause text went by itself"
        xdotool key Return
        # Resuming takes two seconds.
        for ((i = 0; i < 60; i++)); do
            [ "$(pause_text_pixels)" -eq 0 ] && break
            sleep 0.1
        done
        [ "$(pause_text_pixels)" -eq 0 ] || fail "ENTER did not end pause $PAUSES"
    fi
    sleep 0.2
done
kill "$OBS_PID"
wait "$OBS_PID"
OBS_PID=
cat "$WORK/observer.log"
echo "$PAUSES pauses seen"
sleep 0.5

OUT="$WORK/e2e_${NAME}.vft"
save_with_ctrl_s "$OUT"
quit_from_file_menu

mkdir -p "$ARTEFACTS"
cp "$OUT" "$ARTEFACTS/e2e_${NAME}.vft"
"$CLI_BIN" evaluate "$OUT" --json > "$ARTEFACTS/e2e_${NAME}_evaluate.json" || fail "the saved file cannot be evaluated"
python3 - "$ARTEFACTS/e2e_${NAME}_evaluate.json" "$SCENARIO" "$PAUSES" << 'PY' || fail "the saved run's catch trials are not as expected"
import json, sys
d = json.load(open(sys.argv[1]))
scenario, pauses = sys.argv[2], int(sys.argv[3])
rel, spot = d["reliability"], d["blind_spot"]
losses = rel["fixation_losses"]
print(f"fixation losses {losses['seen']}/{losses['checks']}, reminder pauses {rel['reminder_pauses']}, "
      f"verdict {rel['verdict']}; blind spot {spot.get('source')} at {spot.get('x')}, {spot.get('y')}")
problems = []
# Both eyes kept to the ring while the run looked for the blind spot: it is mapped where the
# observer's box is (15.5° right, 1.5° down; the box's own edges are 2.5° and 3.5° away).
if spot.get("source") != "mapped" or not rel["blind_spot_found"]:
    problems.append("the blind spot was not mapped")
elif not (14.0 <= spot["x"] <= 17.0 and -3.0 <= spot["y"] <= 0.0):
    problems.append("the blind spot was mapped away from the observer's")
if scenario == "steady":
    # Checks must have been shown, or none seen proves nothing.
    if losses["checks"] < 3:
        problems.append(f"only {losses['checks']} blind-spot checks")
    if losses["seen"] != 0:
        problems.append("checks in the blind spot were counted as seen")
    if rel["reminder_pauses"] != 0 or pauses != 0:
        problems.append("a steady eye got a pause")
else:
    if losses["seen"] < 2:
        problems.append("fewer than two fixation losses")
    if rel["reminder_pauses"] < 1:
        problems.append("no reminder pause was recorded")
    # The recorded reminders were on the screen (a search that failed pauses too).
    if pauses < rel["reminder_pauses"]:
        problems.append(f"{rel['reminder_pauses']} reminders recorded, {pauses} pauses seen")
for p in problems:
    print("problem:", p)
sys.exit(1 if problems else 0)
PY
echo "PASS"
