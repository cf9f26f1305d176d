#!/usr/bin/env bash
# Builds the Debian package (Release build in build/) and prints its path.
# Install it with: sudo apt-get install ./build/kv27-console_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
# dpkg-shlibdeps (dpkg-dev) and file compute the library dependencies.
kv27_ensure_packages "${KV27_BUILD_PACKAGES[@]}" dpkg-dev file

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKV27_TESTS=OFF -DKV27_SANITIZE=OFF -DKV27_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >&2
rm -f "$build"/kv27-console_*.deb
(cd "$build" && cpack -G DEB >&2)
ls "$PWD/$build"/kv27-console_*.deb
