#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with address and undefined-behaviour sanitizers) and runs
# each for the given number of seconds (60 by default), starting from its seed corpus. New
# inputs and any crashing input go to build/linux-fuzz/found-<target>; a crash fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

cmake --preset linux-fuzz
cmake --build --preset linux-fuzz --target markup_fuzzer service_fuzzer

run() {  # target, executable, corpus, extra options
  local found="build/linux-fuzz/found-$1" log="build/linux-fuzz/fuzz-$1.log"
  mkdir -p "$found"
  echo "==== fuzzing $1 for $seconds s"
  if ! "$2" "${@:4}" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$found/" "$found" "$3" > "$log" 2>&1; then
    tail -40 "$log"
    return 1
  fi
  grep -E "^#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb" "$log" || tail -3 "$log"
}
run markup build/linux-fuzz/bin/markup_fuzzer fuzz/corpus -dict=fuzz/markup.dict
run service build/linux-fuzz/fuzz-service/service_fuzzer fuzz/service-corpus
