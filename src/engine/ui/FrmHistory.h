#pragma once

#include <QDialog>
#include <QList>

#include "engine/rename_history.h"
#include "platform/ui/Form.h"

class QPushButton;
class QTreeWidget;

namespace kalvo {

// The history of completed renames: every recorded rename with its time, folder, old and
// new name, red where the renamed file is gone. Selected renames can be reversed on disk
// and the whole history cleared; the main list is never touched.
class FrmHistory final : public QDialog, public Form {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FrmHistory)

public:
    FrmHistory();

    QString helpContext() const { return formName(); }

protected:
    void formLoad() override;
    void reject() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void loadHistoryData();
    void fillList();
    void colourEntries();
    void layoutColumns();
    void sortByColumn(int column);
    void undoSelectedRenamings();
    void deleteHistory();
    void showFailures(const QList<RenameFailure>& failures);

    QTreeWidget* m_lstFiles = nullptr;
    QPushButton* m_cmdUndoRenaming = nullptr;
    QPushButton* m_cmdDeleteHistory = nullptr;
    QList<HistoryEntry> m_entries;
    HistorySort m_sort;
};

// Shows the history window modally over `owner` (may be null), as large as the owner.
void showHistory(QWidget* owner);

} // namespace kalvo
