# Sourced by ./run and ./test: installs the Debian packages that are missing.
# As root it runs apt-get; otherwise it prints the one line to run and stops.

# librsvg2-bin renders the fixed-size icons from the SVG drawing; qt6-tools-dev
# (Qt6LinguistTools) and qt6-l10n-tools (lrelease, lupdate) build the English texts;
# qt6-translations-l10n puts Qt's own texts (dialog buttons, the file dialog) into Chinese;
# libqt6sql6-sqlite is Qt SQL's driver for the local file of records, and
# libqt6sql6-psql its driver for the plant's PostgreSQL database.
KV27_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-serialport-dev
  libgl-dev fonts-wqy-zenhei librsvg2-bin libqcustomplot-dev
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n libqt6sql6-sqlite libqt6sql6-psql)
# Qt Charts (and the OpenGL files it needs) is measured against QCustomPlot in
# a benchmark; lintian and appstream check the package; at-spi2-core, python3-pyatspi and
# dbus-daemon let a test read the window as a screen reader does; clang-format
# checks the house style; mbpoll is the peer kv27-ctl is timed against in a
# benchmark; poppler-utils (pdftotext) reads a calibration certificate back;
# openbox is the window manager the tool windows are placed under on a private X
# server; tshark reads a listener's capture file back as Wireshark does; postgresql is the
# plant database the records are copied to (each test starts a private server);
# ser2net is a real device server (raw TCP and RFC 2217) that the network lines'
# tests start in front of kv27-sim; clang's runtime is added below.
KV27_TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev libmodbus-dev socat mbpoll
  qt6-charts-dev libqt6opengl6-dev
  clang clang-format llvm xvfb xdotool imagemagick desktop-file-utils dpkg-dev file lintian appstream
  at-spi2-core python3-pyatspi dbus-daemon poppler-utils python3-jsonschema tshark postgresql ser2net openbox)

# clang's runtimes (libFuzzer, the sanitizers) come one package per clang
# version, and the Debian release decides which version "clang" is: ask the
# installed clang, else apt for the one it would install. Fails if neither knows.
kv27_clang_runtime() {
  local version
  version=$(dpkg-query -W -f='${Status}|${Depends}' clang 2>/dev/null |
    sed -n 's/^install ok installed|//p' | grep -o 'clang-[0-9]\+' | head -n1)
  [ -n "$version" ] || version=$(apt-cache depends clang 2>/dev/null | grep -o 'clang-[0-9]\+' | head -n1)
  [ -n "$version" ] || return 1
  echo "libclang-rt-${version#clang-}-dev"
}
if kv27_clang_rt=$(kv27_clang_runtime); then KV27_TEST_PACKAGES+=("$kv27_clang_rt"); fi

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

# Everything ./test needs. The runtime is asked for again once clang is surely
# installed, for a machine whose package lists could not name it beforehand.
kv27_ensure_test_packages() {
  local runtime
  kv27_ensure_packages "${KV27_BUILD_PACKAGES[@]}" "${KV27_TEST_PACKAGES[@]}"
  if ! runtime=$(kv27_clang_runtime); then
    echo "Cannot tell which clang version is installed (dpkg-query -W clang)." >&2
    exit 1
  fi
  kv27_ensure_packages "$runtime"
}
