#!/bin/sh
# Runs atspi_check.py on a private session bus; the accessibility bus and its
# registry are started on that bus. The time limit covers a bridge that stops
# answering. `timeout` leads a process group of its own, which holds every
# process of the run but the X server and the console (the script ends
# those): whatever of it is still there at the end is ended too, so that
# nothing outlives the test.
set -u
console=$1
here=$(dirname "$0")
timeout -k 5 150 dbus-run-session -- /usr/bin/python3 "$here/atspi_check.py" "$console" &
run=$!
wait "$run"
status=$?
kill -TERM -- "-$run" 2>/dev/null
exit "$status"
