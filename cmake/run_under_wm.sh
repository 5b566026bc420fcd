#!/bin/sh
# Runs a test on an X server of its own under openbox, a window manager that frames its
# windows with a title bar and borders, so that windows are placed as a user's desktop
# places them. Usage: run_under_wm.sh test-program [arguments...]
# Exits with 77 (a skipped test) when no X server or window manager can be started here.
set -u
skip() {
    echo "SKIP: $1"
    exit 77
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
tries=0
until [ -s "$tmp/display" ]; do
    if ! kill -0 "$server" 2>/dev/null || [ $tries -ge 200 ]; then
        cat "$tmp/server.log"
        skip "the X server did not start"
    fi
    tries=$((tries + 1))
    sleep 0.05
done
DISPLAY=":$(head -n 1 "$tmp/display")"
export DISPLAY

# openbox runs its start-up command once it manages the screen.
openbox --sm-disable --startup "touch $tmp/managing" >"$tmp/manager.log" 2>&1 &
manager=$!
tries=0
until [ -e "$tmp/managing" ]; do
    if ! kill -0 "$manager" 2>/dev/null || [ $tries -ge 200 ]; then
        cat "$tmp/manager.log"
        skip "openbox did not start"
    fi
    tries=$((tries + 1))
    sleep 0.05
done

QT_QPA_PLATFORM=xcb "$@"
