#!/bin/sh
# Installs the Debian packages that building, running or testing Kalvo needs, when missing.
# Usage: scripts/install-deps.sh run|test
set -eu
packages="cmake g++ ninja-build qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev gpgv"
case "${1:-run}" in
    test) packages="$packages clang libclang-rt-14-dev clang-format xvfb xauth openbox libxcb1-dev python3-mutagen id3v2 eyed3 kid3-cli rsync exfat-fuse exfatprogs gnupg desktop-file-utils" ;;
    run) packages="$packages qt6-gtk-platformtheme" ;;
esac
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends $missing
