#!/usr/bin/env bash
# Builds settings_bench with the bench preset (Release), runs its benchmarks, and from
# the JSON output prints the ratios per document and the targets and draws the plot:
# build/bench/bench.json, build/bench/bench.png. Arguments go to the benchmark, for instance
# --benchmark_filter=/64KiB.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset bench
cmake --build --preset bench -j2
build/bench/bench-app/settings_bench \
  --benchmark_out=build/bench/bench.json --benchmark_out_format=json "$@"
# Debian's python3, for which python3-matplotlib is installed.
/usr/bin/python3 bench/summarize.py build/bench/bench.json build/bench/bench.png
