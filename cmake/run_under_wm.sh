#!/bin/sh
# Runs a test on an X server of its own under openbox, a window manager that frames its
# windows with a title bar and borders, so that windows are placed as a user's desktop
# places them. Usage: run_under_wm.sh test-program [arguments...]
# Exits with 77 (a skipped test) when no X server or window manager can be started here,
# and fails when one starts but does not get ready.
set -u
skip() {
    echo "SKIP: $1"
    exit 77
}
# Waits for a file that the process with the given id makes once it is ready.
await() {
    tries=0
    until [ -s "$1" ]; do
        if ! kill -0 "$2" 2>/dev/null; then
            cat "$3"
            skip "$4 could not start here"
        fi
        if [ $tries -ge 1200 ]; then
            cat "$3"
            echo "FAIL: $4 did not get ready within a minute"
            exit 1
        fi
        tries=$((tries + 1))
        sleep 0.05
    done
}
command -v Xvfb >/dev/null 2>&1 || skip "Xvfb is not installed (scripts/install-deps.sh test installs it)"
command -v openbox >/dev/null 2>&1 || skip "openbox is not installed (scripts/install-deps.sh test installs it)"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kalvo-wm.XXXXXX") || exit 1
server=""
manager=""
finish() {
    [ -n "$manager" ] && kill "$manager" 2>/dev/null && wait "$manager" 2>/dev/null
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$tmp"
}
trap finish EXIT
trap 'exit 1' INT TERM

# The server picks a free display and writes its number once it accepts clients, so that
# tests running side by side never share one.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" >"$tmp/server.log" 2>&1 &
server=$!
await "$tmp/display" "$server" "$tmp/server.log" "the X server"
DISPLAY=":$(head -n 1 "$tmp/display")"
export DISPLAY

# openbox runs its start-up command once it manages the screen. It reads its settings from
# the system's defaults rather than from a user's own, so that every run frames alike.
mkdir "$tmp/home"
HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home" XDG_CACHE_HOME="$tmp/home" XDG_DATA_HOME="$tmp/home" \
    openbox --sm-disable --startup "sh -c 'echo managing >\"$tmp/managing\"'" >"$tmp/manager.log" 2>&1 &
manager=$!
await "$tmp/managing" "$manager" "$tmp/manager.log" "openbox"

QT_QPA_PLATFORM=xcb "$@"
