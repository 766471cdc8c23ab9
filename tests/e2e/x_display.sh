# Shared by run-e2e and run-a11y (sourced, not run): a private X display with a session bus and a
# window manager, bounded waits, and a clear failure message when something cannot start.
#
# Every wait polls in short steps until a deadline; none sleeps blindly for long.

set -euo pipefail
x_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

x_log() { printf '%s: %s\n' "${x_name:-e2e}" "$*"; }

# The program under test, when a script has started it: a failure says whether it still runs and
# shows what it printed.
x_app_pid=
x_app_log=

# keep_evidence: with VELUMO_E2E_KEEP naming a folder, a failing run leaves there, in a folder of its
# own, what the screen showed and the logs of the program, the display and the window manager.
keep_evidence() {
    [ -n "${VELUMO_E2E_KEEP:-}" ] || return 0
    local keep
    mkdir -p "$VELUMO_E2E_KEEP" && keep=$(mktemp -d "$VELUMO_E2E_KEEP/${x_name:-e2e}.XXXXXX") || return 0
    cp "$x_work"/*.log "$keep/" 2>/dev/null || true
    if [ -n "${DISPLAY:-}" ]; then
        /usr/bin/python3 "$x_scripts/x_window.py" screenshot 0 "$keep/screen.png" 2>"$keep/screenshot.err" \
            && rm -f "$keep/screenshot.err"
    fi
    echo "the screen and the logs are kept in $keep" >&2
}

fail() {
    printf '%s: FAIL: %s\n' "${x_name:-e2e}" "$*" >&2
    keep_evidence
    if [ -n "$x_app_pid" ] && ! kill -0 "$x_app_pid" 2>/dev/null; then
        echo "the program under test is no longer running" >&2
    fi
    if [ -n "$x_app_log" ] && [ -s "$x_app_log" ]; then
        echo "its output (first 60 lines):" >&2
        head -n 60 "$x_app_log" >&2
    fi
    if [ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null 2>&1; then
        # What was on the screen, to tell a missing window from a wrong one.
        echo "visible windows with a name:" >&2
        local id name
        for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
            name=$(xdotool getwindowname "$id" 2>/dev/null) && [ -n "$name" ] && printf '  %s "%s"\n' "$id" "$name" >&2
        done
    fi
    exit 1
}

require_tools() {
    local missing=()
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
    done
    [ ${#missing[@]} -eq 0 ] || fail "missing tools: ${missing[*]} (run scripts/install-deps)"
}

# poll SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds; false at the deadline, or
# at once when the program under test has gone.
poll() {
    local seconds=$1
    shift
    local end=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        [ -z "$x_app_pid" ] || kill -0 "$x_app_pid" 2>/dev/null || return 1
        sleep 0.05
    done
}

x_pids=()
x_work=$(mktemp -d "${TMPDIR:-/tmp}/velumo-e2e.XXXXXX")

x_cleanup() {
    local pid
    for pid in "${x_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${x_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$x_work"
}
trap x_cleanup EXIT

# Starts Xvfb on a display it picks itself (-displayfd), so tests running side by side never
# share one, then openbox; exports DISPLAY. The screen is x_screen, 1024x768x24 unless set.
start_display() {
    require_tools Xvfb openbox xdotool xprop
    local fd_file=$x_work/display
    : >"$fd_file"
    # -noreset: by default the server resets when its last client leaves, and closes every
    # connection still being set up as it does. A check that connects and leaves while the window
    # manager is connecting (wm_running below) would then end the window manager, which a loaded
    # machine makes likely.
    Xvfb -displayfd 3 -screen 0 "${x_screen:-1024x768x24}" -nolisten tcp -noreset 3>"$fd_file" >"$x_work/xvfb.log" 2>&1 &
    x_pids+=($!)
    local xvfb=$!
    display_known() { [ -n "$(tr -d '[:space:]' <"$fd_file")" ]; }
    display_settled() { display_known || ! kill -0 "$1" 2>/dev/null; }
    poll 15 display_settled "$xvfb" || true
    if ! display_known; then
        cat "$x_work/xvfb.log" >&2 || true
        kill -0 "$xvfb" 2>/dev/null || fail "the X display could not start: Xvfb exited (log above)"
        fail "the X display could not start: Xvfb named no display within 15 s (log above)"
    fi
    DISPLAY=:$(tr -d '[:space:]' <"$fd_file")
    export DISPLAY
    # A runtime folder of the session's own, as a desktop login gives one.
    XDG_RUNTIME_DIR=$x_work/run
    export XDG_RUNTIME_DIR
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    x_log "display $DISPLAY"

    # A session bus, as every desktop login has: Qt talks to it at start and at exit (without one,
    # libdbus leaves a connection behind that the leak checker reports), and the accessibility
    # bus starts on demand through it.
    require_tools dbus-daemon
    local bus=$XDG_RUNTIME_DIR/bus
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$bus" >"$x_work/bus.log" 2>&1 &
    x_pids+=($!)
    bus_up() { [ -S "$bus" ]; }
    poll 15 bus_up || {
        cat "$x_work/bus.log" >&2 || true
        fail "the D-Bus session bus did not start within 15 s"
    }
    DBUS_SESSION_BUS_ADDRESS=unix:path=$bus
    export DBUS_SESSION_BUS_ADDRESS

    openbox --sm-disable >"$x_work/openbox.log" 2>&1 &
    x_pids+=($!)
    wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
    if ! poll 15 wm_running; then
        cat "$x_work/openbox.log" >&2 || true
        fail "the window manager (openbox) did not start on $DISPLAY within 15 s"
    fi
}

# put_selection SELECTION TEXT: puts TEXT on the X selection (primary or clipboard) with xclip, then
# waits until xclip reads it back. xclip returns before its claim has reached the server: the child
# it leaves behind sends it, and on a loaded machine a key pressed next may reach the program first.
put_selection() {
    printf '%s' "$2" | LC_ALL=C.UTF-8 xclip -i -selection "$1"
    selection_is() { [ "$(LC_ALL=C.UTF-8 xclip -o -selection "$1" 2>/dev/null)" = "$2" ]; }
    poll 10 selection_is "$1" "$2" \
        || fail "the $1 selection holds \"$(xclip -o -selection "$1" 2>/dev/null)\" after xclip put \"$2\" there"
}

# Id of the visible window whose whole name is NAME, or false. xdotool matches names without
# regard to case; the name is compared exactly here.
window_named() {
    local id
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
        if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ]; then
            echo "$id"
            return 0
        fi
    done
    return 1
}

# wait_window NAME [SECONDS]: prints the id of the visible window named NAME once it shows.
wait_window() {
    local id
    local end=$((SECONDS + ${2:-15}))
    until id=$(window_named "$1"); do
        [ "$SECONDS" -lt "$end" ] || fail "no window named \"$1\" within ${2:-15} s"
        sleep 0.05
    done
    echo "$id"
}

# wait_gone NAME [SECONDS]: until no visible window is named NAME.
wait_gone() {
    local end=$((SECONDS + ${2:-15}))
    while window_named "$1" >/dev/null; do
        [ "$SECONDS" -lt "$end" ] || fail "the window named \"$1\" is still open after ${2:-15} s"
        sleep 0.05
    done
}

# wait_active ID [SECONDS]: until the window ID has the input focus, as a window manager gives it.
wait_active() {
    is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
    poll "${2:-15}" is_active "$1" || fail "window $1 ($(xdotool getwindowname "$1" 2>/dev/null)) never became active"
}
