/*
 * Finds the numbers that names carry at their front or end and writes new names, numbered in an
 * order the user can change by hand. prepareDialog fills the digit choices and calls
 * detectNumbers, which reads the records, offers the sides that qualify and lets kindChosen split
 * the files between an ordered and an unassigned list. The move buttons shift entries between and
 * within these lists. callEngine reads both lists back as positions in m_records, so the records
 * must stay as they were when the lists were filled.
 */
#include "dialogs/ui/frmRenumber.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/ScriptState.h"
#include "app/language.h"
#include "controls/ui/NameTextBox.h"
#include "controls/ui/PictureButton.h"
#include "controls/ui/SignedNumberBox.h"
#include "dialogs/ActionContext.h"
#include "filelist/FileListStore.h"
#include "platform/Prompt.h"
#include "platform/ui/ControlRegistry.h"

namespace kalvo {

using detail::pictureButton;

namespace {

// Holds an entry's position in m_records. It travels with the entry through each move, so a list
// row never has to match a record position.
constexpr int RecordRole = Qt::UserRole;
// The kind entry shown when no numbers qualify; a fixed text, never translated.
const QString NoKind = QStringLiteral("keine");
constexpr int MaxTypedDigits = 6;
// The largest digit count offered in cmbAnzahl; the limit above goes to the start and step boxes
// instead.
constexpr int MaxDigits = 15;

ActionTraits renumberTraits()
{
    ActionTraits traits;
    traits.actionNumber = 2;
    traits.restoreAt = RestoreAt::ScriptOnly;
    traits.busyApply = BusyApply::No;
    traits.applyButton = ApplyButton::No;
    return traits;
}

QString sectionText(const char* key)
{
    return getLngText(QStringLiteral("frmRenumber"), QString::fromLatin1(key));
}

// An empty list keeps current row -1, which the move methods test for before they take an entry.
void selectFirst(QListWidget* list)
{
    if (list->count() > 0)
        list->setCurrentRow(0);
}

} // namespace

frmRenumber::frmRenumber()
    : ActionDialog(QStringLiteral("frmRenumber"), renumberTraits())
{
    buildControls();
    // Connecting comes last because it needs the control pointers, and so the starting values set
    // while building trigger none of the handlers.
    connectControls();
}

void frmRenumber::buildControls()
{
    // The kind list comes first among the controls, so that a played step restores it
    // before the values its choice would otherwise put back to their defaults.
    m_erkNum = addControl(new QComboBox(this), "erkNum");
    auto* kindRow = new QHBoxLayout;
    auto* lblDetected = addControl(new QLabel(this), "lblDetected");
    lblDetected->setBuddy(m_erkNum);
    kindRow->addWidget(lblDetected);
    kindRow->addWidget(m_erkNum, 1);

    auto* frameFiles = addControl(new QGroupBox(this), "FrameFiles");
    buildFileFrame(frameFiles);
    auto* frameNumbering = addControl(new QGroupBox(this), "FrameNumbering");
    buildNumberingFrame(frameNumbering);

    // The counting lists of the numbers found: their counts live in the records, and only
    // their (never chosen) selection is part of a script step.
    for (const char* name : {"anListe", "vorListe"})
        addControl(new QListWidget(this), name)->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(kindRow);
    layout->addWidget(frameFiles, 1);
    layout->addWidget(frameNumbering);
    layout->addLayout(createStandardButtons());
}

void frmRenumber::buildFileFrame(QWidget* frame)
{
    auto* grid = new QGridLayout(frame);
    m_lstFilesUnsorted = addControl(new QListWidget(frame), "lstFilesUnsorted");
    m_lstFilesSorted = addControl(new QListWidget(frame), "lstFilesSorted");
    for (QListWidget* list : {m_lstFilesUnsorted, m_lstFilesSorted})
        list->setMinimumSize(220, 240);
    auto* lblUnassigned = addControl(new QLabel(frame), "lblUnassigned");
    auto* lblOrdered = addControl(new QLabel(frame), "lblOrdered");
    lblUnassigned->setBuddy(m_lstFilesUnsorted);
    lblOrdered->setBuddy(m_lstFilesSorted);
    // Columns 0 and 2 hold the lists with their labels; columns 1 and 3 hold the buttons that move
    // across and those that move up and down.
    grid->addWidget(lblUnassigned, 0, 0);
    grid->addWidget(lblOrdered, 0, 2);
    grid->addWidget(m_lstFilesUnsorted, 1, 0);
    grid->addWidget(m_lstFilesSorted, 1, 2);

    m_cmdL2R = addControl(pictureButton(frame, "go-next", QStyle::SP_ArrowRight), "cmdL2R");
    m_cmdR2L = addControl(pictureButton(frame, "go-previous", QStyle::SP_ArrowLeft), "cmdR2L");
    m_cmdUp = addControl(pictureButton(frame, "go-up", QStyle::SP_ArrowUp), "cmdUp");
    m_cmdDown = addControl(pictureButton(frame, "go-down", QStyle::SP_ArrowDown), "cmdDown");
    auto* across = new QVBoxLayout;
    auto* upDown = new QVBoxLayout;
    across->addStretch();
    upDown->addStretch();
    for (QPushButton* button : {m_cmdL2R, m_cmdR2L, m_cmdUp, m_cmdDown}) {
        setControlTag(button, QStringLiteral("frmRenumber"));
        (button == m_cmdL2R || button == m_cmdR2L ? across : upDown)->addWidget(button);
    }
    across->addStretch();
    upDown->addStretch();
    grid->addLayout(across, 1, 1);
    grid->addLayout(upDown, 1, 3);
}

void frmRenumber::buildNumberingFrame(QWidget* frame)
{
    auto* grid = new QGridLayout(frame);
    m_cmbAnzahl = addControl(new QComboBox(frame), "cmbAnzahl");
    m_chkReplace = addControl(new QCheckBox(frame), "chkReplace");
    m_txtRepName = addControl(new NameTextBox(NameFilter::FileName, frame), "txtRepName");
    m_optPrefix = addControl(new QRadioButton(frame), "optPrefix");
    m_optSuffix = addControl(new QRadioButton(frame), "optSuffix");
    m_txtInit = addControl(new detail::SignedNumberBox(MaxTypedDigits, frame), "txtInit");
    m_txtInc = addControl(new detail::SignedNumberBox(MaxTypedDigits, frame), "txtInc");
    auto* lblInitVal = addControl(new QLabel(frame), "lblInitVal");
    auto* lblInc = addControl(new QLabel(frame), "lblInc");
    auto* lblFillUp = addControl(new QLabel(frame), "lblFillUp");
    // The casts give the braced list one element type, which a range-for needs when the controls
    // are of different classes.
    for (QObject* borrowing : {static_cast<QObject*>(m_chkReplace), static_cast<QObject*>(m_optPrefix),
             static_cast<QObject*>(m_optSuffix), static_cast<QObject*>(lblFillUp),
             static_cast<QObject*>(lblInitVal), static_cast<QObject*>(lblInc)})
        setControlTag(borrowing, QStringLiteral("FrmNumber"));
    lblInitVal->setBuddy(m_txtInit);
    lblInc->setBuddy(m_txtInc);
    lblFillUp->setBuddy(m_cmbAnzahl);
    // Starting values until kindChosen finds a side and setDefaults overwrites them from the
    // records.
    m_txtInit->setText(QStringLiteral("1"));
    m_txtInc->setText(QStringLiteral("1"));
    m_optSuffix->setChecked(true);
    // Matches the unchecked chkReplace; the handler that keeps the two in step runs only when the
    // check box changes.
    m_txtRepName->setEnabled(false);
    for (QWidget* box : {static_cast<QWidget*>(m_txtInit), static_cast<QWidget*>(m_txtInc)})
        box->setFixedWidth(90);

    grid->addWidget(lblInitVal, 0, 0);
    grid->addWidget(m_txtInit, 0, 1);
    grid->addWidget(lblInc, 1, 0);
    grid->addWidget(m_txtInc, 1, 1);
    grid->addWidget(lblFillUp, 2, 0);
    grid->addWidget(m_cmbAnzahl, 2, 1);
    grid->addWidget(m_optPrefix, 0, 2);
    grid->addWidget(m_optSuffix, 1, 2);
    grid->addWidget(m_chkReplace, 2, 2);
    grid->addWidget(m_txtRepName, 2, 3);
    grid->setColumnStretch(3, 1);
}

void frmRenumber::connectControls()
{
    connect(m_erkNum, &QComboBox::currentIndexChanged, this, [this] { kindChosen(); });
    connect(m_chkReplace, &QCheckBox::stateChanged, this,
        [this] { m_txtRepName->setEnabled(m_chkReplace->isChecked()); });
    // This keeps the buttons right when the user picks another row. Changes to the unassigned list
    // are not watched, so the methods that move entries between the lists call setMoveButtons
    // themselves.
    connect(m_lstFilesSorted, &QListWidget::currentRowChanged, this, [this] { setMoveButtons(); });
    connect(m_cmdL2R, &QPushButton::clicked, this, [this] { moveToOrdered(); });
    connect(m_cmdR2L, &QPushButton::clicked, this, [this] { moveToUnassigned(); });
    connect(m_cmdUp, &QPushButton::clicked, this, [this] { moveOrdered(-1); });
    connect(m_cmdDown, &QPushButton::clicked, this, [this] { moveOrdered(1); });
}

void frmRenumber::prepareDialog()
{
    m_cmbAnzahl->clear();
    // "auto" takes index 0, so that each later index equals its digit count: index 3 is "3".
    // callEngine passes the index on as the number of digits.
    m_cmbAnzahl->addItem(QStringLiteral("auto"));
    for (int digits = 1; digits <= MaxDigits; ++digits)
        m_cmbAnzahl->addItem(QString::number(digits));
    // One digit is the starting choice. It has to be set before detectNumbers, because setDefaults
    // may switch to "auto" from there.
    m_cmbAnzahl->setCurrentIndex(1);
    detectNumbers();
}

void frmRenumber::detectNumbers()
{
    ActionContext* context = actionContext();
    // Without a context there are no records, so the counts below stay 0.
    m_records = context ? renumberRecords(context->fileList(), applyScopeOf(*context))
                        : std::vector<RenumberRecord> {};
    qsizetype leading = 0;
    qsizetype trailing = 0;
    // Counts how many files have a number on each side. A file with numbers at both ends counts
    // for both, so both kinds can be offered.
    for (const RenumberRecord& record : m_records) {
        leading += record.leading.isEmpty() ? 0 : 1;
        trailing += record.trailing.isEmpty() ? 0 : 1;
    }
    // Filling an empty combo box makes its first entry current and would run kindChosen early. The
    // signals stay blocked to the end of the method, which is why kindChosen is called by hand
    // below.
    const QSignalBlocker blocker(m_erkNum);
    m_erkNum->clear();
    const qsizetype files = qsizetype(m_records.size());
    if (numbersQualify(leading, files))
        m_erkNum->addItem(sectionText("cmbPrefix"), int(NumberSide::Front));
    if (numbersQualify(trailing, files))
        m_erkNum->addItem(sectionText("cmbSuffix"), int(NumberSide::End));
    // An unattended run notes the skipped step instead of opening a message that would wait for an
    // answer.
    if (m_erkNum->count() == 0) {
        if (playsUnattended())
            noteSkippedStep(getLngText(QStringLiteral("Messages"), QStringLiteral("MsgText14")));
        else
            prompts().ask({getLngText(QStringLiteral("Messages"), QStringLiteral("MsgText14")),
                getLngText(QStringLiteral("Messages"), QStringLiteral("msgCapAttention")), PromptButtons::Ok,
                PromptIcon::Warning, PromptAnswer::Ok});
        // This entry is added without data. The null data, not the text, is what formActivate,
        // kindChosen and callEngine test to see that there is nothing to renumber.
        m_erkNum->addItem(NoKind);
    }
    m_erkNum->setCurrentIndex(0);
    kindChosen();
}

void frmRenumber::formActivate()
{
    // Nothing to renumber: the dialog leaves at once, changing and recording nothing.
    if (m_erkNum->currentData().isNull()) {
        // Queued, so that the dialog unloads from the event loop after this activation has
        // returned, not in the middle of it.
        QMetaObject::invokeMethod(
            this, [this] { unload(); }, Qt::QueuedConnection);
        return;
    }
    ActionDialog::formActivate();
}

// Rebuilds both lists for the chosen side, which drops any order the user made by hand, and resets
// the numbering options to that side's defaults.
void frmRenumber::kindChosen()
{
    m_lstFilesSorted->clear();
    m_lstFilesUnsorted->clear();
    const QVariant kind = m_erkNum->currentData();
    if (kind.isNull()) {
        setMoveButtons();
        return;
    }
    const auto side = static_cast<NumberSide>(kind.toInt());
    // orderByNumber returns positions in m_records. Each becomes one entry, placed in the ordered
    // list if its record has a number on this side and in the unassigned list if not.
    for (int position : orderByNumber(m_records, side)) {
        const RenumberRecord& record = m_records[std::size_t(position)];
        auto* item = new QListWidgetItem(record.baseName);
        item->setData(RecordRole, position);
        (record.number(side).isEmpty() ? m_lstFilesUnsorted : m_lstFilesSorted)->addItem(item);
    }
    setDefaults(side);
    selectFirst(m_lstFilesUnsorted);
    selectFirst(m_lstFilesSorted);
    setMoveButtons();
}

void frmRenumber::setDefaults(NumberSide side)
{
    (side == NumberSide::Front ? m_optPrefix : m_optSuffix)->setChecked(true);
    const RenumberDefaults defaults = renumberDefaults(m_records, side);
    m_txtInit->setText(defaults.start);
    if (defaults.autoDigits)
        m_cmbAnzahl->setCurrentIndex(0);
    m_txtInc->setText(defaults.step);
    m_chkReplace->setChecked(defaults.replace);
    m_txtRepName->setText(defaults.replacement);
}

// Up needs a row above the current one and Down a row below it. With 3 entries and row 2 current,
// 2 < 2 fails and Down is off; with no current row (-1) both are off.
void frmRenumber::setMoveButtons()
{
    const int row = m_lstFilesSorted->currentRow();
    const int count = m_lstFilesSorted->count();
    m_cmdUp->setEnabled(row > 0);
    m_cmdDown->setEnabled(row >= 0 && row < count - 1);
    m_cmdR2L->setEnabled(count > 0);
    m_cmdL2R->setEnabled(m_lstFilesUnsorted->count() > 0);
}

void frmRenumber::moveToOrdered()
{
    const int from = m_lstFilesUnsorted->currentRow();
    if (from < 0)
        return;
    QListWidgetItem* item = m_lstFilesUnsorted->takeItem(from);
    const int at = m_lstFilesSorted->currentRow();
    // The entry goes in front of the current ordered one: with row 2 current it lands in row 2 and
    // the old row 2 becomes row 3. With no current row it is appended.
    m_lstFilesSorted->insertItem(at < 0 ? m_lstFilesSorted->count() : at, item);
    // Making the new entry current means that the next one moved across lands in front of it.
    m_lstFilesSorted->setCurrentItem(item);
    selectFirst(m_lstFilesUnsorted);
    setMoveButtons();
}

void frmRenumber::moveToUnassigned()
{
    const int from = m_lstFilesSorted->currentRow();
    if (from < 0)
        return;
    QListWidgetItem* item = m_lstFilesSorted->takeItem(from);
    // Appended at the end, whatever its earlier place, since callEngine hands this list over apart
    // from the ordered one.
    m_lstFilesUnsorted->addItem(item);
    m_lstFilesUnsorted->setCurrentItem(item);
    selectFirst(m_lstFilesSorted);
    setMoveButtons();
}

// Moves the current entry by one row, up with -1 and down with 1. A move past either end, or with
// no current row, does nothing.
void frmRenumber::moveOrdered(int by)
{
    const int from = m_lstFilesSorted->currentRow();
    const int to = from + by;
    if (from < 0 || to < 0 || to >= m_lstFilesSorted->count())
        return;
    QListWidgetItem* item = m_lstFilesSorted->takeItem(from);
    // After the take the list is one shorter, so the target row fits both directions: in A, B, C,
    // moving A from 0 to 1 leaves B, C and inserting at 1 gives B, A, C.
    m_lstFilesSorted->insertItem(to, item);
    // Taking the entry out made another row current; this puts the choice back, so repeated clicks
    // keep moving the same entry.
    m_lstFilesSorted->setCurrentItem(item);
    setMoveButtons();
}

// Returns the record positions in the order the list shows them, which is how the user's ordering
// reaches renumberedNames.
std::vector<int> frmRenumber::positionsIn(const QListWidget* list) const
{
    std::vector<int> positions;
    positions.reserve(std::size_t(list->count()));
    for (int i = 0; i < list->count(); ++i)
        positions.push_back(list->item(i)->data(RecordRole).toInt());
    return positions;
}

bool frmRenumber::checkInput()
{
    // A step of 0 would give every ordered file one number.
    if (m_lstFilesSorted->count() > 1 && numberBoxValue(m_txtInc->text()).isZero()) {
        // A single ordered file gets by with step 0, as no second number can equal the first.
        refuseInput(QStringLiteral("MsgRenumberStepZero"), m_txtInc);
        return false;
    }
    return true;
}

void frmRenumber::callEngine(ActionContext& context)
{
    // With no qualifying number the file list stays untouched, even if the action is applied
    // before the dialog has closed.
    if (m_erkNum->currentData().isNull())
        return;
    RenumberSettings settings;
    settings.start = numberBoxValue(m_txtInit->text());
    settings.step = numberBoxValue(m_txtInc->text());
    // The index is the digit count, with 0 for "auto"; an empty choice (-1) is raised to 0 as
    // well.
    settings.digits = std::max(0, m_cmbAnzahl->currentIndex());
    settings.position = m_optPrefix->isChecked() ? NumberSide::Front : NumberSide::End;
    settings.replace = m_chkReplace->isChecked();
    settings.replacement = m_txtRepName->text();
    // The names are worked out first and written in a separate call, which gets the same records
    // they were built from.
    const std::vector<QString> names = renumberedNames(
        m_records, positionsIn(m_lstFilesSorted), positionsIn(m_lstFilesUnsorted), settings);
    writeRenumberedNames(
        context.fileList(), applyScopeOf(context), m_records, names, applyEnvironmentOf(context));
}

} // namespace kalvo
