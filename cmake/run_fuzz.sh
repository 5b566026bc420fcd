#!/bin/sh
# Runs a fuzz target for a bounded number of inputs. New inputs go to a temporary folder,
# never into the corpus folders of the source tree.
# Usage: run_fuzz.sh target seed-folder runs
set -u
target=$1
seeds=$2
runs=$3
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kalvo-fuzz.XXXXXX") || exit 1
HOME="$tmp" TZ=UTC LC_ALL=C.UTF-8 "$target" -runs="$runs" -max_total_time=120 -rss_limit_mb=2048 \
    -artifact_prefix="$tmp/" "$tmp" "$seeds"
rc=$?
if [ $rc -ne 0 ]; then
    echo "fuzz target failed; crashing inputs:"
    for f in "$tmp"/crash-* "$tmp"/timeout-* "$tmp"/oom-*; do
        [ -f "$f" ] && { echo "$f"; od -An -tx1 "$f" | head -20; }
    done
fi
rm -rf "$tmp"
exit $rc
