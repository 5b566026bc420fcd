#pragma once

#include <QDialog>
#include <QStringList>

#include "platform/ui/Form.h"

class QFrame;
class QLabel;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kalvo {

struct FileOperationRequest;

// Finds byte-identical files among the rows of the apply scope as soon as it is shown, lists
// them in groups with check boxes, and removes the marked files' rows, moves the files to a
// folder or deletes them to the trash. It reaches the list through the registered action
// context.
class frmFindDuplications final : public QDialog, public Form {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmFindDuplications)

public:
    frmFindDuplications();

    // The anchor of the window's topic in the help file.
    QString helpContext() const { return formName(); }
    // The paths of the checked file nodes in tree order; group nodes never count.
    QStringList markedPaths() const;

protected:
    void formLoad() override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void buildControls();
    QLayout* buildResultPart();
    void searchDuplicates();
    bool keepSearching();
    void showGroups(const std::vector<QStringList>& groups);
    void itemChecked(QTreeWidgetItem* item);
    void carryOutAction();
    // Carries out the move or delete in the progress window and tells its failures.
    void runWithProgress(const FileOperationRequest& request);
    void removeRowsOf(const QStringList& paths, bool onlyWhenGone);

    QLabel* m_lblPleaseWait = nullptr;
    QFrame* m_fraMain = nullptr;
    QTreeWidget* m_tvwIdentical = nullptr;
    QRadioButton* m_optNoAction = nullptr;
    QRadioButton* m_optRemoveMarked = nullptr;
    QRadioButton* m_optMoveMarked = nullptr;
    QRadioButton* m_optDeleteMarked = nullptr;
    bool m_started = false;
    bool m_searching = false;
    bool m_closeRequested = false;
    bool m_checking = false;
};

// Opens the window modally over `owner` and searches the apply scope of the registered
// context.
void showFindDuplications(QWidget* owner);

} // namespace kalvo
