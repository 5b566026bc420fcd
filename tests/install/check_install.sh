#!/bin/sh
# Installs the build into a temporary root and checks that the desktop finds Kalvo there:
# the program, its program folder, a valid desktop entry that opens folders, pictures and MP3s,
# and the icon that entry names in the hicolor theme.
# Usage: check_install.sh <cmake> <build folder>
set -u
cmake=$1
build=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
prefix=/opt/kalvo-test
fail() {
    echo "FAIL: $*"
    exit 1
}

DESTDIR=$root "$cmake" --install "$build" --prefix "$prefix" > "$root.log" 2>&1 || { cat "$root.log"; rm -f "$root.log"; fail "install"; }
rm -f "$root.log"
installed=$root$prefix

[ -x "$installed/bin/kalvo" ] || fail "no program in bin/"
for file in English.lng Deutsch.lng Kalvo_en.html settings.zqp kalvo.png; do
    [ -f "$installed/share/kalvo/$file" ] || fail "no $file in the program folder"
done
[ -e "$installed/share/kalvo/desktop" ] && fail "the desktop entry's template went into the program folder"

entry=$installed/share/applications/kalvo.desktop
[ -f "$entry" ] || fail "no desktop entry in share/applications/"
desktop-file-validate "$entry" || fail "desktop-file-validate refuses the entry"
grep -qx "Exec=\"$prefix/bin/kalvo\" %F" "$entry" || fail "Exec does not start the installed program with files: $(grep ^Exec= "$entry")"
types=";$(sed -n 's/^MimeType=//p' "$entry")"
for type in inode/directory image/jpeg audio/mpeg; do
    case $types in *";$type;"*) ;; *) fail "the entry does not claim $type" ;; esac
done
# A type that every file or every text file falls back to would make Kalvo the opener of
# files it has nothing to do with.
for type in application/octet-stream text/plain; do
    case $types in *";$type;"*) fail "the entry claims the catch-all type $type" ;; esac
done
case $types in *"*"* | *";all/"*) fail "the entry claims types by a wildcard: $types" ;; esac

icon=$(sed -n 's/^Icon=//p' "$entry")
png=$installed/share/icons/hicolor/64x64/apps/$icon.png
[ -f "$png" ] || fail "no icon $icon in the hicolor theme's 64x64 apps"
# A PNG whose header says 64 x 64 pixels, as the folder it lies in promises.
python3 - "$png" <<'PY' || fail "the icon is not a 64 x 64 PNG"
import struct, sys
data = open(sys.argv[1], 'rb').read(24)
assert data[:8] == b'\x89PNG\r\n\x1a\n' and data[12:16] == b'IHDR'
assert struct.unpack('>II', data[16:24]) == (64, 64)
PY
echo "installed: program, program folder, desktop entry and icon"
