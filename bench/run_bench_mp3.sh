#!/bin/sh
# Copies the MP3 fixtures to 1000 files in a temporary folder and reads them with Kalvo
# and with mutagen. Usage: bench/run_bench_mp3.sh [build folder]  (default build/bench)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALVO_BENCH=ON >/dev/null
cmake --build "$build" --target bench_mp3 >/dev/null
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kalvo-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
set -- tests/fixtures/mp3/*.mp3
count=$#
i=0
while [ $i -lt 1000 ]; do
    n=$((i % count + 1))
    eval "src=\${$n}"
    cp "$src" "$tmp/file$i.mp3"
    i=$((i + 1))
done
"$build"/bench/bench_mp3 "$tmp"
/usr/bin/python3 bench/bench_mp3_mutagen.py "$tmp"
