#pragma once

#include <QDialog>

#include "platform/ui/Form.h"

class QListWidget;
class QRadioButton;
class QTreeWidget;

namespace kalvo {

class FileListStore;
struct RenameReport;

// The list of files a rename run could not rename, shown once after the run, with the
// choice to take the files that were renamed out of the main list. The choice is kept in
// the settings whenever OK is pressed.
class frmNotRenamed final : public QDialog, public Form {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmNotRenamed)

public:
    frmNotRenamed();

    // Lists the run's failures and keeps the keys of its renamed rows for OK; `store` is
    // the list those rows are removed from and must outlive the window.
    void fill(FileListStore& store, const RenameReport& report);

protected:
    void formLoad() override;
    void reject() override;

private:
    void buildControls();
    void acceptChoice();
    void fitToMessages();

    QTreeWidget* m_lstNotRenamed = nullptr;
    QListWidget* m_lstRenamed = nullptr;
    QRadioButton* m_optRemoveRenamed = nullptr;
    FileListStore* m_store = nullptr;
};

// Shows the window modally over `owner` (may be null) when the run has failures; returns
// the number of rows OK removed from the list.
int showNotRenamed(FileListStore& store, const RenameReport& report, QWidget* owner);

} // namespace kalvo
