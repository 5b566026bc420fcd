#pragma once

#include <QDialog>

#include "platform/ui/Form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QWidget;

namespace kalvo {

class NumberBox;

// The caller's controls a picked position is written back into.
struct PositionTargets final {
    // The position ("FrmInsert.txtPos", "frmNumber.txtPos") or the count ("GetFirst",
    // "GetLast").
    NumberBox* position = nullptr;
    // The counting direction of the two position modes.
    QComboBox* align = nullptr;
    // The first and last character of the range ("GetFromTo").
    NumberBox* from = nullptr;
    NumberBox* to = nullptr;
};

// Lets the user pick a position, or a range of characters, by setting the caret or a
// selection in the new name (without extension) of a row of the main list. The Tag names
// the mode: "FrmInsert.txtPos" and "frmNumber.txtPos" a position counted from either end,
// "GetFirst" and "GetLast" a count from the start or the end, "GetFromTo" a range. OK
// writes the result into the caller's boxes, kept within their range (names can be longer
// than the boxes reach); Cancel writes nothing.
class frmPos final : public QDialog, public Form {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmPos)

public:
    frmPos();

    void setTargets(const PositionTargets& targets) { m_targets = targets; }

    // What the picker shows now: the position, or the first and last character.
    int position() const { return m_position; }
    int first() const { return m_first; }
    int last() const { return m_last; }

protected:
    void formLoad() override;
    void formActivate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Mode { Position, First, Last, Range };

    void buildControls();
    Mode mode() const;
    bool fromLeft() const;
    void initPosition();
    void sampleRowChanged();
    void placeCaret();
    void showPosition();
    void acceptPick();
    bool rangeKey(int key);

    PositionTargets m_targets;
    QLineEdit* m_txtFileName = nullptr;
    QScrollBar* m_VScrollFile = nullptr;
    QWidget* m_Frame1 = nullptr;
    QWidget* m_Frame2 = nullptr;
    QLabel* m_txtPos = nullptr;
    QComboBox* m_cmbAlign = nullptr;
    QLabel* m_txtFrom = nullptr;
    QLabel* m_txtTo = nullptr;
    QPushButton* m_cmdOK = nullptr;
    int m_position = 0;
    int m_first = 0;
    int m_last = 0;
};

// Opens the picker modally in the mode `tag` over the active window.
void showPositionPicker(const QString& tag, const PositionTargets& targets);

} // namespace kalvo
