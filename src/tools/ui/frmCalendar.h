#pragma once

#include <array>

#include <QDialog>

#include "platform/DateValue.h"
#include "platform/ui/Form.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace kalvo {

class UpwardScrollBar;

// Picks a fixed date and time for one time row of the attributes tool, whose row number
// ("1" to "3") is the Tag; OK hands the choice to the opener through dateChosen.
class frmCalendar final : public QDialog, public Form {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmCalendar)

public:
    frmCalendar();

    // The date and time being chosen.
    DateValue dateCal;
    // Set while the window is being set up; setCalendar then does nothing.
    bool blnInit = false;
    // Redraws the month shown and takes the time of the time fields into dateCal.
    void setCalendar();
    // Shows dateCal's time in the time fields and its month and year in the lists, as the
    // opener does before setCalendar.
    void showStartValues();

    // The month (0-11) and year index (year - 1900) shown.
    int monthIndex() const;
    int yearIndex() const;

signals:
    // OK with a Tag that is a number: the row and the date chosen for it.
    void dateChosen(int row, kalvo::DateValue date);

protected:
    void formLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    QLayout* buildTimeRow();
    void lblCal_Click(int cell);
    void cmdNextMonth_Click();
    void cmdPreviousMonth_Click();
    void scrollTime_Change(int number, QLineEdit* field);
    void cmdCalOK_Click();

    QComboBox* m_cmbMonth = nullptr;
    QComboBox* m_cmbYear = nullptr;
    std::array<QLabel*, 43> m_lblCal {};
    QLineEdit* m_txtTimeHour = nullptr;
    QLineEdit* m_txtTimeMinute = nullptr;
    QLineEdit* m_txtTimeSecond = nullptr;
    UpwardScrollBar* m_scrollTimeHour = nullptr;
    UpwardScrollBar* m_scrollTimeMinute = nullptr;
    UpwardScrollBar* m_scrollTimeSecond = nullptr;
    QLabel* m_lblCalDate = nullptr;
};

// A picker's two-digit field, which shows the number of the scroll bar beside it.
QLineEdit* newPickerField(QWidget* parent);
// The scroll bar beside a picker's two-digit field: the numbers 0 to `maximum`, from 0.
UpwardScrollBar* newUpwardScrollBar(int maximum, QWidget* parent);

} // namespace kalvo
