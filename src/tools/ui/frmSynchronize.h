#pragma once

#include <QDialog>

#include "platform/ui/Form.h"
#include "tools/folder_scan.h"
#include "tools/folder_sync.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;

namespace kalvo {

// A two-step wizard that brings two folder trees into line by copying: step 1 names the
// left and the right folder, step 2 lists every file that is missing, newer or bigger on
// one side with a proposed copy direction the user may change, and Next copies the chosen
// files in one batch. Files alike on both sides are not listed; nothing is deleted, and an
// existing file is replaced only after the user's answer.
class frmSynchronize final : public QDialog, public Form {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmSynchronize)

public:
    frmSynchronize();

    // The anchor of the window's topic in the help file.
    QString helpContext() const { return formName(); }

protected:
    void formLoad() override;
    void formUnload() override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    enum class Page { FolderSelect, Results, Finished };

    void buildControls();
    QGroupBox* buildFolderPage();
    QWidget* buildButtonBar();
    void buildHiddenControls();
    void setPageSize(int widthTwips, int heightTwips);
    void checkPaths();
    void cmdSelPath_Click(int index);
    void cmdNext_Click();
    void cmdBack_Click();
    void compareFolders();
    void scanSide(int side, bool includeSubFolders);
    void fillSyncResults();
    void colourResults();
    void setSyncAction(SyncAction action);
    void runSyncActions();
    QString actionCaption(SyncAction action) const;
    void showProgress(QLabel* panel, const QString& text);

    QGroupBox* m_fraFolderSelect = nullptr;
    QLabel* m_lblDir[2] = {};
    QLineEdit* m_txtPath[2] = {};
    QCheckBox* m_chkIncludeSubFolders = nullptr;
    QGroupBox* m_fraResults = nullptr;
    QTreeWidget* m_lstResult = nullptr;
    QLabel* m_lblPleaseWait = nullptr;
    QPushButton* m_cmdBack = nullptr;
    QPushButton* m_cmdNext = nullptr;
    QLabel* m_process1 = nullptr;
    QLabel* m_process2 = nullptr;
    QMenu* m_mnuPopup1 = nullptr;
    Page m_page = Page::FolderSelect;
    FileCollection m_dicFiles[2];
    FolderComparison m_comparison;
    // The folders the shown result was made of: copies go between these, whatever the
    // path texts say meanwhile.
    QString m_comparedFolders[2];
};

// Opens the wizard modally over `owner`.
void showSynchronize(QWidget* owner);

} // namespace kalvo
