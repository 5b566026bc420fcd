#pragma once

#include "dialogs/ui/ActionDialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kalvo {

class NameTextBox;

// The date and time action: puts a date of each file (a file time or the picture's EXIF
// date) in a chosen format before or after its name. The format comes from the picker
// through two hidden controls; Apply also writes the user's own formats to the settings.
class frmDateTime final : public ActionDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmDateTime)

public:
    frmDateTime();

protected:
    void prepareDialog() override;
    bool readControls() override;
    void callEngine(ActionContext& context) override;
    void formLoad() override;
    void formActivate() override;

private:
    void buildControls();
    void connectControls();
    void fillFormatTypes();
    void showFormatPreview();
    void selectFormat();
    void takeDefaultFormat();

    QComboBox* m_cmbSource = nullptr;
    QLineEdit* m_txtFormatPreview = nullptr;
    QPushButton* m_cmdSelFormat = nullptr;
    QComboBox* m_cmbType = nullptr;
    QLineEdit* m_txtFormat = nullptr;
    QRadioButton* m_optBefore = nullptr;
    QRadioButton* m_optAfter = nullptr;
    QCheckBox* m_chkIChr = nullptr;
    QComboBox* m_cmbIChr = nullptr;
    QCheckBox* m_chkReplace = nullptr;
    NameTextBox* m_txtRepName = nullptr;
};

} // namespace kalvo
