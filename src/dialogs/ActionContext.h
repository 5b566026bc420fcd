#pragma once

namespace kalvo {

class FileListStore;

// What a renaming dialog needs of the main window: its row store, the index of its apply
// scope box and its preview refresh. The main window registers itself; tests register a
// context over a store of their own.
class ActionContext {
public:
    virtual ~ActionContext() = default;
    virtual FileListStore& store() = 0;
    // The apply scope: 0 every row, 1 the selected rows, 2 the rows not selected.
    virtual int applyScope() const = 0;
    virtual void refreshPreview() = 0;
};

// The registered context (not owned), or nullptr: a dialog opened without one works on an
// empty list.
ActionContext* actionContext();
void setActionContext(ActionContext* context);

} // namespace kalvo
