#!/bin/sh
# Installs what is missing, builds Kalvo and starts it with the files or folders given.
set -eu
cd "$(dirname "$0")"
scripts/install-deps.sh run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > build-release.log 2>&1 \
    || { cat build-release.log; exit 1; }
# A build tree from before an update can hold stale generated meta-object code; one clean
# retry of the generated parts mends that.
cmake --build build/release --parallel || { rm -rf build/release/*_autogen; cmake --build build/release --parallel; } || exit 1
rm -f build-release.log
exec build/release/kalvo "$@"
