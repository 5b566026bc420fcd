#pragma once

#include <array>

#include "dialogs/ui/ActionDialog.h"
#include "engine/apply_text_actions.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace kalvo {

class NameTextBox;
class NumberBox;

// The insert action: inserts a typed text, the folder, an EXIF or MP3 field or a date at a
// position, around the characters of a class, or at the start or end of the name part.
class frmInsert final : public ActionDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmInsert)

public:
    frmInsert();

    // Fills the hidden list of format types that the format picker reads and sets.
    void fillFormatTypes();

protected:
    void prepareBeforeTranslation() override;
    void prepareDialog() override;
    bool checkInput() override;
    bool readControls() override;
    void callEngine(ActionContext& context) override;

private:
    QWidget* buildWhatFrame();
    QWidget* buildWhereFrame();
    void fillFieldLists();
    void whatChosen(int option);
    void whereChosen(int option);
    void showFormatPreview();
    void cmdSelFormatClick();
    QString piece() const;

    std::array<QRadioButton*, 5> m_opt2 {};
    std::array<QRadioButton*, 5> m_opt1 {};
    NameTextBox* m_txtIns = nullptr;
    QToolButton* m_cmdSelectEntry = nullptr;
    QComboBox* m_cmbEXIF = nullptr;
    QComboBox* m_cmbEXIFKey = nullptr;
    QComboBox* m_cmbMP3Tag = nullptr;
    QComboBox* m_cmbMP3TagKey = nullptr;
    QComboBox* m_cmbSource = nullptr;
    QLineEdit* m_txtFormat = nullptr;
    QComboBox* m_cmbType = nullptr;
    QLineEdit* m_txtFormatPreview = nullptr;
    QPushButton* m_cmdSelFormat = nullptr;
    NumberBox* m_position = nullptr;
    QComboBox* m_cmbAlign = nullptr;
    QPushButton* m_cmdGetPos = nullptr;
    QListWidget* m_lstBeforeAfter = nullptr;
    QCheckBox* m_chkOnlyOnce = nullptr;
    QCheckBox* m_chkIntChr = nullptr;
    QComboBox* m_cmbIntChr = nullptr;
    QButtonGroup* m_what = nullptr;
    QButtonGroup* m_where = nullptr;
    InsertRequest m_request;
};

} // namespace kalvo
