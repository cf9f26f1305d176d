#!/usr/bin/env bash
# ./run's hint speaks the console's language: --lang first, then the
# settings' Language, else Chinese, and names the buttons as the window does.
set -euo pipefail
source "$1/scripts/hint.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
ini=$dir/kv27-console.ini
cases=(
  "zh|"
  "en|--lang en"
  "en|--lang=en"
  "zh|--lang zh"
  "zh|--fast-replies"
)
for c in "${cases[@]}"; do
  want=${c%%|*}
  read -ra args <<<"${c#*|}"
  got=$(kv27_console_language "$ini" "${args[@]+"${args[@]}"}")
  [ "$got" = "$want" ] || fail "'${c#*|}' without settings: $got, expected $want"
done
printf '[Config]\nLanguage=en\n' >"$ini"
[ "$(kv27_console_language "$ini")" = en ] || fail "Language=en in [Config]"
[ "$(kv27_console_language "$ini" --lang zh)" = zh ] || fail "--lang wins over the settings"
printf '[Other]\nLanguage=en\n' >"$ini"
[ "$(kv27_console_language "$ini")" = zh ] || fail "Language= of another section"

en=$(kv27_sim_hint 3 /tmp/kv27-sim.x en)
grep -q "press Open, then Read all" <<<"$en" || fail "English hint: $en"
if LC_ALL=C.UTF-8 grep -qP '[\x{4e00}-\x{9fff}]' <<<"$en"; then fail "Chinese in the English hint: $en"; fi
zh=$(kv27_sim_hint 3 /tmp/kv27-sim.x zh)
grep -q "打开" <<<"$zh" && grep -q "COM3" <<<"$zh" || fail "Chinese hint: $zh"
echo "1 passed, 0 failed"
