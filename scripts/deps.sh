# Sourced by ./run and ./test: installs the Debian packages that are missing.
# As root it runs apt-get; otherwise it prints the one line to run and stops.

KV27_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-serialport-dev
  libgl-dev fonts-wqy-zenhei libqcustomplot-dev)
KV27_TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev libmodbus-dev socat qt6-charts-dev libqt6opengl6-dev
  clang libclang-rt-14-dev llvm xvfb xdotool imagemagick desktop-file-utils dpkg-dev file librsvg2-bin)

kv27_ensure_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Run this once, then try again:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >&2
  apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
}
