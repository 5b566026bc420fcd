/*
 * Shows the new name of a file list row in a read-only box and turns the caret or selection in it
 * into character numbers. The form's tag chooses between a position, a count from either end and a
 * range; tag and targets must be set before the dialog is activated, because the first activation
 * reads them. initPosition takes the starting numbers from the caller's boxes, placeCaret applies
 * them to the sample, and showPosition reads them back after key and mouse input. The pick lives
 * in m_position, or in m_first and m_last for a range, until acceptPick writes it to the targets.
 */
#include "dialogs/ui/frmPos.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "app/language.h"
#include "app/ui/translate_window.h"
#include "controls/ui/NumberBox.h"
#include "core/name_split.h"
#include "core/text_helpers.h"
#include "dialogs/ActionContext.h"
#include "dialogs/ui/ActionDialog.h"
#include "filelist/FileListStore.h"
#include "platform/ui/ControlRegistry.h"

namespace kalvo {

namespace {

constexpr int SampleMinimumWidth = 320;

int rowCount()
{
    ActionContext* context = actionContext();
    return context ? context->fileList().rowCount() : 0;
}

QString sampleName(int row)
{
    ActionContext* context = actionContext();
    // A missing context or a row outside the list gives an empty name, so callers may ask for row
    // 0 of an empty list.
    if (!context || row < 0 || row >= context->fileList().rowCount())
        return {};
    return getNameWithoutExt(context->fileList().row(row).newName());
}

// The lowest and highest number a box can show.
int lowestNumber(const NumberBox& box)
{
    // The number shown is the constant less the scroll bar's value, so the bar's maximum gives the
    // lowest number: a constant of 100 with a maximum of 99 would give 1.
    return box.rule().constant - box.rule().maximum;
}

} // namespace

frmPos::frmPos()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , Form(this, QStringLiteral("frmPos"))
{
    setModal(true);
    buildControls();
}

void frmPos::buildControls()
{
    auto* lblName = addControl(new QLabel(this), "lblName");
    setControlTag(lblName, QStringLiteral("lblName|FrmOpen"));
    m_txtFileName = addControl(new QLineEdit(this), "txtFileName");
    m_txtFileName->setReadOnly(true);
    m_txtFileName->setMinimumWidth(SampleMinimumWidth);
    m_txtFileName->installEventFilter(this);
    // The selection stays visible while the focus is elsewhere, such as on the direction list.
    QPalette palette = m_txtFileName->palette();
    palette.setColor(
        QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
        palette.color(QPalette::Active, QPalette::HighlightedText));
    m_txtFileName->setPalette(palette);
    lblName->setBuddy(m_txtFileName);
    m_VScrollFile = addControl(new QScrollBar(Qt::Vertical, this), "VScrollFile");
    m_VScrollFile->setFixedHeight(m_txtFileName->sizeHint().height());
    connect(m_VScrollFile, &QScrollBar::valueChanged, this, [this] { sampleRowChanged(); });

    m_Frame1 = new QWidget(this);
    m_Frame1->setObjectName(QStringLiteral("Frame1"));
    auto* lblPos = addControl(new QLabel(m_Frame1), "lblPos");
    m_txtPos = addControl(new QLabel(m_Frame1), "txtPos");
    m_txtPos->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000")));
    m_cmbAlign = addControl(new QComboBox(m_Frame1), "cmbAlign");
    // activated reports a choice by the user but not changes by code. With currentIndexChanged,
    // filling the list in initPosition would run showPosition and overwrite the number before the
    // caret is placed.
    connect(m_cmbAlign, &QComboBox::activated, this, [this] { showPosition(); });
    auto* single = new QHBoxLayout(m_Frame1);
    single->setContentsMargins(0, 0, 0, 0);
    single->addWidget(lblPos);
    single->addWidget(m_txtPos);
    single->addWidget(m_cmbAlign, 1);

    m_Frame2 = new QWidget(this);
    m_Frame2->setObjectName(QStringLiteral("Frame2"));
    auto* lblChr = addControl(new QLabel(m_Frame2), "lblChr");
    m_txtFrom = addControl(new QLabel(m_Frame2), "txtFrom");
    m_txtTo = addControl(new QLabel(m_Frame2), "txtTo");
    auto* range = new QHBoxLayout(m_Frame2);
    range->setContentsMargins(0, 0, 0, 0);
    range->addWidget(lblChr);
    range->addWidget(m_txtFrom);
    range->addWidget(new QLabel(QStringLiteral("-"), m_Frame2));
    range->addWidget(m_txtTo);
    range->addStretch(1);

    m_cmdOK = addControl(new QPushButton(this), "cmdOK");
    auto* cmdCancel = addControl(new QPushButton(this), "cmdCancel");
    m_cmdOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    cmdCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    m_cmdOK->setDefault(true);
    connect(m_cmdOK, &QPushButton::clicked, this, [this] { acceptPick(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { unload(); });

    auto* sample = new QHBoxLayout;
    sample->addWidget(m_txtFileName, 1);
    sample->addWidget(m_VScrollFile);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblName);
    layout->addLayout(sample);
    layout->addWidget(m_Frame1);
    layout->addWidget(m_Frame2);
    layout->addLayout(buttons);
    // initPosition hides one of the two frames; the fixed size constraint makes the window fit
    // whichever remains.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Tags other than the three tested here, such as "frmNumber.txtPos", mean a position. The tag is
// read afresh on each call, so changing it while the dialog is open would switch its behaviour
// halfway.
frmPos::Mode frmPos::mode() const
{
    const QString mode = tag();
    if (mode == u"GetFirst")
        return Mode::First;
    if (mode == u"GetLast")
        return Mode::Last;
    if (mode == u"GetFromTo")
        return Mode::Range;
    return Mode::Position;
}

bool frmPos::fromLeft() const
{
    switch (mode()) {
    case Mode::First:
        return true;
    case Mode::Last:
        return false;
    case Mode::Position:
        // Index 1 is the right end; a list that is still empty has index -1 and counts from the
        // left.
        return m_cmbAlign->currentIndex() != 1;
    case Mode::Range:
        break;
    }
    return true;
}

void frmPos::formLoad()
{
    // The bar counts rows from 1, and qMax keeps the range valid for an empty list. Raising the
    // bar's value from 0 to 1 already runs sampleRowChanged; initPosition later replaces the
    // numbers this leaves.
    m_VScrollFile->setRange(1, qMax(1, rowCount()));
    m_txtFileName->setText(sampleName(0));
}

void frmPos::formActivate()
{
    // Setting up again on a later activation, for instance after switching windows, would throw
    // away what the user has picked so far.
    if (!isFirstActivation())
        return;
    setLanguage(*this);
    // The numbers must be set before sampleRowChanged below, whose placeCaret uses them.
    initPosition();
    ActionContext* context = actionContext();
    const int current = context ? context->currentRow() : -1;
    {
        // The signal is blocked so that the sample is refreshed once, by the explicit call below.
        // That call is needed anyway: for the first row the bar's value stays 1 and would emit
        // nothing.
        const QSignalBlocker blocker(m_VScrollFile);
        if (current >= 0 && current < rowCount())
            m_VScrollFile->setValue(current + 1);
    }
    m_txtFileName->setFocus(Qt::OtherFocusReason);
    sampleRowChanged();
}

void frmPos::initPosition()
{
    const QString left = getLngText(QStringLiteral("frmInsert"), QStringLiteral("cmbItem1-1"));
    const QString right = getLngText(QStringLiteral("frmInsert"), QStringLiteral("cmbItem1-2"));
    m_cmbAlign->clear();
    m_Frame1->setVisible(mode() != Mode::Range);
    m_Frame2->setVisible(mode() == Mode::Range);
    switch (mode()) {
    case Mode::Position:
        m_cmbAlign->addItems({left, right});
        // qBound turns the -1 of a list without a selection into the left end.
        m_cmbAlign->setCurrentIndex(m_targets.align ? qBound(0, m_targets.align->currentIndex(), 1) : 0);
        // A position may be 0, before the first character, while the counts and ranges below start
        // from 1.
        m_position = m_targets.position ? m_targets.position->number() : 0;
        break;
    case Mode::First:
    case Mode::Last:
        // The list gets a single entry, so its index is 0 for the right end too. That is why
        // fromLeft goes by the mode here and not by the index.
        m_cmbAlign->addItem(mode() == Mode::First ? left : right);
        m_position = m_targets.position ? m_targets.position->number() : 1;
        break;
    case Mode::Range:
        m_first = m_targets.from ? m_targets.from->number() : 1;
        m_last = m_targets.to ? m_targets.to->number() : 1;
        break;
    }
}

// The pick carries over to the new sample but is cut to its length: position 12 counted from the
// left becomes 5 on a five-character name, since placeCaret ends by reading the caret back.
void frmPos::sampleRowChanged()
{
    m_txtFileName->setText(sampleName(m_VScrollFile->value() - 1));
    m_txtFileName->setFocus(Qt::OtherFocusReason);
    placeCaret();
}

// The caret (or the range's selection) where the shown numbers say, counted from the
// chosen end and reduced to the sample's length. The numbers count characters, the box
// UTF-16 units: a pair outside the basic plane is one character.
void frmPos::placeCaret()
{
    const QString name = m_txtFileName->text();
    const int length = int(characterCount(name));
    if (mode() == Mode::Range) {
        // m_first - 1 is the number of characters in front of the range. In "holiday", 3 to 5
        // gives start 2 and a selection of 5 - 2 = 3 units, "lid".
        const int start = int(unitsBefore(name, qBound(0, m_first - 1, length)));
        m_txtFileName->setSelection(start, int(unitsBefore(name, m_last)) - start);
    } else {
        // Counted from the right, 2 in a seven-character name puts the caret at 5; a count of 9
        // stops at 0.
        const int position = fromLeft() ? qMin(m_position, length) : qMax(length - m_position, 0);
        m_txtFileName->setCursorPosition(int(unitsBefore(name, position)));
    }
    showPosition();
}

// The reverse of placeCaret: derives the numbers from the caret or selection, stores them for
// acceptPick and decides whether OK is available. In range mode it may also change the selection,
// so that it covers at least one character.
void frmPos::showPosition()
{
    const QString name = m_txtFileName->text();
    const int length = int(characterCount(name));
    const bool selected = m_txtFileName->hasSelectedText();
    // With a selection the cursor can stand at either end of it, depending on the direction it was
    // made in, so the start is used.
    const int caretUnit = selected ? m_txtFileName->selectionStart() : m_txtFileName->cursorPosition();
    const int caret = int(charactersBefore(name, caretUnit));
    if (mode() != Mode::Range) {
        // With the caret after 3 of 10 characters this is 3 from the left and 7 from the right.
        // Changing the direction therefore changes the number and leaves the caret where it is.
        m_position = fromLeft() ? caret : length - caret;
        m_txtPos->setText(QString::number(m_position));
        m_cmdOK->setEnabled(rowCount() > 0);
        return;
    }
    // A name part without characters has no range to pick.
    if (length == 0) {
        m_txtFrom->clear();
        m_txtTo->clear();
        m_cmdOK->setEnabled(false);
        return;
    }
    int start = caret;
    // The length is the difference of two character counts, because the selected text's size is in
    // UTF-16 units and would count a surrogate pair twice.
    int selectionLength = selected
        ? int(charactersBefore(name, caretUnit + m_txtFileName->selectedText().size())) - caret
        : 0;
    // Behind the last character there is nothing to select, so the range moves back to it: in a
    // seven-character name start becomes 6, and both numbers end up as 7.
    if (start >= length) {
        start = length - 1;
        selectionLength = 0;
    }
    if (selectionLength == 0) {
        selectionLength = 1;
        const int startUnit = int(unitsBefore(name, start));
        // The selection length is given in units, so a surrogate pair is selected whole and not
        // split.
        m_txtFileName->setSelection(startUnit, int(characterSizeAt(name, startUnit)));
    }
    // Start counts from 0 and the shown numbers from 1, both ends included: start 2 with three
    // characters gives 3 to 5.
    m_first = start + 1;
    m_last = m_first + selectionLength - 1;
    m_txtFrom->setText(QString::number(m_first));
    m_txtTo->setText(QString::number(m_last));
    m_cmdOK->setEnabled(true);
}

// Moves a range pick by one character. After showPosition the cursor stands behind the character
// it selected, so the box's own Left would come back to that same character; the step is therefore
// taken from the selection's start. This just places the caret, and the key release then makes
// showPosition select the character there.
bool frmPos::rangeKey(int key)
{
    const QString name = m_txtFileName->text();
    const int length = int(characterCount(name));
    const int startUnit = m_txtFileName->hasSelectedText() ? m_txtFileName->selectionStart()
                                                           : m_txtFileName->cursorPosition();
    const int start = int(charactersBefore(name, startUnit));
    if (key == Qt::Key_Left && start > 0)
        m_txtFileName->setCursorPosition(int(unitsBefore(name, start - 1)));
    else if (key == Qt::Key_Right && start < length)
        m_txtFileName->setCursorPosition(int(unitsBefore(name, start + 1)));
    // The key counts as handled at either end of the name too, so the box does not act on it.
    return true;
}

bool frmPos::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_txtFileName)
        return QDialog::eventFilter(watched, event);
    // Taking the focus from the keyboard or the window may select the whole name; the caret
    // goes back where it stood. A click places it itself.
    if (event->type() == QEvent::FocusIn
        && static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
        QMetaObject::invokeMethod(
            this, [this] { placeCaret(); }, Qt::QueuedConnection);
    if (event->type() == QEvent::KeyPress && mode() == Mode::Range) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // With Shift held the arrows go on to the box, which extends the selection to a longer
        // range.
        if ((key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)
            && !(key->modifiers() & Qt::ShiftModifier))
            return rangeKey(key->key());
    }
    // The caret or selection is already where the press or drag put it.
    if (event->type() == QEvent::KeyRelease || event->type() == QEvent::MouseButtonRelease) {
        // Outside range mode just the caret counts, so a selection made by dragging or with Shift
        // collapses to its start before the number is read.
        if (mode() != Mode::Range && m_txtFileName->hasSelectedText())
            m_txtFileName->setCursorPosition(m_txtFileName->selectionStart());
        showPosition();
    }
    return QDialog::eventFilter(watched, event);
}

void frmPos::acceptPick()
{
    switch (mode()) {
    case Mode::Position:
        if (m_targets.position)
            m_targets.position->setNumber(m_position);
        // Both lists have left at 0 and right at 1, so the index can be handed over directly.
        if (m_targets.align)
            m_targets.align->setCurrentIndex(m_cmbAlign->currentIndex());
        break;
    case Mode::First:
    case Mode::Last:
        // A count below the box's lowest number (the caret at the chosen end) writes nothing.
        if (m_targets.position && m_position >= lowestNumber(*m_targets.position))
            m_targets.position->setNumber(m_position);
        break;
    case Mode::Range:
        // A range is written with both its ends or not at all.
        if (m_targets.from && m_targets.to) {
            m_targets.from->setNumber(m_first);
            m_targets.to->setNumber(m_last);
        }
        break;
    }
    unload();
}

// The targets are plain pointers to the caller's controls, which must stay alive until exec
// returns. Tag and targets are set before exec because the first activation takes the mode and
// starting numbers from them; the form is unloaded afterwards however the dialog was ended.
void showPositionPicker(const QString& tag, const PositionTargets& targets)
{
    auto& picker = FormLoader::load<frmPos>();
    picker.setTag(tag);
    picker.setTargets(targets);
    keepOverActiveWindow(picker);
    picker.exec();
    FormLoader::unload<frmPos>();
}

} // namespace kalvo
