#!/bin/sh
# Fails when a source of kalvo_core includes a header of QtGui or QtWidgets.
# The arguments are the core sources, relative to src/ or absolute.
status=0
for source in "$@"; do
    hits=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](QtGui|QtWidgets)' "$source" 2>/dev/null)
    # Headers named without their module: only window classes would need QtGui or QtWidgets.
    hits2=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q(Widget|Application|Dialog|MainWindow|Label|PushButton|LineEdit|ComboBox|CheckBox|RadioButton|ListWidget|TreeWidget|TableView|TreeView|MessageBox|Menu|MenuBar|ToolBar|StatusBar|BoxLayout|GridLayout|Painter|Pixmap|Image|Icon|Color|Font|GuiApplication|Screen|Clipboard|Palette|Brush|Pen)>' "$source" 2>/dev/null)
    if [ -n "$hits$hits2" ]; then
        echo "$source: $hits$hits2"
        status=1
    fi
done
[ $status -eq 0 ] && echo "core sources include no window headers: $# checked"
exit $status
