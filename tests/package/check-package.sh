#!/usr/bin/env bash
# Builds the .deb from a separate Release build, unpacks it into a temporary
# root and checks what a user gets: only the programs (and kv27-ctl's
# certificate module), their manual pages,
# the desktop entry, the icons, the AppStream metadata, the copyright file and
# the changelog; programs that run; an entry and metadata that validate and name
# what is there; dependencies on the Qt libraries and a CJK font; and not one
# lintian error or warning.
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
  printf '%s\n' ./usr/bin/kv27-console ./usr/bin/kv27-ctl ./usr/bin/kv27-sim \
    ./usr/lib/kv27-console/kv27-ctl/kv27-ctl-certificate.so \
    ./usr/lib/kv27-console/kv27-ctl/kv27-ctl-net.so \
    ./usr/share/man/man1/kv27-console.1.gz ./usr/share/man/man1/kv27-ctl.1.gz ./usr/share/man/man1/kv27-sim.1.gz \
    ./usr/share/doc/kv27-console/copyright ./usr/share/doc/kv27-console/changelog.gz \
    ./usr/share/applications/kv27-console.desktop \
    ./usr/share/metainfo/example.orvanta.kv27_console.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/kv27-console.svg
  for schema in "$src"/docs/schemas/*.schema.json; do
    echo "./usr/share/kv27-console/schemas/${schema##*/}"
  done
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

# The programs run from the unpacked root; the console answers --help and
# --version without a display.
for program in kv27-sim kv27-ctl; do
  "$root/usr/bin/$program" --help >/dev/null || fail "$program --help did not exit 0"
done
for option in --help --version; do
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/kv27-console" "$option" >/dev/null \
    || fail "kv27-console $option did not exit 0 without a display"
done

# Each manual page lists every option its program's --help names.
for program in kv27-console kv27-ctl kv27-sim; do
  page=$root/usr/share/man/man1/$program.1.gz
  [ -f "$page" ] || continue
  text=$(zcat "$page")
  for option in $(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/$program" --help |
                  sed -n 's/^  \(-[^ =]*\).*/\1/p'); do
    grep -qF "\\fB${option//-/\\-}\\fR" <<<"$text" || fail "the manual page of $program lacks $option"
  done
done

# The copyright file carries the licence of LICENSE word for word.
copyright=$root/usr/share/doc/kv27-console/copyright
if [ -f "$copyright" ]; then
  diff <(sed -n '/^Permission/,$p' "$src/LICENSE") \
       <(sed -n '/^ Permission/,/^[^ ]/p' "$copyright" | sed -n '/^ /p' | sed 's/^ //; s/^\.$//') >&2 \
    || fail "the licence text in the copyright file differs from LICENSE"
fi

# The AppStream metadata validates (without the network) and launches the entry.
metainfo=$root/usr/share/metainfo/example.orvanta.kv27_console.metainfo.xml
if [ -f "$metainfo" ]; then
  appstreamcli validate --no-net "$metainfo" >&2 || fail "appstreamcli validate rejects the metadata"
  launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
  [ -f "$root/usr/share/applications/$launchable" ] || fail "the metadata launches '$launchable', which is not there"
fi
for program in usr/bin/kv27-console usr/bin/kv27-ctl usr/bin/kv27-sim usr/lib/kv27-console/kv27-ctl/kv27-ctl-certificate.so \
  usr/lib/kv27-console/kv27-ctl/kv27-ctl-net.so; do
  if ldd "$root/$program" | grep -q 'not found'; then
    fail "$program has unresolved libraries"
    ldd "$root/$program" | grep 'not found' >&2
  fi
done

# kv27-ctl finds its certificate module where the package puts it (it loads
# it before anything else, so a port that is no serial device is enough).
ctl_err=$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/kv27-ctl" --port /dev/null --certificate "$root/cert.pdf" \
  calibrate --reference 25.0,,, 2>&1 >/dev/null || true)
if grep -q "certificate writer cannot be loaded" <<<"$ctl_err"; then
  fail "kv27-ctl does not find its certificate module: $ctl_err"
fi

# And its network module: a network line that refuses the connection is a
# port that did not open, not a module that cannot be loaded.
net_err=$("$root/usr/bin/kv27-ctl" --port rtu+tcp://127.0.0.1:1 read temps 2>&1 >/dev/null || true)
if ! grep -q "did not open: connection refused" <<<"$net_err"; then
  fail "kv27-ctl does not reach a network line from the package: $net_err"
fi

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
# Qt SQL's drivers are plugins, which dpkg-shlibdeps cannot see.
has_dependency libqt6sql6-sqlite || fail "Depends lacks the records' SQLite driver"
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -qw libqt6sql6-psql <<<"$recommends" || fail "Recommends lacks the PostgreSQL driver"

# Debian's own checks, at their default level: not one error or warning.
if ! lint=$(lintian --fail-on error,warning "$deb" 2>&1); then
  fail "lintian reports errors or warnings"
fi
[ -z "$lint" ] || echo "$lint" >&2

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package checks passed"
