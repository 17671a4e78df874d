#!/usr/bin/env bash
# Builds and runs every test twice: with g++, warnings as errors; and with clang++ under
# AddressSanitizer and UndefinedBehaviorSanitizer, where any report fails the run. Then
# runs each fuzz target for a short smoke time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
jobs=$(nproc)

run() {  # run NAME CMAKE-ARGS...
  local dir="$root/build/$1"
  shift
  echo "== $(basename "$dir"): configure, build, test" >&2
  cmake -S "$root" -B "$dir" -DKESTRUM_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" >/dev/null
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run gcc -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
run clang-sanitize -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUM_SANITIZE=ON

# Each fuzz target for a short while (all at once), with the same sanitizers.
bash "$root/fuzz/run.sh" "${FUZZ_SECONDS:-30}"
