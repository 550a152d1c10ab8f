#!/usr/bin/env bash
# Builds every preset and runs all tests: Linux, Linux with sanitizers (address and undefined
# behaviour, threads), 32-bit Windows under wine; then the Linux unit tests under valgrind and
# each fuzz target for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/wine-env.sh
# The conformance cases live in ../shared/xmlconf; here their absence is a failure.
export CFP_REQUIRE_XMLCONF=1

for preset in linux linux-asan linux-tsan win32; do
  echo "==== $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
bash scripts/memcheck.sh
bash scripts/fuzz.sh 60
