#!/bin/bash
# End to end: what a person does to a running test besides answering it, with the real program
# under Xvfb and real X key events, one step at a time with the window painting in between.
#
#   pause_resume    ENTER pauses (the pause text is seen on the screen), ENTER resumes (the
#                   text goes again), twice; ESC ends the test; File > Exit ends the program.
#   close_document  File > Close on the document during a run: the run ends, the program goes
#                   on; File > Exit ends it.
#   quit_menu       File > Exit during a run.
#   close_main      the main window is asked to close (as by a window manager) during a run.
#   lose_focus      another window takes the focus during a run: the test pauses (the pause
#                   text is seen); back on the stimulus window ENTER resumes it; ESC ends it.
#   covered         a window is raised over a corner of the stimulus window without taking the
#                   focus (as a notification is): the test pauses; once it is gone ENTER resumes
#                   the test; ESC ends it.
#   killed_after_run  a complete test is answered (FLASH_OBSERVER), then the program is killed
#                   with SIGKILL before anything is saved; the next start offers the measurement,
#                   ENTER opens it, Ctrl+S saves it, and the saved file holds the same flashes
#                   and answers as the recovery copy written after the run.
#   escape_answers  flashes are answered (FLASH_OBSERVER); ESC pauses the test and asks
#                   before the answers are discarded; ENTER on the question (Cancel) keeps the
#                   test, ENTER resumes it; File > Exit ends the program.
#
# Every scenario ends with the program gone by itself with status 0 and its settings file
# written. Exit 77: the tools are missing (skipped).
#
# Usage: run_e2e_session.sh BLINKVALE BLINKVALE_CLI X_HELPER ARTEFACT_DIR SCENARIO [FLASH_OBSERVER]
set -u

APP_BIN=$1
CLI_BIN=$2
X_HELPER=$3
ARTEFACTS=$4
NAME=$5
OBSERVER_BIN=${6:-}

. "$(dirname "$0")/e2e_common.sh"
e2e_under_xvfb "$0" "$@"

if [ "$NAME" = killed_after_run ]; then
    # A quick complete test: 2 rows, short separations.
    "$CLI_BIN" settings set icatch=0 idynmode=0 iautomode=0 iautogrid=0 nflashy=2 nscan=1 dyntidf=300 irepeatm=0 \
        > /dev/null || fail "could not write the settings"
else
    # 3 rows (15 static flashes on 1280 × 720) a second or more apart: the run lasts long
    # enough for every step below.
    "$CLI_BIN" settings set icatch=0 idynmode=0 iautomode=0 iautogrid=0 nflashy=3 nscan=1 dyntidf=1000 irepeatm=0 \
        > /dev/null || fail "could not write the settings"
fi
age_settings

# Yellow pixels of the pause text in its box: (cx/2, cy/3) to (3·cx/2, 2·cy/3) on 1280 × 720.
pause_text_pixels() {
    "$X_HELPER" count 320 120 640 120
}

# Waits up to $1 tenths of a second until the pause text is shown ($2 = shown) or gone.
wait_pause_text() {
    local n
    for ((i = 0; i < $1; i++)); do
        n=$(pause_text_pixels) || fail "cannot read the screen"
        if [ "$2" = shown ] && [ "$n" -gt 50 ]; then return 0; fi
        if [ "$2" = gone ] && [ "$n" -eq 0 ]; then return 0; fi
        sleep 0.1
    done
    return 1
}

# ENTER resumes the paused test (the pause text goes, the test goes on), ESC ends it, and File >
# Exit ends the program.
resume_then_end() {
    xdotool key Return
    wait_pause_text 60 gone || fail "ENTER did not resume the test"
    stimulus_visible || fail "the test ended on ENTER"
    xdotool key Escape
    wait_stimulus_gone 50 || fail "ESC did not end the test"
    file_menu x
}

start_app
start_test
# The ring turns for a while: the window is painting.
sleep 1

case "$NAME" in
pause_resume)
    for round in 1 2; do
        xdotool key Return
        wait_pause_text 50 shown || fail "round $round: ENTER showed no pause text"
        sleep 0.5
        xdotool key Return
        # Resuming takes two seconds; the program must then draw and answer again.
        wait_pause_text 60 gone || fail "round $round: the pause text stayed after ENTER (the program hangs)"
        stimulus_visible || fail "round $round: the test ended on ENTER"
        sleep 0.5
    done
    xdotool key Escape
    wait_stimulus_gone 50 || fail "ESC did not end the test"
    file_menu x
    ;;
close_document)
    file_menu c
    wait_stimulus_gone 50 || fail "closing the document did not end its test"
    sleep 1.5
    # The program still answers: it ends from its menu.
    file_menu x
    ;;
quit_menu)
    file_menu x
    ;;
close_main)
    "$X_HELPER" close "$MAIN" || fail "could not ask the main window to close"
    ;;
lose_focus)
    STIMULUS=$(wait_window 10 '^Full Screen Window$') || fail "no stimulus window"
    xdotool windowfocus --sync "$MAIN" 2> /dev/null
    wait_pause_text 50 shown || fail "the test did not pause when the main window took the focus"
    sleep 1
    wait_pause_text 1 shown || fail "the pause did not last"
    xdotool windowfocus --sync "$STIMULUS" 2> /dev/null
    sleep 0.3
    resume_then_end
    ;;
covered)
    STIMULUS=$(wait_window 10 '^Full Screen Window$') || fail "no stimulus window"
    # The pointer away from the cover: with the focus following the pointer, a window under it
    # would take the focus, and the test would pause for that reason instead.
    xdotool mousemove 640 600
    "$X_HELPER" cover 0 0 200 100 1500 &
    COVER=$!
    wait_pause_text 50 shown || fail "the test did not pause when another window covered it"
    [ "$(xdotool getwindowfocus)" = "$STIMULUS" ] || fail "the covering window took the focus: the test proves nothing"
    wait "$COVER" || fail "could not cover the stimulus window"
    sleep 0.3
    wait_pause_text 1 shown || fail "the pause did not last after the cover went"
    resume_then_end
    ;;
escape_answers)
    [ -n "$OBSERVER_BIN" ] || fail "no flash observer given"
    "$OBSERVER_BIN" 200 > "$WORK/observer.log" 2>&1 &
    OBS_PID=$!
    # A few flashes come and are answered.
    sleep 5
    kill "$OBS_PID"
    wait "$OBS_PID"
    cat "$WORK/observer.log"
    grep -Eq '[1-9][0-9]* answered' "$WORK/observer.log" || fail "nothing was answered"
    xdotool key Escape
    QUESTION=$(wait_window 50 '^Blinkvale$') || fail "ESC with answers asked nothing"
    wait_pause_text 20 shown || fail "the test was not paused for the question"
    # The question's default button is Cancel.
    xdotool windowfocus --sync "$QUESTION" 2> /dev/null
    xdotool key Return
    for ((i = 0; i < 50; i++)); do
        xdotool search --onlyvisible --name '^Blinkvale$' > /dev/null 2>&1 || break
        sleep 0.1
    done
    stimulus_visible || fail "Cancel ended the test"
    wait_pause_text 1 shown || fail "the test is no longer paused after Cancel"
    STIMULUS=$(wait_window 10 '^Full Screen Window$') || fail "no stimulus window"
    xdotool windowfocus --sync "$STIMULUS" 2> /dev/null
    xdotool key Return
    wait_pause_text 60 gone || fail "ENTER did not resume the test"
    stimulus_visible || fail "the test ended on ENTER"
    file_menu x
    ;;
killed_after_run)
    [ -n "$OBSERVER_BIN" ] || fail "no flash observer given"
    "$OBSERVER_BIN" 200 > "$WORK/observer.log" 2>&1 &
    OBS_PID=$!
    wait_stimulus_gone 1200 || fail "the test did not end within 2 minutes"
    kill "$OBS_PID"
    wait "$OBS_PID"
    OBS_PID=
    cat "$WORK/observer.log"
    COPY=$(ls "$BLINKVALE_CONFIG_DIR"/Blinkvale-unsaved-*.vft 2> /dev/null | head -1)
    [ -n "$COPY" ] || fail "no recovery copy after the finished test"
    cp "$COPY" "$WORK/copy.vft"
    kill -9 "$APP_PID"
    wait "$APP_PID"
    APP_PID=
    [ -f "$COPY" ] || fail "the recovery copy did not survive the kill"

    "$APP_BIN" > "$WORK/app2.log" 2>&1 &
    APP_PID=$!
    QUESTION=$(wait_window 200 '^Blinkvale$') || fail "the next start did not offer the measurement"
    xdotool windowfocus --sync "$QUESTION" 2> /dev/null
    sleep 0.3
    xdotool key Return
    MAIN=$(wait_window 100 '^Blinkvale II') || fail "no main window after the offer"
    sleep 0.5
    OUT="$WORK/rescued.vft"
    xdotool windowfocus --sync "$MAIN" 2> /dev/null
    xdotool key ctrl+s
    DIALOG=$(wait_window 50 '^Save As$') || fail "Ctrl+S did not open the Save As dialog (no measurement opened?)"
    type_file_name "$DIALOG" "$OUT"
    # A slow machine may still show the file-name completion when the first Return comes,
    # which then only takes the completion: Return again until the dialog has saved.
    for ((attempt = 0; attempt < 4; attempt++)); do
        sleep 0.5
        xdotool key Return
        for ((i = 0; i < 40; i++)); do
            [ -s "$OUT" ] && break 2
            sleep 0.1
        done
    done
    [ -s "$OUT" ] || fail "the rescued measurement was not saved"
    # The copy goes once the save has finished, a moment after the file appears.
    for ((i = 0; i < 50; i++)); do
        [ -f "$COPY" ] || break
        sleep 0.1
    done
    [ -f "$COPY" ] && fail "the recovery copy is still there after the save"
    "$CLI_BIN" info "$WORK/copy.vft" --json > "$WORK/copy.json" || fail "the recovery copy cannot be read"
    "$CLI_BIN" info "$OUT" --json > "$WORK/rescued.json" || fail "the saved file cannot be read"
    python3 - "$WORK/copy.json" "$WORK/rescued.json" << 'PY' || fail "the saved measurement differs from the run"
import json, sys
a, b = (json.load(open(p))["raw"] for p in sys.argv[1:3])
print(f"run: {a['nflashes']} flashes, {a['nresps']} answers; saved: {b['nflashes']} flashes, {b['nresps']} answers")
ok = a["nflashes"] > 0 and a["nresps"] > 0
for key in ("nflashes", "nresps", "flashes", "responses", "tmeasured"):
    if a.get(key) != b.get(key):
        print("differs:", key)
        ok = False
sys.exit(0 if ok else 1)
PY
    file_menu x
    ;;
*)
    echo "unknown scenario $NAME"
    exit 2
    ;;
esac

expect_exit 100
expect_settings_written
echo "PASS"
