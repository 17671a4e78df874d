#!/usr/bin/env bash
# Builds and runs every test twice: with g++, warnings as errors; and with clang++ under
# AddressSanitizer and UndefinedBehaviorSanitizer, where any report fails the run. Then runs
# each fuzz target for a short while (FUZZ_SECONDS, 30 by default).
#
# Prints one line per stage. A stage that fails prints what failed in full (the compiler's
# errors, or the output of each failing test) and ends the run with status 1; the whole logs
# stay in build/NAME/*.log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" test
jobs=$(nproc)

# Prints a log, and the stage's failure, and stops.
fail() {  # fail STAGE WHAT LOG [FILTER-OUT-PATTERN]
  if [[ -n ${4:-} ]]; then grep -Ev "$4" "$3" >&2 || true; else cat "$3" >&2; fi
  echo "$1: $2 FAILED (whole log: $3)" >&2
  exit 1
}

run() {  # run NAME CMAKE-ARGS...
  local name=$1
  shift
  local dir="$root/build/$name"
  local start=$SECONDS
  mkdir -p "$dir"
  cmake -S "$root" -B "$dir" -DKESTRUM_WERROR=ON "$@" >"$dir/configure.log" 2>&1 ||
    fail "$name" configure "$dir/configure.log"
  cmake --build "$dir" -j "$jobs" >"$dir/build.log" 2>&1 ||
    fail "$name" build "$dir/build.log" '^\[ *[0-9]+%\] (Building|Linking|Built)'
  # Progress lines of passing tests are left out of a failure's report; the failing tests'
  # output follows their own progress line.
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure >"$dir/test.log" 2>&1 ||
    fail "$name" tests "$dir/test.log" '^ *(Start +[0-9]+: |[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$)'

  local total corpus from
  total=$(sed -nE 's/.*tests passed, 0 tests failed out of ([0-9]+).*/\1/p' "$dir/test.log")
  corpus=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: Corpus' "$dir/test.log" || true)
  from=$(sed -nE 's/^-- kestrum: corpus tests on, from (.*)/\1/p' "$dir/configure.log")
  if [[ -n $from ]]; then
    corpus="$corpus of them on the corpus in $from"
  else
    corpus=$(sed -nE 's/^-- kestrum: (corpus tests off.*)/\1/p' "$dir/configure.log")
  fi
  echo "$name: ${total:-0} tests passed in $((SECONDS - start)) s; $corpus"
}

run gcc -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
run clang-sanitize -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUM_SANITIZE=ON

# Each fuzz target for a short while (all at once), with the same sanitizers.
seconds=${FUZZ_SECONDS:-30}
start=$SECONDS
mkdir -p "$root/build"
log="$root/build/fuzz.log"
bash "$root/fuzz/run.sh" "$seconds" >"$log" 2>&1 || fail fuzz "fuzzing" "$log"
echo "fuzz: $(grep -c ': no crash$' "$log") targets, ${seconds} s each, no crash, in $((SECONDS - start)) s"
