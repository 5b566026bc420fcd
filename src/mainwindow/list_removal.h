#pragma once

#include <functional>

#include <QString>

#include "engine/rename_report.h"

namespace kalvo {

class FileListStore;

// The modes of the "DelList" button, by its tag compared in capitals; an empty tag is
// "DelList1", a tag of no mode is Unknown.
enum class DelListMode { All, Selected, Unselected, Changed, Unchanged, Unknown };
DelListMode delListMode(const QString& tag);

// The modes of the "TakeChanges" button, by its tag compared exactly.
enum class TakeChangesMode { InPlace, Copy, Unknown };
TakeChangesMode takeChangesMode(const QString& tag);

// What the commands need of the window. Both hooks may be left empty.
struct ListCommandHooks final {
    // One rename run as the window carries it out (the run, then the not-renamed window when
    // it has entries); empty means the rename run alone.
    std::function<RenameReport(int row)> renameFiles;
    MessageTextLookup messageText;
};

struct ListCommandResult final {
    // False when the command was cancelled or had nothing to do: the preview stays as it is.
    bool refreshDue = false;
    int removedRows = 0;
};

// Removes the rows of the mode from the list; files are never touched but through the rename
// run. Before rows with pending new names go, "MsgText21" asks (Yes, No, Cancel; Cancel the
// default): Yes renames them first (all rows in one run; otherwise each affected row on its
// own just before it is removed), No removes them as they are, Cancel keeps every row. A row
// is removed even when its rename failed. Removing the changed rows while none has a change
// does nothing at all.
ListCommandResult delList(FileListStore& store, DelListMode mode, const ListCommandHooks& hooks = {});

// Removes one row (0-based index); with a pending new name "MsgText15" asks first, as above.
ListCommandResult removeOneRow(FileListStore& store, int index, const ListCommandHooks& hooks = {});

// Takes the changes in place: asks "MsgText03" (Yes, No; Yes the default) when the question
// before taking changes is on, then renames every row with a change, whatever the apply
// scope.
ListCommandResult takeChanges(FileListStore& store, const ListCommandHooks& hooks = {});

} // namespace kalvo
