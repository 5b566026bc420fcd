#pragma once

#include <vector>

#include <QDialog>

#include "platform/ui/Form.h"
#include "tools/file_list_export.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace kalvo {

// Exports the rows of the apply scope: their names to the clipboard (Tag "frmFileList"), or
// their MP3 or EXIF values to a CSV file (Tag "frmMP3List", "frmEXIFList"). The Tag is also
// the section of the window's texts and remembered choices, so the three modes keep theirs
// apart. It reaches the list through the registered action context and changes no row.
class frmFileList final : public QDialog, public Form {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmFileList)

public:
    frmFileList();

    ExportMode mode() const { return exportModeOfTag(tag()); }
    // The anchor of the mode's topic in the help file.
    QString helpContext() const;

protected:
    void formActivate() override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    QFrame* buildFileListFrame();
    QFrame* buildInfoFrame();
    QLayout* buildButtons();
    // Makes the window ready for the mode as it opens, and again after a warning.
    void prepare();
    void fillElements(const QList<ExportElement>& elements);
    void collectEntries();
    void updateArrows();
    void moveElement(int step);
    void saveChoice();
    void copyFileListToClipboard();
    void exportInfoListToCSV();
    void warnAndPrepare(const char* messageKey);

    QFrame* m_frameFileList = nullptr;
    QFrame* m_frameFileInfos = nullptr;
    QRadioButton* m_optOutputFileName = nullptr;
    QRadioButton* m_optOutputFullPath = nullptr;
    QRadioButton* m_optOutputPathOnce = nullptr;
    QCheckBox* m_chkOutputSize = nullptr;
    QCheckBox* m_chkOutputCDate = nullptr;
    QCheckBox* m_chkOutputMDate = nullptr;
    QRadioButton* m_optFormatPlainText = nullptr;
    QRadioButton* m_optFormatFormattedText = nullptr;
    QListWidget* m_lstElements = nullptr;
    QPushButton* m_cmdUp = nullptr;
    QPushButton* m_cmdDown = nullptr;
    QComboBox* m_cmbSeparator = nullptr;
    // The rows of the apply scope when the window was last prepared.
    std::vector<ExportEntry> m_lstTmpFiles;
};

// Opens the window in the mode modally over `owner`.
void showFileList(ExportMode mode, QWidget* owner);

} // namespace kalvo
