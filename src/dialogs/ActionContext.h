#pragma once

#include <QString>

#include "engine/apply_scope.h"

namespace kalvo {

class FileListStore;

// What the renaming dialogs need of the main window: its rows, the apply scope chosen in its
// toolbar, and its preview refresh. The main window registers itself when it loads; tests
// register their own list.
class ActionContext {
public:
    virtual ~ActionContext() = default;
    virtual FileListStore& fileList() = 0;
    // The index of the apply-scope box as it stands: 0 all, 1 selected, 2 unselected rows.
    virtual int applyScopeIndex() const = 0;
    virtual void refreshPreview() = 0;
    // The progress text of the row an action works on; the status bar shows it.
    virtual void showStatus(const QString& text) { }
    // The list's current row (0-based), which pickers show first; -1 for none.
    virtual int currentRow() const { return -1; }
};

// The registered context (not owned); nullptr unregisters it. Without one, a dialog's Apply
// still keeps its values but changes no row.
void setActionContext(ActionContext* context);
ActionContext* actionContext();

// The apply scope and the hooks an apply procedure takes from the context.
ApplyScope applyScopeOf(const ActionContext& context);
ApplyEnvironment applyEnvironmentOf(ActionContext& context);

} // namespace kalvo
