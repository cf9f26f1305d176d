#!/usr/bin/env bash
# The command line as a user meets it: kv27-console's --help and --version
# answer without a display and exit; a wrong option is one line and exit 2;
# ./run without a display says so in one line instead of letting Qt abort.
#
# usage: cli_test.sh SOURCE_DIR KV27_CONSOLE VERSION
set -uo pipefail
src=$1
console=$2
version=$3
sim=$4

out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
passed=0
failed=0

matches() {
  if [ "$1" = - ]; then [ ! -s "$2" ]; else grep -Eqz -- "$1" "$2"; fi
}

# expect STATUS STDOUT_PATTERN STDERR_PATTERN STDERR_LINES -- COMMAND...
# Patterns are extended regular expressions; "-" means nothing at all.
expect() {
  local status=$1 out_pattern=$2 err_pattern=$3 err_lines=$4
  shift 5
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" >"$out" 2>"$err" </dev/null
  local got=$? problem=
  [ "$got" = "$status" ] || problem="exit status $got, expected $status"
  matches "$out_pattern" "$out" || problem+=" stdout does not match '$out_pattern'"
  matches "$err_pattern" "$err" || problem+=" stderr does not match '$err_pattern'"
  [ "$err_lines" = any ] || [ "$(wc -l <"$err")" = "$err_lines" ] || problem+=" stderr is not $err_lines line(s)"
  if [ -n "$problem" ]; then
    echo "FAIL: $*: $problem"
    sed 's/^/  stdout: /' "$out"
    sed 's/^/  stderr: /' "$err"
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
}

expect 0 'Usage: kv27-console.*--help.*--version' - 0 -- "$console" --help
expect 0 "^kv27-console ${version//./\\.}[[:space:]].*MIT" - 0 -- "$console" --version
expect 0 'Usage: kv27-console' - 0 -- "$console" --version --help
expect 2 - "takes no value.*Try 'kv27-console --help'" 2 -- "$console" --version=1
expect 0 'Usage: kv27-console.*--lang LANG' - 0 -- "$console" --help
# A language it does not know is refused before Qt starts: no display needed to say so.
expect 2 - "bad value 'fr' for --lang \\(one of: zh, en\\).*Try 'kv27-console --help'" 2 -- "$console" --lang fr
expect 2 - "needs a value LANG" 2 -- "$console" --lang
# Anything Qt does not take either is refused, with a platform that needs no display.
expect 2 - "unknown option '--bogus'.*Try 'kv27-console --help'" any -- \
  env QT_QPA_PLATFORM=offscreen "$console" --bogus
expect 2 - "unknown option 'stray'" any -- env QT_QPA_PLATFORM=offscreen "$console" -platform offscreen stray

# No display and no platform chosen: Qt still judges its own options, then the
# console says in one line what it needs.
expect 2 - "unknown option '--bogus'.*Try 'kv27-console --help'" 2 -- "$console" --bogus
expect 2 - "unknown option 'stray'" 2 -- "$console" -style fusion stray
expect 1 - '^kv27-console needs a display.*xvfb-run -a kv27-console' 1 -- "$console"
expect 1 - '^kv27-console needs a display' 1 -- "$console" -style fusion --lang en
# A display that is named but not there: still one line of ours after Qt's own, no abort.
expect 1 - 'kv27-console: the display could not be opened \(DISPLAY=:8723\)' any -- \
  env DISPLAY=:8723 "$console"

expect 0 "^kv27-sim ${version//./\\.}[[:space:]].*MIT" - 0 -- "$sim" --version
expect 0 'Usage: kv27-sim.*--version' - 0 -- "$sim" --help
expect 0 'Network:.*--listen HOST:PORT.*--listen-mode MODE' - 0 -- "$sim" --help
expect 2 - "bad value '127\.0\.0\.1' for --listen: expected HOST:PORT.*Try 'kv27-sim --help'" 2 -- \
  "$sim" --listen 127.0.0.1

expect 1 - '^No display.*xvfb-run -a \./run' 1 -- "$src/run"
expect 1 - '^No display' 1 -- "$src/run" --no-sim
# The console's own options pass through ./run, so they meet the same check.
expect 1 - '^No display' 1 -- "$src/run" --lang en
expect 1 - '^No display' 1 -- "$src/run" --no-sim --lang en
expect 1 - '^No display' 1 -- "$src/run" --net
expect 0 '--net.*goes to the console' - 0 -- "$src/run" --help

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
