#!/usr/bin/env bash
# Remakes the README pictures: docs/splash.png, docs/main-window.png,
# docs/trend-window.png, docs/scan-window.png, docs/trend-stations.png,
# docs/calib-window.png and docs/calib-certificate.png.
#
# Runs the console on a virtual X server against a virtual module (kv27-sim)
# with a private settings file, so nothing of the user's setup is touched:
#   splash       the start-up window, taken as soon as it is up
#   main window  after "打开" (open the port) and "读取所有" (read all four
#                temperatures: near 25, -20, 12.3 and 0, moving)
#   trend window "实时曲线" opened and "开始" pressed, after a while of
#                watching the moving temperatures with a few error marks
#   scan window  站点扫描 over three virtual modules on one line (stations 1,
#                7 and 42; 1 and 42 share an ID), after the scan has ended
#   stations     the three stations found chosen in the scan's list and
#                "加入实时曲线" pressed, then 开始 in the trend window, after a
#                while of watching their temperatures, each moving its own way
#   calibration  校准 against a module whose channel 2 reads 0.7 °C high under
#                noise: references typed, 计算 and 写入 pressed, stable again;
#                then 保存证书, and the certificate's page
#
# usage: scripts/screenshots.sh            (builds build/ in Release if needed;
#        KV27_SCREENSHOTS_BUILD=dir uses another build directory)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
kv27_ensure_packages "${KV27_BUILD_PACKAGES[@]}" xvfb xdotool imagemagick poppler-utils

build=${KV27_SCREENSHOTS_BUILD:-build}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target kv27-console kv27-sim -j "$(nproc)" >&2

readonly kClientWidth=456 kClientHeight=637   # the main window's fixed size
readonly kSettleSeconds=1.5                   # replies are decoded 300 ms after they end
readonly kPaintSeconds=0.4                    # a window's first paint after it is mapped
readonly kWatchSeconds=${KV27_TREND_SECONDS:-100}  # samples in the trend picture, one a second
readonly kScanSeconds=9                       # 247 windows of 27 ms at 9600, with room
readonly kStationsSeconds=${KV27_STATIONS_SECONDS:-75}  # rounds of three stations, 1.6 s apart
readonly kCalibWindowSeconds=10               # the calibration's stability window
readonly kCalibSeconds=$((kCalibWindowSeconds + 4))  # a window's polls, with room

work=$(mktemp -d "${TMPDIR:-/tmp}/kv27-screenshots.XXXXXX")
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Waits, up to about ten seconds, for a shell condition; fails if it never holds.
await() {
  local what=$1 i
  shift
  for ((i = 0; i < 100; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  echo "screenshots: gave up waiting for $what" >&2
  return 1
}
nonempty() { [ -s "$1" ]; }

# A virtual X server on a display it picks itself (-displayfd: no clash with
# other servers on this machine).
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
await "the X server" nonempty "$work/display"
export DISPLAY=:$(head -n1 "$work/display")

# The virtual module, reached through a link that the settings map to COM1.
"$build/kv27-sim" --link "$work/com1" --temps 25.0,-20.0,12.3,0 --drift 3 --drift-errors 40 \
  >"$work/sim.out" 2>"$work/sim.log" &
pids+=($!)
await "kv27-sim" nonempty "$work/sim.out"

export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME/kv27-console"
cat >"$XDG_CONFIG_HOME/kv27-console/kv27-console.ini" <<EOF
[Config]
ComPort=0
Baudrate=5

[Ports]
COM1=$work/com1

[Trend]
Folder=$work/logs
EOF

export QT_QPA_PLATFORM=xcb
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_FONT_DPI
"$build/kv27-console" 2>"$work/console.log" &
console=$!
pids+=("$console")

mkdir -p docs

# The splash comes first; the main window covers it after 1.5 s, so take it at once.
splash=
splash_up() { splash=$(xdotool search --onlyvisible --pid "$console" 2>/dev/null | head -n1); [ -n "$splash" ]; }
await "the splash" splash_up
sleep "$kPaintSeconds"
import -window "$splash" -strip png:docs/splash.png

main=
main_up() { main=$(xdotool search --onlyvisible --name '^KV27-N' 2>/dev/null | head -n1); [ -n "$main" ]; }
await "the main window" main_up
# The splash closes half a second after the main window appears; until then it
# would sit under the main window and could take the clicks.
splash_gone() { ! xdotool search --onlyvisible --pid "$console" 2>/dev/null | grep -qx "$splash"; }
await "the splash to close" splash_gone
eval "$(xdotool getwindowgeometry --shell "$main")"
if [ "$WIDTH" -ne "$kClientWidth" ] || [ "$HEIGHT" -ne "$kClientHeight" ]; then
  echo "screenshots: main window is ${WIDTH}x${HEIGHT}, expected ${kClientWidth}x${kClientHeight}" >&2
  exit 1
fi

# Clicks at the centres of the buttons, relative to the window's client area.
click() { xdotool mousemove --window "$main" "$1" "$2" click 1; }
click $((16 + 96 + 39 / 2)) $((56 + 39 + 23 / 2))    # 打开, port panel
sleep 0.3
click $((16 + 51 + 111 / 2)) $((144 + 144 + 25 / 2)) # 读取所有, temperatures
sleep "$kSettleSeconds"
# Park the pointer outside the window so that no button shows a hover state.
xdotool mousemove 0 0
sleep 0.2
import -window "$main" -strip png:docs/main-window.png

# The trend window: Ctrl+T (工具 → 实时曲线), then 开始 (the first button, which has the focus).
xdotool key --window "$main" ctrl+t
trend=
trend_up() { trend=$(xdotool search --onlyvisible --name '^实时曲线$' 2>/dev/null | head -n1); [ -n "$trend" ]; }
await "the trend window" trend_up
sleep "$kPaintSeconds"
xdotool key --window "$trend" space
sleep "$kWatchSeconds"
xdotool mousemove 0 0
sleep 0.2
import -window "$trend" -strip png:docs/trend-window.png

# The station scan: a fresh console whose COM1 is a line with three modules.
kill "$console"
wait "$console" 2>/dev/null || true
"$build/kv27-sim" --link "$work/bus" --address 1,7,42 --id 4660,19207,4660 \
  --temps 25.0,-20.0,12.3,0/30.5,28.0,35.2,33.0/-5.0,-6.0,-7.5,-8.0 --drift 3 \
  >"$work/bus.out" 2>"$work/bus.log" &
pids+=($!)
await "kv27-sim with three stations" nonempty "$work/bus.out"
sed -i "s|^COM1=.*|COM1=$work/bus|" "$XDG_CONFIG_HOME/kv27-console/kv27-console.ini"
"$build/kv27-console" 2>"$work/console-scan.log" &
console=$!
pids+=("$console")
splash=
await "the splash" splash_up
await "the main window" main_up
await "the splash to close" splash_gone
click $((16 + 96 + 39 / 2)) $((56 + 39 + 23 / 2))    # 打开, port panel
sleep 0.3
xdotool key --window "$main" ctrl+shift+f            # 站点扫描 (工具 menu)
scan=
scan_up() { scan=$(xdotool search --onlyvisible --name '^站点扫描$' 2>/dev/null | head -n1); [ -n "$scan" ]; }
await "the scan window" scan_up
sleep "$kScanSeconds"
xdotool mousemove 0 0
sleep 0.2
import -window "$scan" -strip png:docs/scan-window.png

# The three stations found go to the trend: the list's first row clicked, the
# last Shift+clicked, "加入实时曲线" (under the list, at the right), then 开始.
xdotool mousemove --window "$scan" 30 169 click 1
sleep 0.3
xdotool keydown shift
xdotool mousemove --window "$scan" 30 199 click 1
xdotool keyup shift
sleep 0.3
eval "$(xdotool getwindowgeometry --shell "$scan")"
xdotool mousemove --window "$scan" $((WIDTH - 52)) $((HEIGHT - 24)) click 1
trend=
await "the trend window" trend_up
xdotool windowsize "$trend" 1200 600
xdotool windowmove "$trend" 40 40
sleep "$kPaintSeconds"
xdotool key --window "$trend" space
sleep "$kStationsSeconds"
xdotool mousemove 0 0
sleep 0.2
import -window "$trend" -strip png:docs/trend-stations.png

# The calibration: a fresh console whose COM1 is a module with a sensor that reads high.
kill "$console"
wait "$console" 2>/dev/null || true
"$build/kv27-sim" --link "$work/calib" --id 4660 --temps 25.0,20.0,12.3,0 --sensor-error 2=0.7 \
  --noise 0.1 --noise-seed 3 >"$work/calib.out" 2>"$work/calib.log" &
pids+=($!)
await "kv27-sim with a sensor error" nonempty "$work/calib.out"
sed -i "s|^COM1=.*|COM1=$work/calib|" "$XDG_CONFIG_HOME/kv27-console/kv27-console.ini"
mkdir -p "$work/certificates"
cat >>"$XDG_CONFIG_HOME/kv27-console/kv27-console.ini" <<EOF

[Calibration]
WindowSeconds=$kCalibWindowSeconds
SpreadTenths=2
Technician=Zhang San
Instrument=PT100 reference probe RT-9
InstrumentCertificate=C-2026-117
Ambient="23.5 °C, 45 %RH"
Folder=$work/certificates
EOF
"$build/kv27-console" 2>"$work/console-calib.log" &
console=$!
pids+=("$console")
splash=
await "the splash" splash_up
await "the main window" main_up
await "the splash to close" splash_gone
click $((16 + 96 + 39 / 2)) $((56 + 39 + 23 / 2))    # 打开, port panel
sleep 0.3
click $((288 + 7 + 49 / 2)) $((72 + 21 + 25 / 2))     # 地址: station 1, not the broadcast
xdotool key ctrl+a
xdotool type "1"
xdotool key ctrl+shift+k
calib=
calib_up() { calib=$(xdotool search --onlyvisible --name '^校准$' 2>/dev/null | head -n1); [ -n "$calib" ]; }
await "the calibration window" calib_up
sleep "$kPaintSeconds"
# Clicks in the calibration window at its size on opening (980 x 520): the
# reference boxes of channels 1, 2 and 4 (3 is left out), then the buttons.
cclick() { xdotool mousemove --window "$calib" "$1" "$2" click 1; sleep 0.2; }
cclick 104 66
xdotool type "25.0"
cclick 104 94
xdotool type "20.0"
cclick 104 150
xdotool type "0.0"
sleep "$kCalibSeconds"
cclick 757 497                                        # 计算
sleep 1
cclick 843 497                                        # 写入
sleep "$kCalibSeconds"
xdotool mousemove 0 0
sleep 0.2
import -window "$calib" -strip png:docs/calib-window.png
# 保存证书, then the file dialog's suggested name in the remembered folder.
cclick 929 497                                        # 保存证书
certificate() { compgen -G "$work/certificates/kv27-calib-4660-*.pdf" >/dev/null; }
sleep 1
xdotool key Return
await "the certificate" certificate
pdftoppm -r 80 -png -singlefile "$(compgen -G "$work/certificates/kv27-calib-4660-*.pdf" | head -n1)" \
  docs/calib-certificate

echo "docs/splash.png docs/main-window.png docs/trend-window.png docs/scan-window.png docs/trend-stations.png" \
  "docs/calib-window.png docs/calib-certificate.png"
