#pragma once

#include <functional>
#include <optional>

#include <QLocale>
#include <QString>

#include "filelist/preview_refresh.h"

namespace kalvo {

class FileListStore;

// The rows an action applies to, as the main window's `lstApplyTo` index gives them. The
// window passes its index as it stands; any other value lets no row take part.
enum class ApplyScope : int {
    All = 0,
    Selected = 1,
    Unselected = 2,
};

// What an apply procedure needs of the window around the list. Every hook may be left empty.
struct ApplyEnvironment final {
    // Refreshes the preview once at the end of an action; empty means the row store's own
    // refresh, labelling rows for `view`. The main window gives its refreshPreview.
    std::function<void()> refreshPreview;
    // Shows the progress text of the row being worked on in the status bar.
    std::function<void(const QString& text)> showStatus;
    // Shows the busy pointer (true) while an action runs and the normal one afterwards.
    std::function<void(bool busy)> showBusy;
    ListViewStyle view = ListViewStyle::Details;
    // Month names of date formats come from this locale.
    QLocale locale = QLocale::system();
};

// The row argument of the scope loop that stands for every row in the apply scope.
inline constexpr int EveryRowInScope = -1;

// Whether the row at `index` takes part in an action with this scope; read afresh per row.
bool rowTakesPart(const FileListStore& store, ApplyScope scope, int index);

// The new name an action makes of a row's current new name; nothing leaves the row as it is.
using RowAction = std::function<std::optional<QString>(int index, const QString& newName)>;

// The loop every apply procedure shares. It walks the rows in list order (0-based), shows
// the progress text for each of them (taking part or not), gives the new name of each row
// that takes part to `action` and writes what it returns. With a row index instead of
// EveryRowInScope only that row is visited, and it takes part whatever the scope; an index
// outside the list changes nothing. All new names reach the view as one change; then the
// preview is refreshed exactly once, also when no row took part.
void runScopeLoop(FileListStore& store, ApplyScope scope, const ApplyEnvironment& environment,
    const RowAction& action, int onlyRow = EveryRowInScope);

} // namespace kalvo
