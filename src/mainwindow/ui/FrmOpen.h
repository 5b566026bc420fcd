#pragma once

#include <QDialog>

#include "app/settings_catalogue.h"
#include "filelist/open_procedure.h"
#include "platform/ui/Form.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QToolBar;

namespace kalvo {

class frmMain;

// The Power open dialog: one folder at a time (or the drives), checkable masks kept in the
// settings, and the options for all files of the folder and of its sub-folders. Open
// notes the chosen files and folder trees; the main window takes them once the dialog has
// closed, walking the trees while its "CancelAction" can stop them.
class FrmOpen final : public QDialog, public Form {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FrmOpen)

public:
    FrmOpen();

    void setPath(const QString& path);
    void Add2lstFiles(const QString& path);
    // The current folder with its "/"; "" while the drives are shown.
    QString currentPath() const;
    // What the last Open chose.
    const PowerOpenChoice& choice() const { return m_choice; }

protected:
    void formLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // FrmOpen_layout.cpp
    void buildControls();
    void wireControls();

    void loadPowerFilters();
    void lstFilters_ItemCheck(QListWidgetItem* item);
    void applyMasks(int changed);
    void BtnBarFilter_Click(const QString& key);
    void updateFilterButtons();
    void DrvSel_Click(int index);
    void folderUp();
    void lstFiles_DblClick(QListWidgetItem* item);
    void rebuildSelection();
    void allFilesRule();
    void chkAllFiles_Click();
    void cmdOpen_Click();
    void writePowerFilters();

    QList<Settings::PowerFilter> masks() const;
    QString filePattern() const;

    PowerOpenChoice m_choice;
    bool m_filtersReady = false;
    bool m_allSelected = false;

    QComboBox* m_drvSel = nullptr;
    QToolBar* m_btnBar = nullptr;
    QListWidget* m_lstFiles = nullptr;
    QPlainTextEdit* m_txtFiles = nullptr;
    QListWidget* m_lstFilters = nullptr;
    QToolBar* m_btnBarFilter = nullptr;
    QCheckBox* m_chkAllFiles = nullptr;
    QCheckBox* m_chkSubFolders = nullptr;
    QLineEdit* m_txtPfad = nullptr;
};

// Shows the Power open dialog modally over the main window and adds what it chose.
void showPowerOpenDialog(frmMain* owner);

} // namespace kalvo
