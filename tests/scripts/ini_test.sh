#!/usr/bin/env bash
# The INI edits ./run makes around the virtual module: they add one port,
# keep everything else, and take back exactly what they added.
set -euo pipefail
source "$1/scripts/ini.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
ini=$dir/kv27-console/kv27-console.ini
fail() { echo "FAIL: $*"; exit 1; }

[ "$(kv27_ini_free_com "$ini")" = 1 ] || fail "no file: COM1 is free"
kv27_ini_set_port "$ini" 1 /tmp/sim-a
[ "$(kv27_ini_free_com "$ini")" = 2 ] || fail "COM1 taken"

mkdir -p "$dir/b"
printf '[Config]\nComPort=2\n\n[Ports]\nCOM1=/dev/ttyUSB0\ncom2=/dev/x\nCOM4=/dev/y\n\n[Other]\nCOM3=/not/a/port\n' >"$dir/b/k.ini"
cp "$dir/b/k.ini" "$dir/b/orig.ini"
n=$(kv27_ini_free_com "$dir/b/k.ini")
[ "$n" = 3 ] || fail "lowest free is 3, got $n"
kv27_ini_set_port "$dir/b/k.ini" 3 /tmp/sim-b
grep -qx 'COM3=/tmp/sim-b' "$dir/b/k.ini" || fail "added"
kv27_ini_default "$dir/b/k.ini" Config ComPort 0
kv27_ini_default "$dir/b/k.ini" Config Baudrate 5
grep -qx 'ComPort=2' "$dir/b/k.ini" || fail "a stored value is kept"
grep -qx 'Baudrate=5' "$dir/b/k.ini" || fail "a missing value is added"
kv27_ini_remove_port "$dir/b/k.ini" 3 /tmp/sim-b
sed -i '/^Baudrate=5$/d' "$dir/b/k.ini"
cmp -s "$dir/b/k.ini" "$dir/b/orig.ini" || { diff "$dir/b/orig.ini" "$dir/b/k.ini"; fail "round trip"; }
echo "1 passed, 0 failed"
