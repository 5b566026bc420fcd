#pragma once

#include <QDialog>

#include "platform/ui/Form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kalvo {

// Takes new names for the rows of the main list from a CSV or text list: one column names
// the file, by its name or its full path, and the new name is built from up to four columns
// through "<F1>" to "<F4>". Only the new names change; the user takes them as after any
// action. It reaches the list through the registered action context.
class frmNewNamesFromFile final : public QDialog, public Form {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmNewNamesFromFile)

public:
    frmNewNamesFromFile();

    // The anchor of the window's topic in the help file.
    QString helpContext() const { return formName(); }

    // The chosen list file's path, or "" when the user cancelled.
    QString openDlgHandleCSV();
    // Detects the separator of the file in txtFile and selects it.
    void openCSVFile();
    // Refills the column lists from the file's first line.
    void fillComboBoxes();
    // Matches the rows with the list and writes their new names.
    void renameByCSVFile();

protected:
    void formLoad() override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void buildControls();
    QLayout* buildColumnGrid();
    void restoreValues();
    void separatorChosen(int index);
    void updateOK();
    void acceptList();
    // The column chosen in the optional list `i` (0 to 2), -1 for none.
    int optionalColumn(int i) const;

    QLineEdit* m_txtFile = nullptr;
    QComboBox* m_cmbSeparator = nullptr;
    QLabel* m_lblSeparator = nullptr;
    QLabel* m_lblOldFN = nullptr;
    QComboBox* m_cmbOldFN = nullptr;
    QLabel* m_lblNewFN = nullptr;
    QComboBox* m_cmbNewFN = nullptr;
    QLabel* m_lblNewFNopt[3] = {};
    QComboBox* m_cmbNewFNopt[3] = {};
    QLineEdit* m_txtStructure = nullptr;
    QCheckBox* m_chkKeepFileExtension = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QString m_strSeparator;
};

// Opens the window modally over `owner`.
void showNewNamesFromFile(QWidget* owner);

} // namespace kalvo
