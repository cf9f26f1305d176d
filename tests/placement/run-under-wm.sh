#!/bin/sh
# Runs the tool-window test binary on a private X server with a window
# manager (openbox) at each screen size a user meets: a laptop, an office
# screen, a full HD one. Skips (77) only where Xvfb is missing. Each server
# and window manager is ended before the next starts and before this ends.
set -u
test_binary=$1
shift
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "SKIP: Xvfb is not installed (Debian package xvfb): tool windows not checked on a real screen"
    exit 77
fi
if ! command -v openbox >/dev/null 2>&1; then
    echo "openbox is missing (Debian package openbox, installed by ./test)" >&2
    exit 1
fi
work=$(mktemp -d)
xvfb=
wm=
stop() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    wm=
    xvfb=
}
trap 'stop; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM
status=0
for size in ${KV27_SCREEN_SIZES:-1366x768 1280x1024 1920x1080}; do
    echo "== screen $size"
    rm -f "$work/display"
    # The server picks a free display itself: parallel runs never collide.
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 2>"$work/xvfb.log" &
    xvfb=$!
    exec 3>&-
    tries=0
    while [ ! -s "$work/display" ] && [ $tries -lt 100 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    if [ ! -s "$work/display" ]; then
        echo "the X server did not start" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    export DISPLAY=":$(cat "$work/display")"
    rm -f "$work/wm-ready"
    # openbox runs its start-up command once it manages the screen.
    openbox --sm-disable --startup "touch $work/wm-ready" >"$work/wm.log" 2>&1 &
    wm=$!
    tries=0
    while [ ! -e "$work/wm-ready" ] && [ $tries -lt 100 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    [ -n "${KV27_SHOT_DIR:-}" ] && mkdir -p "$KV27_SHOT_DIR/$size"
    # Each place of the main window in a process of its own: a second main
    # window in one process now and then never learns its frame from Qt.
    for place in 0 1 2; do
        KV27_SHOT_DIR=${KV27_SHOT_DIR:+$KV27_SHOT_DIR/$size} QT_QPA_PLATFORM=xcb \
            "$test_binary" --gtest_filter="*/$place" "$@" || status=1
    done
    stop
done
exit $status
