#!/bin/sh
# Copies the MP3 fixtures to 1,000 files in a temporary folder and reads them with Kalvo and
# with mutagen in turn, each run a process of its own taking one pass over the same files;
# prints every run, the best of each reader and the ratio of Kalvo's time to mutagen's.
# Usage: bench/run_bench_mp3.sh [build folder] [runs]  (default build/bench, 7 runs; at least 5)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/bench}
runs=${2:-7}
[ "$runs" -ge 5 ] || runs=5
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

# The time per file that a reader's line states.
perFile() {
    sed -n 's/.* \([0-9.]*\) us per file.*/\1/p'
}

kalvoTimes=""
mutagenTimes=""
run=1
while [ $run -le "$runs" ]; do
    kalvo=$("$build"/bench/bench_mp3 "$tmp" 1 | perFile)
    mutagen=$(/usr/bin/python3 bench/bench_mp3_mutagen.py "$tmp" 1 | perFile)
    echo "run $run: kalvo $kalvo us, mutagen $mutagen us per file"
    kalvoTimes="$kalvoTimes $kalvo"
    mutagenTimes="$mutagenTimes $mutagen"
    run=$((run + 1))
done
awk -v k="$kalvoTimes" -v m="$mutagenTimes" -v runs="$runs" 'BEGIN {
    n = split(k, ks, " "); split(m, ms, " ")
    bk = ks[1]; bm = ms[1]
    for (i = 2; i <= n; i++) {
        if (ks[i] + 0 < bk + 0) bk = ks[i]
        if (ms[i] + 0 < bm + 0) bm = ms[i]
    }
    printf "kalvo:   %.1f us per file (best of %d runs)\n", bk, runs
    printf "mutagen: %.1f us per file (best of %d runs)\n", bm, runs
    printf "kalvo is %.1f times as fast; kalvo time over mutagen time, ratio %.3f\n", bm / bk, bk / bm
}'
