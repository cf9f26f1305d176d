#!/usr/bin/env bash
# Builds the .deb from a separate Release build, unpacks it into a temporary
# root and checks what a user gets: only the two programs, the desktop entry and
# the icons; programs that run; an entry that validates and names an icon and a
# program that are there; dependencies on the Qt libraries and a CJK font.
#
# usage: check-package.sh SOURCE_DIR BUILD_DIR VERSION [CMAKE] [CPACK]
set -euo pipefail

src=$1
build=$2
version=$3
cmake=${4:-cmake}
cpack=${5:-cpack}

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

root=$(mktemp -d "${TMPDIR:-/tmp}/kv27-package-root.XXXXXX")
trap 'rm -rf "$root"' EXIT

# The sanitizer build around this test must not leak into the package build.
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS CFLAGS CXXFLAGS LDFLAGS

"$cmake" -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKV27_TESTS=OFF -DKV27_SANITIZE=OFF -DKV27_BENCH=OFF >/dev/null
"$cmake" --build "$build" -j2
rm -f "$build"/kv27-console_*.deb
(cd "$build" && "$cpack" -G DEB >/dev/null)

debs=("$build"/kv27-console_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no single package in $build" >&2; exit 1; }
deb=${debs[0]}
echo "package: $deb"

dpkg-deb -x "$deb" "$root"

# Exactly these files: nothing from tests, benchmarks or fuzzers.
expected=$(
  printf '%s\n' ./usr/bin/kv27-console ./usr/bin/kv27-sim \
    ./usr/share/applications/kv27-console.desktop \
    ./usr/share/icons/hicolor/scalable/apps/kv27-console.svg
  for size in 16 22 24 32 48 64 128 256; do
    echo "./usr/share/icons/hicolor/${size}x${size}/apps/kv27-console.png"
  done
)
actual=$(cd "$root" && find . ! -type d | LC_ALL=C sort)
expected=$(LC_ALL=C sort <<<"$expected")
if [ "$actual" != "$expected" ]; then
  fail "package contents differ from the expected list"
  diff <(echo "$expected") <(echo "$actual") >&2 || true
fi

# The programs run from the unpacked root.
if ! "$root/usr/bin/kv27-sim" --help >/dev/null; then
  fail "kv27-sim --help did not exit 0"
fi
for program in kv27-console kv27-sim; do
  if ldd "$root/usr/bin/$program" | grep -q 'not found'; then
    fail "$program has unresolved libraries"
    ldd "$root/usr/bin/$program" | grep 'not found' >&2
  fi
done

# The desktop entry validates and points at what the package installs.
entry=$root/usr/share/applications/kv27-console.desktop
if [ -f "$entry" ]; then
  desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
  key() { sed -n "s/^$1=//p" "$entry" | head -n1; }
  exec_line=$(key Exec)
  program=${exec_line%% *}
  [ -x "$root/usr/bin/$program" ] || fail "Exec names '$program', which is not in /usr/bin of the package"
  icon=$(key Icon)
  [ -n "$icon" ] || fail "the entry names no icon"
  if [ -n "$icon" ]; then
    [ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] \
      || fail "no scalable icon '$icon' in the hicolor theme"
    [ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon.png" ] \
      || fail "no 48x48 icon '$icon' in the hicolor theme"
  fi
  [ "$(key Terminal)" = false ] || fail "Terminal is not false"
else
  fail "no desktop entry"
fi

# Control fields.
[ "$(dpkg-deb -f "$deb" Package)" = kv27-console ] || fail "package name is not kv27-console"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
IFS=',' read -r -a items <<<"$depends"
has_dependency() {
  local item
  for item in "${items[@]}"; do
    # An item is "name (>= version)" or alternatives "a | b".
    item=$(sed -E 's/\([^)]*\)//g; s/[[:space:]]+/ /g; s/^ //; s/ $//' <<<"$item")
    [ "$item" = "$1" ] && return 0
  done
  return 1
}
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6; do
  has_dependency "$lib" || fail "Depends lacks $lib"
done
has_dependency "fonts-wqy-zenhei | fonts-noto-cjk" || fail "Depends lacks a CJK font"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package checks passed"
