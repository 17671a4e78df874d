#!/usr/bin/env bash
# Usage: fuzz/run.sh SECONDS [TARGET...]
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer)
# in build/fuzz, then runs each TARGET (all by default) for SECONDS, all at once, each in its
# own process on a scratch copy of its seed corpus. Prints each target's final stats and
# exits non-zero if any target found a crash; the logs and crash inputs stay in the scratch
# directory that it names.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
all=(image_reader_fuzz text_reader_fuzz round_trip_fuzz decoder_fuzz encoder_fuzz)
if [[ $# -lt 1 || ! $1 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [TARGET...]   (targets: ${all[*]})" >&2
  exit 2
fi
seconds=$1
shift
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=("${all[@]}")
for target in "${targets[@]}"; do
  [[ " ${all[*]} " == *" $target "* ]] || { echo "$0: no fuzz target $target" >&2; exit 2; }
done
"$root/scripts/deps.sh" test

build="$root/build/fuzz"
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTRUM_FUZZ=ON -DKESTRUM_TESTS=OFF -DKESTRUM_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >/dev/null

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestrum-fuzz.XXXXXX")
echo "== fuzzing ${targets[*]} for ${seconds}s each; logs and crashes in $scratch" >&2
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$scratch/$target/crashes"
  cp -R "$root/fuzz/corpus/$target" "$scratch/$target/corpus"
  dict=()
  [[ -f $root/fuzz/$target.dict ]] && dict=("-dict=$root/fuzz/$target.dict")
  "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$scratch/$target/crashes/" "${dict[@]}" "$scratch/$target/corpus" \
    >"$scratch/$target/log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "== $target: no crash" >&2
    grep -E '^(#[0-9]+.*DONE|stat::)' "$scratch/$target/log" >&2
  else
    echo "== $target: FAILED (crash, leak, timeout or out of memory); input in $scratch/$target/crashes/" >&2
    tail -n 40 "$scratch/$target/log" >&2
    failed=1
  fi
done
exit "$failed"
