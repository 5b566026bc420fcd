#pragma once

#include <vector>

#include "dialogs/renumbering.h"
#include "dialogs/ui/ActionDialog.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace kalvo {

class NameTextBox;

namespace detail {
class SignedNumberBox;
} // namespace detail

// The renumbering action: finds the numbers the new names of the apply scope carry at their
// front or end, lets the user order the numbered files, and gives them new numbers. It
// writes the new names itself; it keeps no settings, only script steps.
class frmRenumber final : public ActionDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmRenumber)

public:
    frmRenumber();

protected:
    void prepareDialog() override;
    void formActivate() override;
    bool checkInput() override;
    void callEngine(ActionContext& context) override;

private:
    void buildControls();
    void buildFileFrame(QWidget* frame);
    void buildNumberingFrame(QWidget* frame);
    void connectControls();

    void detectNumbers();
    void kindChosen();
    void setDefaults(NumberSide side);
    void setMoveButtons();
    void moveToOrdered();
    void moveToUnassigned();
    void moveOrdered(int by);
    std::vector<int> positionsIn(const QListWidget* list) const;

    std::vector<RenumberRecord> m_records;

    QComboBox* m_erkNum = nullptr;
    QListWidget* m_lstFilesSorted = nullptr;
    QListWidget* m_lstFilesUnsorted = nullptr;
    QPushButton* m_cmdL2R = nullptr;
    QPushButton* m_cmdR2L = nullptr;
    QPushButton* m_cmdUp = nullptr;
    QPushButton* m_cmdDown = nullptr;
    detail::SignedNumberBox* m_txtInit = nullptr;
    detail::SignedNumberBox* m_txtInc = nullptr;
    QComboBox* m_cmbAnzahl = nullptr;
    QRadioButton* m_optPrefix = nullptr;
    QRadioButton* m_optSuffix = nullptr;
    QCheckBox* m_chkReplace = nullptr;
    NameTextBox* m_txtRepName = nullptr;
};

} // namespace kalvo
