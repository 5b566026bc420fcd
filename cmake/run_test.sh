#!/bin/sh
# Runs one test with its own temporary home and XDG folders, a fixed time zone and locale.
set -u
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kalvo-test.XXXXXX") || exit 1
mkdir -p "$tmp/home" "$tmp/data" "$tmp/config" "$tmp/cache" "$tmp/runtime"
chmod 700 "$tmp/runtime"
HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" \
XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/runtime" \
TZ=UTC LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE= \
"$@"
rc=$?
rm -rf "$tmp"
exit $rc
