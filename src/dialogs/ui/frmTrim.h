#pragma once

#include <array>
#include <vector>

#include "dialogs/ui/ActionDialog.h"

class QButtonGroup;
class QGridLayout;
class QPushButton;
class QRadioButton;

namespace kalvo {

class FileListStore;
class NumberBox;
class OptionCaption;

// The shorten action: keeps the first or last characters or a range of the name part,
// takes the 8.3 alias, or cuts names so that the whole path fits a length.
class frmTrim final : public ActionDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmTrim)

public:
    frmTrim();

protected:
    void prepareDialog() override;
    bool readControls() override;
    void callEngine(ActionContext& context) override;

private:
    void optionChosen(int option);
    void cmdGetPosClick();
    // Names the rows the maximum path length left alone, for want of room for their names.
    void tellNoRoom(const FileListStore& store, const std::vector<int>& rows);

    std::array<QRadioButton*, 5> m_opt1 {};
    std::array<OptionCaption*, 5> m_rows {};
    NumberBox* m_first = nullptr;
    NumberBox* m_last = nullptr;
    NumberBox* m_from = nullptr;
    NumberBox* m_to = nullptr;
    NumberBox* m_maxPath = nullptr;
    QPushButton* m_cmdGetPos = nullptr;
    QGridLayout* m_grid = nullptr;
    QButtonGroup* m_options = nullptr;
    int m_chosen = 4;
    QString m_structure;
};

} // namespace kalvo
