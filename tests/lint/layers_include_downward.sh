#!/bin/sh
# Fails when a source includes a header of a folder above its own. The folders build on each
# other in this order; folders on one line stand side by side and may include each other.
#   platform
#   app
#   media tools
#   filelist        (the file list's rows: store, model, intake)
#   engine
#   dialogs
#   mainwindow
# Windows (the frm* files) sit on top of every core folder and may include any of them, so
# they are not checked. Run from src/.
rank() {
    case "$1" in
        platform) echo 0 ;;
        app) echo 1 ;;
        media | tools) echo 2 ;;
        filelist) echo 3 ;;
        engine) echo 4 ;;
        dialogs) echo 5 ;;
        mainwindow) echo 6 ;;
        *) echo "" ;;
    esac
}
status=0
checked=0
for folder in platform app media tools filelist engine dialogs mainwindow; do
    own=$(rank "$folder")
    for source in $(find "$folder" \( -name '*.cpp' -o -name '*.h' \) ! -name 'frm*' ! -name 'Frm*'); do
        checked=$((checked + 1))
        for included in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z]*\)\/.*/\1/p' "$source"); do
            theirs=$(rank "$included")
            if [ -n "$theirs" ] && [ "$theirs" -gt "$own" ]; then
                echo "$source includes $included/, a folder above $folder/"
                status=1
            fi
        done
    done
done
[ $status -eq 0 ] && echo "no folder includes one above it: $checked sources checked"
exit $status
