#!/usr/bin/env bash
# Runs the Linux unit tests once under valgrind's memcheck: any invalid access, use of an
# uninitialised value or definite leak fails the run. Needs the linux preset built.
# service_fault_tests is left out: it replaces operator new to fail allocations, and valgrind
# replaces the allocator too. Fair scheduling keeps threads that spin on a lock from starving
# the others, since valgrind runs one thread at a time. Cases named *Child run only inside the
# processes that other cases start.
set -euo pipefail
cd "$(dirname "$0")/../build/linux"

tests=(bin/markup_tests bin/os_tests bin/service_parts_tests apps/plugin_tests/plugin_tests
       apps/service_tests/service_tests apps/service_sweep_tests/service_sweep_tests)
for test in "${tests[@]}"; do
  echo "==== memcheck $test"
  valgrind --quiet --fair-sched=yes --error-exitcode=99 --leak-check=full \
    --errors-for-leak-kinds=definite \
    --track-origins=yes "$test" --gtest_brief=1 --gtest_filter=-*Child.*
done
echo "memcheck: ${#tests[@]} test programs clean"
