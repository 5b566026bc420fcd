/*
 * Collects attribute modes and time settings in a modal dialog and hands them to
 * applyFileAttributes when OK is pressed. The constructor builds the controls, and formLoad fills
 * them and brings them into a matching state. Option clicks go straight into m_modes and picked
 * dates into the three fixed dates, while ticks, sources and offsets stay in the controls until
 * timeSetting reads them on OK. The date and offset pickers run nested inside this dialog, carry
 * the row number in their Tag and answer through setFixedDate and setOffsetText.
 */
#include "tools/ui/frmFileAttributes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/AppState.h"
#include "app/language.h"
#include "app/ui/dialog_dressing.h"
#include "app/ui/help_file.h"
#include "app/ui/translate_window.h"
#include "platform/Prompt.h"
#include "platform/ui/ControlRegistry.h"
#include "platform/ui/FileOperationDialog.h"
#include "platform/units.h"
#include "tools/ui/frmCalendar.h"
#include "tools/ui/frmOffset.h"

namespace kalvo {

namespace {

// In a date list, position 0 is the fixed date and positions 1 to 4 are the texts cmbSource-1 to
// cmbSource-4, so timeSetting can use the position itself as the source number.
constexpr int SourceCount = 4;
// Offset text that a row starts with; timeSetting puts it back when the row's offset box is not
// ticked.
const QString NeutralOffset = QStringLiteral("+00:00:00:00:00:00");

QString section()
{
    return QStringLiteral("frmFileAttributes");
}

QLabel* borderedLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setMinimumWidth(150);
    return label;
}

} // namespace

frmFileAttributes::frmFileAttributes()
    : QDialog(nullptr,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
            | Qt::CustomizeWindowHint)
    , Form(this, QStringLiteral("frmFileAttributes"))
{
    setModal(true);
    buildControls();
}

// Captions fill grid row 0 and column 0, so attribute r sits in grid row r + 1 and its option
// index, 1 to 3, is also its column.
QWidget* frmFileAttributes::buildAttributes()
{
    auto* frame = addControl(new QGroupBox(this), "frameAttributes");
    auto* grid = new QGridLayout(frame);
    const char* columns[] = {"lblLeave", "lblSet", "lblDel"};
    for (int c = 0; c < 3; ++c)
        grid->addWidget(addControl(new QLabel(frame), columns[c]), 0, c + 1, Qt::AlignCenter);
    const char* rows[] = {"lblReadOnly", "lblHidden", "lblArchive"};
    const char* options[] = {"optReadOnly", "optHidden", "optArchive"};
    for (int r = 0; r < 3; ++r) {
        grid->addWidget(addControl(new QLabel(frame), rows[r]), r + 1, 0);
        // Each attribute's options form one group of their own.
        auto* group = addControl(new QButtonGroup(frame), "frameAttributes1", r);
        for (int index = 1; index <= 3; ++index) {
            auto* option = addControl(new QRadioButton(frame), options[r], index);
            group->addButton(option, index);
            grid->addWidget(option, r + 1, index, Qt::AlignCenter);
        }
        group->button(1)->setChecked(true);
        // idClicked reports user clicks only, so the setChecked above does not reach m_modes;
        // formLoad sets Leave there to match. The cast takes the column number as the mode, so the
        // values of AttributeMode must follow the column order: a click in column 2 of the hidden
        // row stores mode 2 in m_modes[1].
        connect(group, &QButtonGroup::idClicked, this,
            [this, r](int index) { m_modes[std::size_t(r)] = static_cast<AttributeMode>(index); });
    }
    grid->setColumnStretch(0, 1);
    return frame;
}

// Rows count from 1 like the control indexes, so slot 0 of the arrays stays unused. The row's
// pointers are all set before the signals are connected, because the handlers use them without a
// check.
QWidget* frmFileAttributes::buildDateRow(int n)
{
    auto* frame = addControl(new QFrame(this), "frameDate", n);
    frame->setFrameShape(QFrame::StyledPanel);
    m_frameDate[n] = frame;
    static const char* tags[] = {"", "chkDateCreated", "chkDateModified", "chkDateLastAccess"};
    m_chkDate[n] = addControl(new QCheckBox(frame), "chkDate", n);
    setControlTag(m_chkDate[n], QString::fromLatin1(tags[n]));
    m_cmbDate[n] = addControl(new QComboBox(frame), "cmbDate", n);
    m_lblDate[n] = addControl(borderedLabel(frame), "lblDate", n);
    m_cmdDateSel[n] = addControl(new QToolButton(frame), "cmdDateSel", n);
    m_cmdDateSel[n]->setText(QStringLiteral("..."));
    m_frameOffset[n] = addControl(new QFrame(frame), "frameOffset", n);
    m_chkOffset[n] = addControl(new QCheckBox(m_frameOffset[n]), "chkOffset", n);
    m_lblOffset[n] = addControl(borderedLabel(m_frameOffset[n]), "lblOffset", n);
    m_lblOffset[n]->setText(NeutralOffset);
    m_cmdOffsetSel[n] = addControl(new QToolButton(m_frameOffset[n]), "cmdOffsetSel", n);
    m_cmdOffsetSel[n]->setText(QStringLiteral("..."));

    auto* offset = new QHBoxLayout(m_frameOffset[n]);
    offset->setContentsMargins(0, 0, 0, 0);
    offset->addWidget(m_chkOffset[n]);
    offset->addWidget(m_lblOffset[n], 1);
    offset->addWidget(m_cmdOffsetSel[n]);
    auto* grid = new QGridLayout(frame);
    grid->addWidget(m_chkDate[n], 0, 0, 1, 2);
    grid->addWidget(m_cmbDate[n], 1, 0);
    auto* fixed = new QHBoxLayout;
    fixed->addWidget(m_lblDate[n], 1);
    fixed->addWidget(m_cmdDateSel[n]);
    grid->addLayout(fixed, 1, 1);
    // This is the same cell as the fixed date's layout. The two are alternatives, and they would
    // overlap if cmbDate_Click did not hide one of them.
    grid->addWidget(m_frameOffset[n], 1, 1);
    grid->setColumnStretch(1, 1);

    connect(m_chkDate[n], &QCheckBox::clicked, this, [this, n] { chkDate_Click(n); });
    connect(m_chkOffset[n], &QCheckBox::clicked, this, [this, n] { chkOffset_Click(n); });
    // Unlike clicked, this signal also comes when code changes the index, so cmbDate_Click runs
    // while the list is refilled too. The index -1 of an emptied list counts as the fixed date
    // there.
    connect(m_cmbDate[n], &QComboBox::currentIndexChanged, this, [this, n] { cmbDate_Click(n); });
    connect(m_cmdDateSel[n], &QToolButton::clicked, this, [this, n] { cmdDateSel_Click(n); });
    connect(m_cmdOffsetSel[n], &QToolButton::clicked, this, [this, n] { cmdOffsetSel_Click(n); });
    return frame;
}

void frmFileAttributes::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildAttributes());
    for (int n = 1; n <= 3; ++n)
        layout->addWidget(buildDateRow(n));
    auto* cmdOK = addControl(new QPushButton(this), "cmdOK");
    cmdOK->setDefault(true);
    auto* cmdCancel = addControl(new QPushButton(this), "cmdCancel");
    auto* cmdHelp = addControl(new QPushButton(this), "cmdHelp");
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { unload(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { showHelpTopic(formName()); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdHelp);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void frmFileAttributes::formLoad()
{
    setLanguage(*this);
    fillDateSourceCombos();
    setStandardButtons(*this);
    setDialogColors(*this);
    m_modes.fill(AttributeMode::Leave);
    // The clock is read once, so the three rows start with exactly the same moment.
    dateCal = DateValue::fromDateTime(QDateTime::currentDateTime());
    for (int n = 1; n <= 3; ++n) {
        fixedDate(n) = dateCal;
        m_lblDate[n]->setText(systemDateTimeText(dateCal));
        chkDate_Click(n);
    }
}

void frmFileAttributes::fillDateSourceCombos()
{
    // Only the four sources have a time choice; further entries of a language file would
    // be taken for fixed dates, so they are not offered.
    QStringList items {getLngText(section(), QStringLiteral("cmbIndividualValue"))};
    for (int k = 1; k <= SourceCount; ++k) {
        const QString text = getLngText(QStringLiteral("frmDateTime"), QStringLiteral("cmbSource-%1").arg(k));
        // The list ends at the first missing text. Skipping it would shift the later sources:
        // without cmbSource-2, source 3 would land at position 2 and be applied as source 2.
        if (text.isEmpty())
            break;
        items.append(text);
    }
    for (int n = 1; n <= 3; ++n) {
        m_cmbDate[n]->clear();
        m_cmbDate[n]->addItems(items);
        m_cmbDate[n]->setCurrentIndex(0);
        // Called directly because setting an index that is already current sends no signal.
        cmbDate_Click(n);
    }
}

// Numbers other than 1 and 2 give dateLastAccess, so a row from outside has to be checked first.
DateValue& frmFileAttributes::fixedDate(int n)
{
    return n == 1 ? dateCreated : n == 2 ? dateModified : dateLastAccess;
}

void frmFileAttributes::chkDate_Click(int n)
{
    const bool on = m_chkDate[n]->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*> {
             m_cmbDate[n], m_cmdDateSel[n], m_chkOffset[n], m_cmdOffsetSel[n], m_lblDate[n], m_lblOffset[n]})
        control->setEnabled(on);
    // The loop has just enabled the offset controls as well, so they are matched to the offset box
    // again. With the row off this must not run, or a ticked offset box would enable its field and
    // button in a disabled row.
    if (on)
        chkOffset_Click(n);
}

// Clearing the box only greys the offset; its text stays, so ticking the box again before OK
// brings it back.
void frmFileAttributes::chkOffset_Click(int n)
{
    const bool on = m_chkOffset[n]->isChecked();
    m_cmdOffsetSel[n]->setEnabled(on);
    m_lblOffset[n]->setEnabled(on);
}

void frmFileAttributes::cmbDate_Click(int n)
{
    const bool source = m_cmbDate[n]->currentIndex() > 0;
    m_cmdDateSel[n]->setVisible(!source);
    m_lblDate[n]->setVisible(!source);
    m_frameOffset[n]->setVisible(source);
}

void frmFileAttributes::cmdDateSel_Click(int n)
{
    auto& calendar = FormLoader::load<frmCalendar>();
    // The flags are passed along because setParent alone would clear them and turn the calendar
    // into a child widget inside this dialog. It also moves the widget to the parent's origin, so
    // the move has to follow.
    calendar.setParent(this, calendar.windowFlags());
    calendar.move(mapToGlobal(QPoint(twipsToPixels(3100), m_frameDate[n]->y() + twipsToPixels(900))));
    calendar.dateCal = fixedDate(n);
    calendar.setTag(QString::number(n));
    connect(&calendar, &frmCalendar::dateChosen, this, &frmFileAttributes::setFixedDate);
    // A title bar shows the ampersand of a shortcut literally, so a caption like "&Created"
    // becomes "Created".
    calendar.setWindowTitle(m_chkDate[n]->text().remove(u'&'));
    // While the lists and time fields are being filled, setCalendar must stay idle, or it would
    // take a half-filled time into dateCal. One explicit call then draws the finished state.
    calendar.blnInit = true;
    calendar.showStartValues();
    calendar.blnInit = false;
    calendar.setCalendar();
    // The result is not looked at: a choice arrives through dateChosen, and without that signal
    // the row keeps its date.
    calendar.exec();
    FormLoader::unload<frmCalendar>();
}

void frmFileAttributes::cmdOffsetSel_Click(int n)
{
    auto& picker = FormLoader::load<frmOffset>();
    picker.setParent(this, picker.windowFlags());
    picker.move(mapToGlobal(QPoint(twipsToPixels(3800), m_frameDate[n]->y() + twipsToPixels(900))));
    picker.blnInit = true;
    picker.setTag(QString::number(n));
    connect(&picker, &frmOffset::offsetChosen, this, &frmFileAttributes::setOffsetText);
    // The picker starts from the offset shown in the row, so reopening it continues from the
    // earlier choice.
    picker.showOffset(m_lblOffset[n]->text());
    picker.blnInit = false;
    picker.exec();
    FormLoader::unload<frmOffset>();
}

void frmFileAttributes::setFixedDate(int row, DateValue date)
{
    // Row 0 has a null label and row 4 lies past the array, while fixedDate would quietly take
    // either for the last access.
    if (row < 1 || row > 3)
        return;
    fixedDate(row) = date;
    m_lblDate[row]->setText(systemDateTimeText(date));
}

void frmFileAttributes::setOffsetText(int row, const QString& offset)
{
    if (row >= 1 && row <= 3)
        m_lblOffset[row]->setText(offset);
}

// Reading a row can also change it: an unticked offset box resets the offset text, even if the row
// itself is off. A row that is off yields a default TimeSetting.
TimeSetting frmFileAttributes::timeSetting(int n)
{
    if (!m_chkOffset[n]->isChecked())
        m_lblOffset[n]->setText(NeutralOffset);
    TimeSetting setting;
    if (!m_chkDate[n]->isChecked())
        return setting;
    const int item = m_cmbDate[n]->currentIndex();
    if (item > 0) {
        // The source number travels in the same field that otherwise holds a date, and fixedDate
        // tells them apart: item 2 gives choice 2 with fixedDate left unset, not a date of value
        // 2.
        setting.choice = DateValue(item);
        setting.offset = m_lblOffset[n]->text();
    } else {
        setting.choice = fixedDate(n);
        setting.fixedDate = true;
    }
    return setting;
}

void frmFileAttributes::cmdOK_Click()
{
    TimeSettings times;
    times.creation = timeSetting(1);
    times.lastWrite = timeSetting(2);
    times.lastAccess = timeSetting(3);
    if (m_chkDate[1]->isChecked()) {
        // Linux keeps the birth time of a file out of reach: said once, the other times go on.
        times.creation = TimeSetting {};
        PromptRequest note;
        note.text = getLngText(QStringLiteral("Messages"), QStringLiteral("MsgNoCreationTime"));
        note.title = getLngText(QStringLiteral("Messages"), QStringLiteral("msgCapAttention"));
        note.icon = PromptIcon::Information;
        prompts().ask(note);
    }
    // Without rows, OK just closes the dialog.
    if (m_rows) {
        const AttributeModes modes {m_modes[0], m_modes[1], m_modes[2]};
        FileOperationReport problems;
        for (const Error& error : applyFileAttributes(*m_rows, modes, times))
            problems.items.push_back(ItemReport {error.path, {}, ItemOutcome::Failed, error});
        showFailures(problems);
    }
    // Reached after failures too, so the dialog does not stay open for another try.
    unload();
}

// With a modifier held, both keys go on to QDialog, as do the other keys, such as Enter for the
// default button.
void frmFileAttributes::keyPressEvent(QKeyEvent* event)
{
    // Escape and F1 open the help; the dialog closes by Cancel or its close box.
    if ((event->key() == Qt::Key_Escape || event->key() == Qt::Key_F1)
        && event->modifiers() == Qt::NoModifier) {
        showHelpTopic(formName());
        return;
    }
    QDialog::keyPressEvent(event);
}

// QDialog also calls this for the close box, so that way out unloads the form just as Cancel does.
void frmFileAttributes::reject()
{
    unload();
}

void showFileAttributes(FileListRows& rows, QWidget* owner)
{
    auto& dialog = FormLoader::load<frmFileAttributes>();
    // Without an owner the dialog stays a top-level window of its own.
    if (owner)
        dialog.setParent(owner, dialog.windowFlags());
    dialog.setRows(&rows);
    dialog.exec();
    FormLoader::unload<frmFileAttributes>();
}

} // namespace kalvo
