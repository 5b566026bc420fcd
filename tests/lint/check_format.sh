#!/bin/sh
# Fails when a source file differs from the layout that .clang-format keeps.
clang_format=$1
root=$2
cd "$root" || exit 1
files=$(git ls-files '*.cpp' '*.h' 2>/dev/null)
[ -n "$files" ] || files=$(find src tests fuzz bench -name '*.cpp' -o -name '*.h')
$clang_format --dry-run -Werror $files
