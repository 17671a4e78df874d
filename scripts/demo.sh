#!/usr/bin/env bash
# Sets up and builds kestrum in release mode, then converts the bundled example program to a
# program image and back, and says where the built command is.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" build
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTRUM_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target kestrum-exe >/dev/null
exe="$build/cli/kestrum-exe"

# The example holds katakana and graphic characters: read and write it as UTF-8.
export LC_ALL=C.UTF-8
example="$root/examples/yokero.bas"
image="$build/yokero.bin"
"$exe" tb <"$example" >"$image"
echo "== $example as a program image ($(wc -c <"$image") bytes), first records:"
od -A d -t x1 "$image" | head -n 6
echo "== and back to text:"
"$exe" bt <"$image"
echo "== the command is $exe"
echo "   install it and its manual page with: cmake --install $build --prefix ~/.local"
