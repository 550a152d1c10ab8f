#!/usr/bin/env bash
# Builds every preset and runs all tests: Linux, Linux with sanitizers (address and undefined
# behaviour, threads), 32-bit Windows under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/wine-env.sh

for preset in linux linux-asan linux-tsan win32; do
  echo "==== $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
