#pragma once

#include <QDialog>
#include <QStringList>

#include "platform/ui/Form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace kalvo {

// Builds a name-part value for one field of a tag template: the file name without its
// extension cut at a separator, one part of it, with or without the blanks at its ends.
// It previews the part for each file of the editor's set and on OK writes the value into
// the target field.
class frmSelNamePart final : public QDialog, public Form {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmSelNamePart)

public:
    frmSelNamePart();

    // Set by the caller before the window is shown: the field that receives the value
    // (a line or text edit, whose text also presets the window) and the files to preview.
    QWidget* TargetControl = nullptr;
    QStringList colFiles;

    QString resultValue() const;

protected:
    void formActivate() override;
    void formLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void buildControls();
    void presetFromTarget();
    void showExample();
    void refreshPreview();
    void cmdOKClick();

    QLineEdit* m_txtSeparator = nullptr;
    QComboBox* m_cmbPartCount = nullptr;
    QCheckBox* m_chkRemoveBlanks = nullptr;
    QLabel* m_lblRemoveBlanks = nullptr;
    QScrollBar* m_VScroll1 = nullptr;
    QLineEdit* m_txtFileName = nullptr;
    QLineEdit* m_txtResult = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QPushButton* m_cmdCancel = nullptr;
};

} // namespace kalvo
