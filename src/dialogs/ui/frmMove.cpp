/*
 * Lets the user mark a block of characters in a sample name and shift it, with a preview before
 * the engine moves the block in the file list. Activation or a new sample row runs sampleChanged,
 * which lays the old block on the new name and calls takeSelection; that turns the selection into
 * character numbers, limits the offset and ends in showMovePreview. The from, to and offset boxes
 * are shared state: the preview reads them into m_from, m_to and m_target, and callEngine passes
 * those three on, so the move applied is the one last previewed.
 */
#include "dialogs/ui/frmMove.h"

#include <algorithm>

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/ScriptState.h"
#include "app/language.h"
#include "app/ui/translate_window.h"
#include "core/name_split.h"
#include "core/text_helpers.h"
#include "dialogs/ActionContext.h"
#include "engine/apply_actions.h"
#include "filelist/FileListStore.h"
#include "platform/ui/ControlRegistry.h"

namespace kalvo {

namespace {

// The offset bar's limits until the first block is taken.
constexpr int OffsetLimit = 200;

ActionTraits moveTraits()
{
    ActionTraits traits;
    traits.actionNumber = 8;
    traits.settingsSection = QStringLiteral("frmMove");
    traits.restoreAt = RestoreAt::FirstActivation;
    return traits;
}

QLineEdit* lockedBox(QWidget* parent, const QString& text = {})
{
    auto* box = new QLineEdit(text, parent);
    box->setReadOnly(true);
    return box;
}

// The selection shows also while the box has no focus.
void keepSelectionVisible(QLineEdit* box)
{
    QPalette palette = box->palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    box->setPalette(palette);
}

// Selects characters `first` to `last` (from 1) of the box; a pair outside the basic plane
// is one character.
void selectCharacters(QLineEdit* box, int first, int last)
{
    // Qt selects by UTF-16 units, so both ends are converted. If the first character is a
    // surrogate pair, characters 2 to 3 start at unit 2 and end at unit 4: a selection of length
    // 2.
    const QString text = box->text();
    const int start = int(unitsBefore(text, first - 1));
    box->setSelection(start, int(unitsBefore(text, last)) - start);
}

int boxNumber(const QLineEdit* box)
{
    // Text that is no number gives 0, which sampleChanged then lifts to 1 for the block's ends.
    return box->text().toInt();
}

} // namespace

frmMove::frmMove()
    : ActionDialog(QStringLiteral("frmMove"), moveTraits())
{
    // The controls are built before they are connected, so the starting ranges and values set
    // there trigger no preview.
    buildControls();
    connectControls();
}

void frmMove::buildControls()
{
    auto* lblName = addControl(new QLabel(this), "lblName");
    setControlTag(lblName, QStringLiteral("FrmOpen"));
    m_txtFileName = addControl(lockedBox(this), "txtFileName");
    m_txtFileName->setMinimumWidth(320);
    keepSelectionVisible(m_txtFileName);
    m_vScroll1 = addControl(new QScrollBar(Qt::Vertical, this), "VScroll1");
    // The bar counts from 1 while rows count from 0, so its users subtract 1.
    m_vScroll1->setRange(1, 1);
    m_vScroll1->setFixedHeight(m_txtFileName->sizeHint().height());
    auto* lblChr = addControl(new QLabel(this), "lblChr");
    setControlTag(lblChr, QStringLiteral("FrmPos"));
    m_txtFrom = addControl(lockedBox(this, QStringLiteral("1")), "txtFrom");
    m_txtTo = addControl(lockedBox(this, QStringLiteral("1")), "txtTo");
    m_hScroll1 = addControl(new QScrollBar(Qt::Horizontal, this), "HScroll1");
    m_hScroll1->setRange(-OffsetLimit, OffsetLimit);
    m_hScroll1->setValue(0);
    m_txtPos = addControl(lockedBox(this, QStringLiteral("0")), "txtPos");
    m_txtPreview = addControl(lockedBox(this), "txtPreview");
    keepSelectionVisible(m_txtPreview);
    m_chkAdd2All = addControl(new QCheckBox(this), "chkAdd2All");
    m_chkAdd2All->setChecked(true);
    for (QLineEdit* box : {m_txtFrom, m_txtTo, m_txtPos})
        box->setFixedWidth(56);

    auto* grid = new QGridLayout;
    grid->addWidget(lblName, 0, 0);
    grid->addWidget(m_txtFileName, 0, 1, 1, 3);
    grid->addWidget(m_vScroll1, 0, 4);
    auto* block = new QHBoxLayout;
    block->addWidget(m_txtFrom);
    block->addWidget(m_txtTo);
    block->addStretch();
    grid->addWidget(lblChr, 1, 0);
    grid->addLayout(block, 1, 1, 1, 3);
    auto* lblMoveTo = addControl(new QLabel(this), "lblMoveTo");
    lblMoveTo->setBuddy(m_hScroll1);
    grid->addWidget(lblMoveTo, 2, 0);
    grid->addWidget(m_txtPos, 2, 1);
    grid->addWidget(m_hScroll1, 2, 2, 1, 2);
    grid->addWidget(addControl(new QLabel(this), "lblPre"), 3, 0);
    grid->addWidget(m_txtPreview, 3, 1, 1, 3);
    grid->addWidget(m_chkAdd2All, 4, 0, 1, 4);
    grid->setColumnStretch(3, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(createStandardButtons());
}

void frmMove::connectControls()
{
    // While the frame restores stored values, changes are ignored here; formActivate calls
    // sampleChanged once afterwards, when all values are in place.
    connect(m_vScroll1, &QScrollBar::valueChanged, this, [this] {
        if (!m_restoring)
            sampleChanged();
    });
    // The link runs one way, from bar to box and from the box's textChanged to the preview. A text
    // put straight into the box does not move the bar.
    connect(m_hScroll1, &QScrollBar::valueChanged, this,
        [this](int value) { m_txtPos->setText(QString::number(value)); });
    connect(m_txtPos, &QLineEdit::textChanged, this, [this] {
        if (!m_restoring)
            showMovePreview();
    });
    m_txtFileName->installEventFilter(this);
    m_txtPreview->installEventFilter(this);
}

void frmMove::prepareDialog()
{
    ActionContext* context = actionContext();
    const int rows = context ? context->fileList().rowCount() : 0;
    // An empty list still gets the range 1 to 1; sampleName then finds no row 0 and returns an
    // empty name.
    m_vScroll1->setRange(1, std::max(1, rows));
    m_vScroll1->setValue(1);
    m_txtFileName->setText(sampleName(0));
}

// An empty result also covers a missing context and a row outside the list. takeSelection reads it
// as "no block" and turns OK and Apply off.
QString frmMove::sampleName(int row) const
{
    ActionContext* context = actionContext();
    if (!context || row < 0 || row >= context->fileList().rowCount())
        return {};
    return getNameWithoutExt(context->fileList().row(row).newName());
}

void frmMove::formActivate()
{
    // Every activation takes the texts and the sample anew; the frame restores the values,
    // prefixes the caption and plays OK on the first one.
    setLanguage(*this);
    if (isFirstActivation()) {
        // The restored numbers arrive one by one, and a preview in between would mix new values
        // with old ones.
        m_restoring = true;
        ActionDialog::formActivate();
        m_restoring = false;
    } else if (const int mode = scriptState().intScriptMode; mode == 1 || mode == 2) {
        // The base activation is not called again, so the script prefix is put before the caption
        // here.
        setWindowTitle(getLngText(QStringLiteral("FrmScript"), QStringLiteral("FrmRunCaption"))
            + QStringLiteral(": ") + windowTitle());
        cmdOK()->setFocus(Qt::OtherFocusReason);
    }
    sampleChanged();
    // A played step without a block to move (no rows, or no name part) is skipped, so that a
    // script running by itself does not wait for a user.
    if (scriptState().intScriptMode == 1 && m_from < 1) {
        if (playsUnattended())
            noteSkippedStep(getLngText(QStringLiteral("Messages"), QStringLiteral("MsgScriptNoBlock")));
        // The unload is queued, so it runs from the event loop after this activation has returned
        // instead of in the middle of it.
        QMetaObject::invokeMethod(
            this, [this] { unload(); }, Qt::QueuedConnection);
    }
}

void frmMove::sampleChanged()
{
    const QString sample = sampleName(m_vScroll1->value() - 1);
    m_txtFileName->setText(sample);
    m_txtFileName->setFocus(Qt::OtherFocusReason);
    const int length = int(characterCount(sample));
    // The old block is fitted to the new name: a block from 4 to 8 becomes 4 to 5 in a name of
    // five characters. The inner std::max calls keep the upper limit from falling below the lower
    // one, which std::clamp requires; for an empty name both ends become 1 and the selection below
    // has length 0.
    const int from = std::clamp(boxNumber(m_txtFrom), 1, std::max(1, length));
    const int to = std::clamp(boxNumber(m_txtTo), from, std::max(from, length));
    selectCharacters(m_txtFileName, from, std::min(to, length));
    // A bar standing elsewhere sets the offset box back to 0 through its signal. A bar already at
    // 0 emits nothing, so an offset restored into the box survives this line and is limited in
    // takeSelection.
    m_hScroll1->setValue(0);
    takeSelection();
}

void frmMove::takeSelection()
{
    const QString sample = m_txtFileName->text();
    // A sample without a name part has no block to move.
    if (sample.isEmpty()) {
        m_txtPreview->clear();
        // With m_from at 0, callEngine does nothing and formActivate can tell that a script step
        // has no block.
        m_from = m_to = m_target = 0;
        offerApply(false);
        return;
    }
    // The box selects UTF-16 units, the move counts characters.
    const int characters = int(characterCount(sample));
    const int startUnit = m_txtFileName->selectionStart();
    int from = 0;
    int to = 0;
    if (startUnit < 0 || m_txtFileName->selectedText().isEmpty()) {
        // Without a selection the character after the caret becomes the block, or the last one if
        // the caret is at the end. In "abc" a caret at 0 gives character 1, and a caret at 3 gives
        // min(3, 2) + 1 = 3.
        from = std::min(int(charactersBefore(sample, m_txtFileName->cursorPosition())), characters - 1) + 1;
        to = from;
        selectCharacters(m_txtFileName, from, to);
    } else {
        // In "abcdef" with "cd" selected, two characters stand before the start and four before
        // the end, so the block is 3 to 4.
        from = int(charactersBefore(sample, startUnit)) + 1;
        to = int(charactersBefore(sample, startUnit + m_txtFileName->selectedText().size()));
    }
    // Both numbers must be in their boxes before the preview below, which reads them from there.
    m_txtFrom->setText(QString::number(from));
    m_txtTo->setText(QString::number(to));
    m_txtFileName->setFocus(Qt::OtherFocusReason);
    // The limits keep the whole block inside the name: for characters 3 to 4 of six, the offset
    // runs from -2 to 2. They always include 0, the bar's resting place.
    const int lowest = 1 - from;
    const int highest = characters - to;
    m_hScroll1->setRange(lowest, highest);
    // An offset restored from the settings or a step may not fit this sample's block.
    const int offset = boxNumber(m_txtPos);
    // The offset is read after setRange, because a bar pushed back into its new range has already
    // rewritten the box. Correcting the text previews by itself; the call below serves the case
    // where nothing changed.
    if (const int held = std::clamp(offset, lowest, highest); held != offset)
        m_txtPos->setText(QString::number(held));
    offerApply(true);
    showMovePreview();
}

void frmMove::showMovePreview()
{
    const QString sample = m_txtFileName->text();
    if (sample.isEmpty())
        return;
    m_from = boxNumber(m_txtFrom);
    m_to = boxNumber(m_txtTo);
    // The target is the number the block's first character has after the move. Block 3 to 4 with
    // offset 2 gives target 5, and characters 5 to 6 are highlighted in the preview.
    m_target = boxNumber(m_txtPos) + m_from;
    m_txtPreview->setText(movedCharacters(sample, m_from, m_to, m_target));
    selectCharacters(m_txtPreview, m_target, m_target + m_to - m_from);
}

void frmMove::offerApply(bool movable)
{
    cmdOK()->setEnabled(movable);
    // Some forms of the dialog may have no Apply button, so the pointer is tested first.
    if (cmdApply())
        cmdApply()->setEnabled(movable);
}

bool frmMove::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The block is taken when the mouse button or key is released, once the selection has its
    // final extent. The event still goes on to the base class.
    if (watched == m_txtFileName && (type == QEvent::MouseButtonRelease || type == QEvent::KeyRelease)) {
        takeSelection();
    } else if (watched == m_txtPreview
        && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick
            || type == QEvent::KeyRelease || type == QEvent::FocusIn)) {
        // The preview cannot be edited: it shows the move anew and hands the focus back.
        showMovePreview();
        m_txtFileName->setFocus(Qt::OtherFocusReason);
        // Mouse and key events end here, so they cannot change the highlighted block. FocusIn is
        // passed on to the box.
        return type != QEvent::FocusIn;
    }
    return ActionDialog::eventFilter(watched, event);
}

void frmMove::callEngine(ActionContext& context)
{
    if (m_from < 1)
        return;
    // The box decides between the whole apply scope and the sample row alone, given by its index
    // from 0.
    const int row = m_chkAdd2All->isChecked() ? EveryRowInScope : m_vScroll1->value() - 1;
    applyMove(
        context.fileList(), applyScopeOf(context), m_from, m_to, m_target, row, applyEnvironmentOf(context));
}

} // namespace kalvo
