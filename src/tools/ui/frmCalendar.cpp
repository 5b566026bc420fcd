/*
 * Lets the user pick a date and time from a month grid, two lists and three scroll bars. dateCal
 * holds the choice: showStartValues spreads it over the controls, and changes in the lists, bars
 * or grid lead to setCalendar, which redraws the month and takes the time fields back into
 * dateCal. formLoad has to fill the lists before showStartValues can select in them. blnInit keeps
 * setCalendar from running while the lists are filled or a redraw is under way. OK emits the
 * result with the row number kept in the tag; Cancel just closes.
 */
#include "tools/ui/frmCalendar.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/ui/dialog_dressing.h"
#include "app/ui/translate_window.h"
#include "controls/ui/UpwardScrollBar.h"
#include "platform/ui/fixed_fill.h"
#include "tools/file_times.h"

namespace kalvo {

namespace {

// The year list starts here, so a year's index is the year less 1900: 2024 stands at 124.
constexpr int FirstYear = 1900;
constexpr int LastYear = 2200;
// Six weeks of seven days. Five would not do: a month of 31 days that begins on a Monday skips the
// first row and ends in cell 38.
constexpr int CellCount = 42;
const QColor MarkedDay(10, 100, 197);
// The weekday heads' grey is the same in every theme: the lightest grey on which white is the
// ink that stands out more, and reads with ease.
const QColor WeekdayHead(0x75, 0x75, 0x75);

// Pads with a zero, so 7 gives "07"; setCalendar reads the text back as a decimal number.
QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Each call replaces the cell's whole style sheet, so both colours are given every time.
void paintCell(QLabel* cell, const QColor& background, const QColor& text)
{
    cell->setStyleSheet(
        QStringLiteral("background-color: %1; color: %2;").arg(background.name(), text.name()));
}

} // namespace

QLineEdit* newPickerField(QWidget* parent)
{
    auto* field = new QLineEdit(QStringLiteral("00"), parent);
    field->setReadOnly(true);
    // The field takes no keys, so Tab passes it by for the bar beside it, which steps it.
    field->setFocusPolicy(Qt::NoFocus);
    field->setAlignment(Qt::AlignCenter);
    field->setFixedWidth(30);
    return field;
}

UpwardScrollBar* newUpwardScrollBar(int maximum, QWidget* parent)
{
    auto* bar = new UpwardScrollBar(maximum, 0, maximum, parent);
    // A scroll bar takes no focus of its own in Qt; the pickers' bars take it from a click or
    // Tab, so that the Up and Down keys step the number beside them.
    bar->setFocusPolicy(Qt::StrongFocus);
    // Starts at the same number as the "00" of a new picker field.
    bar->setNumber(0);
    bar->setFixedHeight(24);
    return bar;
}

frmCalendar::frmCalendar()
    : QDialog(nullptr,
        Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , Form(this, QStringLiteral("frmCalendar"))
{
    setModal(true);
    buildControls();
}

void frmCalendar::buildControls()
{
    // Tab follows the order in which the controls are made: the window's own, top to bottom
    // and left to right.
    auto* previous = addControl(new QToolButton(this), "cmdPreviousMonth");
    previous->setArrowType(Qt::LeftArrow);
    m_cmbMonth = addControl(new QComboBox(this), "cmbMonth");
    m_cmbYear = addControl(new QComboBox(this), "cmbYear");
    auto* next = addControl(new QToolButton(this), "cmdNextMonth");
    next->setArrowType(Qt::RightArrow);
    connect(previous, &QToolButton::clicked, this, [this] { cmdPreviousMonth_Click(); });
    connect(next, &QToolButton::clicked, this, [this] { cmdNextMonth_Click(); });
    // Both lists redraw the month, whether the user, the arrow buttons or showStartValues changed
    // them.
    connect(m_cmbMonth, &QComboBox::currentIndexChanged, this, [this] { setCalendar(); });
    connect(m_cmbYear, &QComboBox::currentIndexChanged, this, [this] { setCalendar(); });
    auto* head = new QHBoxLayout;
    head->addWidget(previous);
    head->addWidget(m_cmbMonth, 1);
    head->addWidget(m_cmbYear);
    head->addWidget(next);

    auto* days = new QGridLayout;
    days->setSpacing(1);
    for (int d = 1; d <= 7; ++d) {
        auto* name = addControl(new QLabel(this), "lblWeekDayName", d);
        name->setAlignment(Qt::AlignCenter);
        name->setStyleSheet(QStringLiteral("background-color: %1; color: %2; font-weight: bold;")
                                .arg(WeekdayHead.name(), fixedInk(WeekdayHead).name()));
        days->addWidget(name, 0, d - 1);
    }
    for (int cell = 1; cell <= CellCount; ++cell) {
        m_lblCal[cell] = addControl(new QLabel(this), "lblCal", cell);
        m_lblCal[cell]->setAlignment(Qt::AlignCenter);
        m_lblCal[cell]->setMinimumSize(28, 20);
        // A QLabel has no clicked signal, so eventFilter picks up the mouse presses.
        m_lblCal[cell]->installEventFilter(this);
        // Cells count from 1 and grid row 0 holds the weekday heads: cell 7 goes to row 1, column
        // 6, and cell 8 to row 2, column 0.
        days->addWidget(m_lblCal[cell], 1 + (cell - 1) / 7, (cell - 1) % 7);
    }

    QLayout* time = buildTimeRow();
    m_lblCalDate = addControl(new QLabel(this), "lblCalDate");
    m_lblCalDate->setAlignment(Qt::AlignCenter);
    auto* cmdCalOK = addControl(new QPushButton(this), "cmdCalOK");
    cmdCalOK->setDefault(true);
    auto* cmdCalCancel = addControl(new QPushButton(this), "cmdCalCancel");
    connect(cmdCalOK, &QPushButton::clicked, this, [this] { cmdCalOK_Click(); });
    connect(cmdCalCancel, &QPushButton::clicked, this, [this] { unload(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdCalOK);
    buttons->addWidget(cmdCalCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addLayout(days);
    layout->addLayout(time);
    layout->addWidget(addControl(new QLabel(this), "lblSelected"));
    layout->addWidget(m_lblCalDate);
    layout->addLayout(buttons);
    // Ties the window to the size its layout asks for, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QLayout* frmCalendar::buildTimeRow()
{
    m_txtTimeHour = addControl(newPickerField(this), "txtTimeHour");
    m_txtTimeMinute = addControl(newPickerField(this), "txtTimeMinute");
    m_txtTimeSecond = addControl(newPickerField(this), "txtTimeSecond");
    m_scrollTimeHour = addControl(newUpwardScrollBar(23, this), "scrollTimeHour");
    m_scrollTimeMinute = addControl(newUpwardScrollBar(59, this), "scrollTimeMinute");
    m_scrollTimeSecond = addControl(newUpwardScrollBar(59, this), "scrollTimeSecond");
    auto* row = new QHBoxLayout;
    row->addWidget(addControl(new QLabel(this), "lblTime"));
    row->addStretch();
    const std::pair<QLineEdit*, UpwardScrollBar*> parts[] = {{m_txtTimeHour, m_scrollTimeHour},
        {m_txtTimeMinute, m_scrollTimeMinute}, {m_txtTimeSecond, m_scrollTimeSecond}};
    for (int i = 0; i < 3; ++i) {
        QLineEdit* box = parts[i].first;
        UpwardScrollBar* bar = parts[i].second;
        // The bar is the only way to change its field; the handler writes the number there first
        // and then updates dateCal.
        connect(bar, &UpwardScrollBar::numberChanged, this,
            [this, box](int number) { scrollTime_Change(number, box); });
        row->addWidget(box);
        row->addWidget(bar);
        if (i < 2)
            row->addWidget(addControl(new QLabel(QStringLiteral(":"), this), "lbl1", i));
    }
    return row;
}

void frmCalendar::formLoad()
{
    // Adding the first item to an empty combo box selects it and signals a change, which would
    // start setCalendar on half-filled lists.
    blnInit = true;
    paintGradient(this, GradientBlue, GradientWhite);
    setLanguage(*this);
    const QLocale locale = QLocale::system();
    // The standalone form is the month's name used without a day, which differs in some languages.
    for (int m = 1; m <= 12; ++m)
        m_cmbMonth->addItem(locale.standaloneMonthName(m, QLocale::LongFormat));
    // QLocale counts days from Monday as 1, the same order as the grid's columns.
    for (int d = 1; d <= 7; ++d)
        controls().get<QLabel>(u"lblWeekDayName", d)->setText(locale.dayName(d, QLocale::ShortFormat));
    for (int year = FirstYear; year <= LastYear; ++year)
        m_cmbYear->addItem(QString::number(year));
    // Undoes the automatic selection of the first items. Otherwise a start date in January 1900
    // would change neither index, and no signal would draw the month.
    m_cmbMonth->setCurrentIndex(-1);
    m_cmbYear->setCurrentIndex(-1);
    blnInit = false;
}

void frmCalendar::showStartValues()
{
    // A copy, because setCalendar rebuilds dateCal from the fields and may run before all of them
    // are set.
    const QTime time = dateCal.time();
    m_scrollTimeHour->setNumber(time.hour());
    m_scrollTimeMinute->setNumber(time.minute());
    m_scrollTimeSecond->setNumber(time.second());
    // The fields are filled before the lists, since the redraw set off by the lists reads the time
    // from them.
    m_txtTimeHour->setText(twoDigits(time.hour()));
    m_txtTimeMinute->setText(twoDigits(time.minute()));
    m_txtTimeSecond->setText(twoDigits(time.second()));
    // After formLoad the year is still unselected, so setCalendar returns at this change and draws
    // once the year is set too.
    m_cmbMonth->setCurrentIndex(dateCal.date().month() - 1);
    m_cmbYear->setCurrentIndex(dateCal.date().year() - FirstYear);
}

// Counted from 0 for January; -1 while nothing is selected.
int frmCalendar::monthIndex() const
{
    return m_cmbMonth->currentIndex();
}

int frmCalendar::yearIndex() const
{
    return m_cmbYear->currentIndex();
}

// Redraws the shown month and rebuilds dateCal from its own date and the time fields. Turning to
// another month does not move the chosen date; only a click on a day does that. Without both a
// month and a year there is nothing to draw, and dateCal stays as it is.
void frmCalendar::setCalendar()
{
    if (blnInit || monthIndex() < 0 || yearIndex() < 0)
        return;
    blnInit = true;
    const QDate first(FirstYear + yearIndex(), monthIndex() + 1, 1);
    for (int cell = 1; cell <= CellCount; ++cell) {
        // The empty text also tells lblCal_Click that the cell holds no day.
        m_lblCal[cell]->clear();
        paintCell(m_lblCal[cell], Qt::white, Qt::black);
    }
    // The weekday of the day before the first, Monday 1 to Sunday 7: a month that begins
    // on a Monday leaves the first row empty.
    const int before = first.addDays(-1).dayOfWeek();
    const QDate chosen = dateCal.date();
    for (int day = 1; day <= first.daysInMonth(); ++day) {
        // For a month that begins on a Wednesday, before is 2 (Tuesday), so day 1 goes to cell 3,
        // the third column.
        QLabel* cell = m_lblCal[std::size_t(day + before)];
        cell->setText(QString::number(day));
        // The chosen day is marked only while its own month and year are shown.
        if (chosen == QDate(first.year(), first.month(), day))
            paintCell(cell, MarkedDay, Qt::white);
    }
    dateCal = DateValue::fromDateTime(chosen,
        QTime(
            m_txtTimeHour->text().toInt(), m_txtTimeMinute->text().toInt(), m_txtTimeSecond->text().toInt()));
    m_lblCalDate->setText(systemDateTimeText(dateCal));
    blnInit = false;
}

bool frmCalendar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        for (int cell = 1; cell <= CellCount; ++cell) {
            if (watched == m_lblCal[cell]) {
                lblCal_Click(cell);
                // The press ends here and does not reach the label.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmCalendar::lblCal_Click(int cell)
{
    const QString text = m_lblCal[cell]->text();
    if (text.isEmpty())
        return;
    // Noon is only a placeholder: setCalendar puts the time of the three fields in its place right
    // away.
    dateCal = DateValue::fromDateTime(
        QDate(FirstYear + yearIndex(), monthIndex() + 1, text.toInt()), QTime(12, 0, 0));
    setCalendar();
}

void frmCalendar::cmdNextMonth_Click()
{
    if (monthIndex() < 11) {
        // Changing the index is enough, as its signal redraws the month.
        m_cmbMonth->setCurrentIndex(monthIndex() + 1);
    } else if (yearIndex() + 1 < m_cmbYear->count()) {
        // December goes on to January of the next year; in December of the last year listed the
        // button does nothing.
        m_cmbYear->setCurrentIndex(yearIndex() + 1);
        m_cmbMonth->setCurrentIndex(0);
    }
}

void frmCalendar::cmdPreviousMonth_Click()
{
    if (monthIndex() > 0) {
        // The mirror of cmdNextMonth_Click: January goes back to December, and January of the
        // first year stays.
        m_cmbMonth->setCurrentIndex(monthIndex() - 1);
    } else if (yearIndex() > 0) {
        m_cmbYear->setCurrentIndex(yearIndex() - 1);
        m_cmbMonth->setCurrentIndex(11);
    }
}

void frmCalendar::scrollTime_Change(int number, QLineEdit* field)
{
    // The text has to be set first, because setCalendar takes the time from the fields and not
    // from the bars.
    field->setText(twoDigits(number));
    setCalendar();
}

void frmCalendar::cmdCalOK_Click()
{
    bool isRow = false;
    // The tag names the row the date is meant for. If it is no whole number, nothing is emitted,
    // but the window closes all the same.
    const int row = tag().toInt(&isRow);
    if (isRow)
        emit dateChosen(row, dateCal);
    unload();
}

} // namespace kalvo
