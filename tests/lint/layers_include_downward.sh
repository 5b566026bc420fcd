#!/bin/sh
# Fails when a source includes a header of a folder above its own, or when a source outside a
# ui/ folder includes one inside. The folders build on each other in this order, one folder a
# step, so that no two folders include each other:
#   platform     stand-ins for the system's services
#   core         text, number and collection helpers that know no file and no window
#   app          start-up, settings, language
#   media        EXIF, MP3 and ID3 readers and writers
#   filelist     the file list's rows: store, model, intake and the walks that feed it
#   controls     the controls several folders' windows share (ui/ only)
#   engine       the rename run, its history, the expander and the apply procedures
#   dialogs      the renaming dialogs, scripts and the assistant
#   tools        the file tools: attributes, times, duplicates, export, names, sync
#   mainwindow   the main window and the list's views
#   updater      the fetch program
# Every source is ranked by the first folder of its path, windows included; the program's own
# main.cpp sits above them all. A detail/ folder is private to the folder it lies in and that folder's own folders. Run from src/.
rank() {
    case "$1" in
        platform) echo 0 ;;
        core) echo 1 ;;
        app) echo 2 ;;
        media) echo 3 ;;
        filelist) echo 4 ;;
        controls) echo 5 ;;
        engine) echo 6 ;;
        dialogs) echo 7 ;;
        tools) echo 8 ;;
        mainwindow) echo 9 ;;
        updater) echo 10 ;;
        *) echo "" ;;
    esac
}
in_ui() {
    case "/$1" in
        */ui/*) return 0 ;;
        *) return 1 ;;
    esac
}
status=0
checked=0
for source in $(find . -mindepth 2 \( -name '*.cpp' -o -name '*.h' \) | sed 's|^\./||' | sort); do
    folder=${source%%/*}
    own=$(rank "$folder")
    if [ -z "$own" ]; then
        echo "$source lies in $folder/, a folder without a place in the order"
        status=1
        continue
    fi
    checked=$((checked + 1))
    for included in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\/[^"]*\)".*/\1/p' "$source"); do
        theirs=$(rank "${included%%/*}")
        if [ -n "$theirs" ] && [ "$theirs" -gt "$own" ]; then
            echo "$source includes $included, from a folder above $folder/"
            status=1
        fi
        case "$included" in
            */detail/*)
                case "$source" in
                    "${included%%/detail/*}"/*) ;;
                    *)
                        echo "$source includes $included, a detail of another folder"
                        status=1
                        ;;
                esac ;;
        esac
        if in_ui "$included" && ! in_ui "$source"; then
            echo "$source lies outside a ui/ folder and includes the window header $included"
            status=1
        fi
    done
done
[ $status -eq 0 ] && echo "no folder includes one above it, no core source a window header: $checked sources checked"
exit $status
