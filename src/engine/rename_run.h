#pragma once

#include <functional>

#include <QStringList>

#include "engine/rename_report.h"

namespace kalvo {

class FileListStore;

// The row argument of renameFiles that stands for every row with a change.
constexpr int AllRows = -1;

// What the rename run needs of the program around it. Every hook may be left empty.
struct RenameHooks final {
    // Renames one file; empty means renameNoReplace. Tests wrap it to fail on purpose.
    RenameFunction rename;
    // Lets the window system process pending events. The window gives its busy helper, so
    // that no command, close or other input reaches the program meanwhile.
    std::function<void()> yieldToEvents;
    // Shows the status text: the number of files renamed so far in this run, a blank and
    // status text 3.
    std::function<void(int count)> showRenamedCount;
};

// Carries out pending new names on disk, in each file's own folder, never over an existing
// file. With AllRows every row with a change is renamed: the whole list is analysed against
// the files on disk first, so that chains and swaps go through temporary names (the target
// followed by "ÿ") in a workable order and a row whose target belongs to a file that stays
// is not renamed at all. With a row index (0-based) only that row is renamed, directly.
//
// A renamed row takes its target as key and its new name as current name; in the full run
// its undo snapshot becomes the new name and its undo levels are emptied, in the one-row
// run every undo cell that is not empty becomes the new name when nothing failed. A new name
// that cannot be a file name, or whose target another listed row holds, is refused. When a
// rename through a temporary name cannot be finished, the file goes back to its own name
// where that is free (else stays under the temporary name, and so does the row's key): the
// row always names the file on disk and keeps its pending new name. With the history option
// on, every rename appends its line to the history before it is done (a file on a temporary
// name has a line of that name until it leaves it), so that whenever the run is killed an
// undo from the history finds every file; a line that cannot be written (a full disk, a
// history that cannot be opened) does not stop the rename, and is listed with the failures.
// The history's lock is held while the run writes and let go whenever it yields, so that
// other Kalvos keep writing theirs. When another Kalvo holds it, the run waits and says so;
// should the user cancel that wait, no further file is renamed (a rename needs its line
// first) and every row left is listed with "MsgHistoryWaitCancelled", a file on a temporary
// name keeping that name and its line. The history file is created when missing in any case.
// The caller shows the failures in the not-renamed window.
RenameReport renameFiles(FileListStore& store, int row, const RenameHooks& hooks = {});

// The not-renamed window's "remove the renamed rows": removes the rows of these keys in
// list order; returns how many.
int removeRenamedRows(FileListStore& store, const QStringList& renamedKeys);

} // namespace kalvo
