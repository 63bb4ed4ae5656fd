# Shared by the end-to-end scripts (sourced): the X server, a private settings folder, the
# program started in the background, windows found by name, failure with a screenshot.
# The caller sets ARTEFACTS and NAME before sourcing, and has exported BV_E2E_INSIDE after
# re-running itself under xvfb-run (e2e_under_xvfb does both).

# Re-runs the calling script under its own Xvfb; exit 77 (skipped) when the tools are missing.
e2e_under_xvfb() {
    if [ -n "${BV_E2E_INSIDE:-}" ]; then return 0; fi
    for tool in xvfb-run xdotool import; do
        if ! command -v "$tool" > /dev/null; then
            echo "SKIP: $tool is missing"
            exit 77
        fi
    done
    export BV_E2E_INSIDE=1
    # -noreset: the server must not reset when its last client goes (a killed program), or the
    # next program started in that moment cannot connect.
    exec xvfb-run -a -s "-screen 0 1280x720x24 -noreset" "$@"
}

WORK=$(mktemp -d)
APP_BIN_ARGS=()
APP_PID=
OBS_PID=
cleanup() {
    if [ -n "$OBS_PID" ] && kill -0 "$OBS_PID" 2> /dev/null; then
        kill "$OBS_PID"
        wait "$OBS_PID"
    fi
    if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2> /dev/null; then
        kill -9 "$APP_PID"
        wait "$APP_PID"
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    mkdir -p "$ARTEFACTS"
    import -window root "$ARTEFACTS/e2e_${NAME}_failure.png" 2> /dev/null
    # The program's own output goes into the test's log too: a failure elsewhere (a CI run)
    # leaves no artefacts to read.
    for log in "$WORK"/app*.log; do
        [ -f "$log" ] || continue
        cp "$log" "$ARTEFACTS/e2e_${NAME}_$(basename "$log")"
        echo "--- $(basename "$log") (last lines):"
        tail -n 20 "$log"
    done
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

# Waits up to $1 tenths of a second for the stimulus window to go down.
wait_stimulus_gone() {
    for ((i = 0; i < $1; i++)); do
        stimulus_visible || return 0
        sleep 0.1
    done
    return 1
}

export BLINKVALE_CONFIG_DIR="$WORK/cfg"
SETTINGS="$BLINKVALE_CONFIG_DIR/Blinkvale.ini"
# No update check reaches the network.
export BLINKVALE_UPDATE_URL=http://127.0.0.1:9/none
mkdir -p "$BLINKVALE_CONFIG_DIR"

# Starts the program in the background (with the arguments in APP_BIN_ARGS, if any) and waits
# for its main window; MAIN is its id.
start_app() {
    "$APP_BIN" "${APP_BIN_ARGS[@]}" > "$WORK/app.log" 2>&1 &
    APP_PID=$!
    MAIN=$(wait_window 100 '^Blinkvale') || fail "the main window did not appear"
    sleep 0.5
}

# SPACE in the main window starts a test; waits for the stimulus window.
start_test() {
    xdotool windowfocus --sync "$MAIN" 2> /dev/null
    xdotool key space
    wait_window 50 '^Full Screen Window$' > /dev/null || fail "SPACE did not bring up the stimulus window"
}

# Waits up to $1 tenths of a second for the program to end; fails when it hangs or did not
# end with status 0.
expect_exit() {
    for ((i = 0; i < $1; i++)); do
        kill -0 "$APP_PID" 2> /dev/null || break
        sleep 0.1
    done
    kill -0 "$APP_PID" 2> /dev/null && fail "the program did not end (hung?)"
    wait "$APP_PID"
    local rc=$?
    APP_PID=
    [ "$rc" -eq 0 ] || fail "the program ended with status $rc"
}

# File > <item> from the keyboard, in the main window (reached as with Alt+Tab).
file_menu() {
    xdotool windowfocus --sync "$MAIN" 2> /dev/null
    xdotool key alt+f
    sleep 0.3
    xdotool key "$1"
}

# The file dialog $1 (a window id) gets the path $2 in place of its proposed name.
type_file_name() {
    xdotool windowfocus --sync "$1" 2> /dev/null
    sleep 0.3
    # The file-name field has the focus, with the proposed name selected.
    xdotool key ctrl+a
    xdotool type --delay 5 "$2"
}

# Ctrl+S on the main window, the name typed into the Save As dialog; fails when no file appears.
save_with_ctrl_s() {
    local out=$1 dialog
    xdotool windowfocus --sync "$MAIN" 2> /dev/null
    xdotool key ctrl+s
    dialog=$(wait_window 50 '^Save As$') || fail "Ctrl+S did not open the Save As dialog"
    type_file_name "$dialog" "$out"
    xdotool key Return
    for ((i = 0; i < 100; i++)); do
        [ -s "$out" ] && return 0
        sleep 0.1
    done
    fail "the Save As dialog wrote no file"
}

# File > Exit with nothing unsaved: the program must end by itself, with status 0.
quit_from_file_menu() {
    xdotool windowfocus --sync "$MAIN" 2> /dev/null
    xdotool key alt+f
    sleep 0.3
    xdotool key x
    expect_exit 100
}

# An old time stamp on the settings file, so that expect_settings_written can see it written.
age_settings() {
    touch -d '2001-01-01 00:00:00' "$SETTINGS" || fail "no settings file to age"
    touch -d '2001-01-02 00:00:00' "$WORK/started"
}

expect_settings_written() {
    [ "$SETTINGS" -nt "$WORK/started" ] || fail "the settings file was not written at exit"
}

# A window manager places, raises and focuses the windows as on a desktop; the test runs without
# one where none is installed. Stopped, and the work cleaned up, when the script ends.
WM_PID=
start_window_manager() {
    if command -v openbox > /dev/null; then
        openbox --sm-disable > "$WORK/wm.log" 2>&1 &
        WM_PID=$!
        sleep 1
    else
        echo "no window manager installed: running without one"
    fi
    trap 'stop_window_manager; cleanup' EXIT
}
stop_window_manager() {
    if [ -n "$WM_PID" ] && kill -0 "$WM_PID" 2> /dev/null; then
        kill "$WM_PID"
        wait "$WM_PID" 2> /dev/null
    fi
}

# Waits until no visible window is named $1.
wait_gone() {
    for ((i = 0; i < 100; i++)); do
        xdotool search --onlyvisible --name "$1" > /dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}
