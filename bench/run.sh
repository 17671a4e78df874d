#!/usr/bin/env bash
# Whole-process benchmarks of kestrum-exe against the platform's floors, in C.UTF-8.
#
#   bench/run.sh [RUNS]      (default 5; SIZE_MB=100 sets the size of the large inputs)
#
# Builds in release mode, generates its inputs once under build/bench/data, then measures
# every case RUNS times, interleaved, and prints one table of medians and the ratios.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
size_mb=${SIZE_MB:-100}
"$root/scripts/deps.sh" build

build="$root/build/bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTRUM_TESTS=OFF -DKESTRUM_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target kestrum-exe generate_program measure >/dev/null
exe="$build/cli/kestrum-exe"
generate="$build/bench/generate_program"
measure="$build/bench/measure"
export LC_ALL=C.UTF-8

data="$build/data/$size_mb"
mkdir -p "$data"
size=$((size_mb * 1000 * 1000))
if [[ ! -f $data/done ]]; then
  echo "generating inputs in $data" >&2
  "$generate" lines "$size" >"$data/text"
  "$generate" lines $((size * 10)) >"$data/text10"
  "$generate" statement "$size" >"$data/statement"
  "$generate" lines 1000 >"$data/small"
  "$exe" tb <"$data/text" >"$data/image"
  "$exe" tb <"$data/small" >"$data/small-image"
  "$exe" bt <"$data/image" | iconv -f UTF-8 -t UTF-32LE >"$data/bt-output.utf32"
  touch "$data/done"
fi

# Each case: a name, then the measure arguments.
declare -A cases=(
  [tb]="--input $data/text -- $exe tb"
  [tb-floor]="--input $data/text -- iconv -f UTF-8 -t UTF-32LE"
  [bt]="--input $data/image -- $exe bt"
  [bt-floor]="--input $data/bt-output.utf32 -- iconv -f UTF-32LE -t UTF-8"
  [tb-small]="--repeat 200 --input $data/small -- $exe tb"
  [bt-small]="--repeat 200 --input $data/small-image -- $exe bt"
  [cat-small]="--repeat 200 --input $data/small -- cat"
  [tb-10x]="--input $data/text10 -- $exe tb"
  [statement-file]="--input $data/statement -- $exe tb"
  [statement-pipe]="--pipe-writes 4096 --input $data/statement -- $exe tb"
)
order=(tb tb-floor bt bt-floor tb-small bt-small cat-small tb-10x statement-file statement-pipe)

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
for ((run = 1; run <= runs; run++)); do
  echo "run $run of $runs" >&2
  for name in "${order[@]}"; do
    # shellcheck disable=SC2086
    "$measure" ${cases[$name]} >>"$results/$name"
  done
done

median() {  # median COLUMN NAME
  sort -g -k "$1" "$results/$2" | awk -v c="$1" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'
}
seconds() { median 1 "$1"; }
mib() { awk -v k="$(median 2 "$1")" 'BEGIN { printf "%.1f", k / 1024 }'; }
input_mib=$(awk -v b="$(stat -c %s "$data/text")" 'BEGIN { printf "%.1f", b / 1048576 }')

row() {  # row WHAT MEASURED BASE LIMIT
  awk -v what="$1" -v a="$2" -v b="$3" -v limit="$4" 'BEGIN {
    ratio = a / b
    printf "%-44s %10.4f %10.4f %8.3f %8s  %s\n", what, a, b, ratio, "<= " limit, ratio <= limit ? "met" : "NOT MET"
  }'
}

echo
echo "kestrum-exe benchmarks: median of $runs interleaved runs, C.UTF-8, inputs of $size_mb MB"
printf "%-44s %10s %10s %8s %8s  %s\n" "case" "kestrum" "base" "ratio" "target" ""
row "tb, ${size_mb} MB text (s) / iconv UTF-8 to UTF-32LE" "$(seconds tb)" "$(seconds tb-floor)" 1.0
row "bt, its image (s) / iconv UTF-32LE to UTF-8" "$(seconds bt)" "$(seconds bt-floor)" 1.0
row "tb, 1 KB program (s) / cat of it" "$(seconds tb-small)" "$(seconds cat-small)" 1.5
row "bt, its image (s) / cat of the 1 KB text" "$(seconds bt-small)" "$(seconds cat-small)" 1.5
row "tb peak memory (MiB) / 2 x input + 16 MiB" "$(mib tb)" "$(awk -v i="$input_mib" 'BEGIN { print 2 * i + 16 }')" 1.0
row "tb, 10 x the text (s) / tb of the text" "$(seconds tb-10x)" "$(seconds tb)" 12
row "tb, one ${size_mb} MB statement: pipe, 4 KiB writes / file" "$(seconds statement-pipe)" "$(seconds statement-file)" 2.0
echo
printf "peak memory (MiB): tb %s, bt %s, tb 10x %s, iconv decoding %s; input %s MiB\n" \
  "$(mib tb)" "$(mib bt)" "$(mib tb-10x)" "$(mib tb-floor)" "$input_mib"
