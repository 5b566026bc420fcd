/*
 * Declares the replace dialog, whose controls are read into one ReplaceRequest that is then passed
 * to the engine; three button groups decide which of the controls count.
 */
#pragma once

#include "dialogs/ui/ActionDialog.h"
#include "engine/apply_text_actions.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace kalvo {

class NameTextBox;
class NumberBox;
class OptionCaption;

// The replace action: replaces or removes a text, characters by position, or the
// characters in (or outside) a class, in the name part.
class frmReplace final : public ActionDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmReplace)

public:
    frmReplace();

    // The enabling rules of option group 1 (what), 2 (positions) or 3 (replace or remove).
    void analyzeOptBtn(int group);

protected:
    void prepareDialog() override;
    bool checkInput() override;
    // Fills m_request and also writes the search set or the emptied replacement back into the text
    // boxes, so it changes what the dialog shows.
    bool readControls() override;
    void callEngine(ActionContext& context) override;

private:
    QWidget* buildWhatFrame();
    QWidget* buildPositionRows(QWidget* parent);
    QWidget* buildReplaceFrame();
    void fillClasses();
    // Swaps the from and to boxes when from is the larger.
    void putRangeInOrder();
    void cmdGetPosClick();

    QRadioButton* m_opttxt2Repl = nullptr;
    NameTextBox* m_txtToRep = nullptr;
    QRadioButton* m_optChr2Repl = nullptr;
    QRadioButton* m_optChrFirst = nullptr;
    QRadioButton* m_optChrLast = nullptr;
    QRadioButton* m_optChrFromTo = nullptr;
    // One caption per position option, in the order of the options in m_positions.
    std::array<OptionCaption*, 3> m_positionRows {};
    NumberBox* m_first = nullptr;
    NumberBox* m_last = nullptr;
    NumberBox* m_from = nullptr;
    NumberBox* m_to = nullptr;
    // Kept so that the position button can move to the row of the chosen option.
    QGridLayout* m_positionGrid = nullptr;
    QPushButton* m_cmdGetPos = nullptr;
    QRadioButton* m_optFollowingChr = nullptr;
    QRadioButton* m_optAllChrExcept = nullptr;
    QComboBox* m_cmbRemove = nullptr;
    QCheckBox* m_chkExceptions = nullptr;
    QLineEdit* m_txtExceptions = nullptr;
    QRadioButton* m_optReplace = nullptr;
    NameTextBox* m_txtRepBy = nullptr;
    QToolButton* m_cmdSelectEntry = nullptr;
    QRadioButton* m_optRemove = nullptr;
    QButtonGroup* m_what = nullptr;
    QButtonGroup* m_positions = nullptr;
    QButtonGroup* m_replaceBy = nullptr;
    // Valid for callEngine only after readControls has run.
    ReplaceRequest m_request;
};

} // namespace kalvo
