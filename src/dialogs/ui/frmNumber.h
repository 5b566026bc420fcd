#pragma once

#include "dialogs/ui/ActionDialog.h"
#include "engine/apply_numbering.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kalvo {

class NameTextBox;
class NumberBox;

// The numbering action: numbers the rows of the scope from a start value by a step, in one
// of four number systems, before, after or inside the name part.
class frmNumber final : public ActionDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmNumber)

public:
    frmNumber();

protected:
    void prepareBeforeTranslation() override;
    void prepareDialog() override;
    bool checkInput() override;
    bool readControls() override;
    void callEngine(ActionContext& context) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildNumberFrame();
    QWidget* buildPositionFrame();
    QWidget* buildReplaceFrame();
    int system() const;
    QString charSet() const;
    void numberSystemChosen();
    void positionChosen(int option);
    void startValueChanged();
    void mirroredValueChanged();
    // The key handling of the three number boxes; true when the key was dealt with.
    bool numberKey(QLineEdit* box, const QKeyEvent& key);
    void toggleSign(QLineEdit* box);
    void leaveBox(QLineEdit* box);

    QComboBox* m_cmbNumberWith = nullptr;
    QLineEdit* m_txtInit = nullptr;
    QLabel* m_lbl1 = nullptr;
    QLineEdit* m_txtInitFormat = nullptr;
    QLineEdit* m_txtInc = nullptr;
    QComboBox* m_cmbAnz = nullptr;
    QCheckBox* m_chkRandom = nullptr;
    QRadioButton* m_optPrefix = nullptr;
    QRadioButton* m_optSuffix = nullptr;
    QRadioButton* m_optInsertAt = nullptr;
    NumberBox* m_position = nullptr;
    QPushButton* m_cmdGetPos = nullptr;
    QComboBox* m_cmbAlign = nullptr;
    QCheckBox* m_chkIntChr = nullptr;
    QComboBox* m_cmbIChr = nullptr;
    QCheckBox* m_chkReplace = nullptr;
    NameTextBox* m_txtRepName = nullptr;
    QButtonGroup* m_where = nullptr;
    NumberingRequest m_request;
};

} // namespace kalvo
