#!/bin/sh
# Installs what is missing, builds Kalvo and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test. Exits non-zero on any failure.
set -eu
cd "$(dirname "$0")"
scripts/install-deps.sh test
jobs=$(nproc 2>/dev/null || echo 2)

# The parsers' fuzz targets, built with clang and libFuzzer, each run for a bounded number
# of inputs.
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVO_FUZZ=ON
cmake --build build/fuzz --parallel "$jobs"
(cd build/fuzz && ctest --output-on-failure --parallel "$jobs" --timeout 600 --no-tests=ignore)

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKALVO_TESTS=ON -DKALVO_SANITIZE=ON
# A build tree from before an update can hold stale generated meta-object code; one clean
# retry of the generated parts mends that.
cmake --build build/test --parallel "$jobs" || { rm -rf build/test/*_autogen; cmake --build build/test --parallel "$jobs"; }
(cd build/test && ctest --output-on-failure --parallel "$jobs" --timeout 600)
