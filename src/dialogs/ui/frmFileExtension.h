#pragma once

#include "dialogs/ui/ActionDialog.h"

class QCheckBox;
class QRadioButton;

namespace kalvo {

class NameTextBox;

// The extension action: gives the rows a new extension, with or without the old one in
// front of it, or removes the extension, through a name structure.
class frmFileExtension final : public ActionDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmFileExtension)

public:
    frmFileExtension();

protected:
    bool readControls() override;
    void callEngine(ActionContext& context) override;

private:
    void buildControls();
    void optFEClick();

    QRadioButton* m_optNew = nullptr;
    QRadioButton* m_optRemove = nullptr;
    NameTextBox* m_txtFE = nullptr;
    QCheckBox* m_chkAddOldFE = nullptr;
    QString m_structure;
};

} // namespace kalvo
