/*
 * Collects what to look for and what to put in its place, and passes both to the replace engine as
 * one request. Three option groups steer the dialog: what to replace, which positions, and replace
 * or remove. analyzeOptBtn enables the controls that fit the chosen options, and the option
 * numbers it tests are also cast to the engine's enums, so the order of the buttons in each group
 * matters. checkInput puts the range in order and refuses empty texts, readControls fills
 * m_request, and callEngine relies on that request being filled.
 */
#include "dialogs/ui/frmReplace.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/language.h"
#include "app/ui/control_helpers.h"
#include "controls/ui/NameTextBox.h"
#include "controls/ui/NumberBox.h"
#include "controls/ui/OptionCaption.h"
#include "dialogs/ActionContext.h"
#include "dialogs/action_values.h"
#include "dialogs/ui/detail/DialogParts.h"
#include "dialogs/ui/frmPos.h"

namespace kalvo {

namespace {

ActionTraits replaceTraits()
{
    ActionTraits traits;
    traits.actionNumber = 6;
    traits.settingsSection = QStringLiteral("frmReplace");
    return traits;
}

QFrame* framed(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    return frame;
}

} // namespace

frmReplace::frmReplace()
    : ActionDialog(QStringLiteral("frmReplace"), replaceTraits())
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildWhatFrame());
    layout->addWidget(buildReplaceFrame());
    layout->addLayout(createStandardButtons());
}

QWidget* frmReplace::buildWhatFrame()
{
    QFrame* frame = framed(this);
    m_opttxt2Repl = addControl(new QRadioButton(frame), "opttxt2Repl");
    m_txtToRep = addControl(new NameTextBox(NameFilter::FileName, frame), "txtToRep");
    m_optChr2Repl = addControl(new QRadioButton(frame), "optChr2Repl");
    QWidget* positions = buildPositionRows(frame);
    m_optFollowingChr = addControl(new QRadioButton(frame), "optFollowingChr", 3);
    m_optAllChrExcept = addControl(new QRadioButton(frame), "optAllChrExcept", 2);
    m_cmbRemove = addControl(new QComboBox(frame), "cmbRemove");
    m_chkExceptions = addControl(new QCheckBox(frame), "chkExceptions");
    m_txtExceptions = addControl(new QLineEdit(frame), "txtExceptions");
    // Follows the check box alone; analyzeOptBtn also takes the first option group into account.
    connect(m_chkExceptions, &QCheckBox::toggled, m_txtExceptions, &QWidget::setEnabled);
    // Checked before the group exists, so analyzeOptBtn does not run while m_what and the controls
    // built later are still null.
    m_opttxt2Repl->setChecked(true);
    // The options count from 1 in this order: 1 text, 2 characters by position, 3 and 4 the two
    // class options. analyzeOptBtn tests these numbers and readControls casts them to ReplaceMode,
    // so reordering the list changes what a choice means.
    m_what = detail::groupOptions(this, {m_opttxt2Repl, m_optChr2Repl, m_optFollowingChr, m_optAllChrExcept},
        [this](int) { analyzeOptBtn(1); });

    auto* grid = new QGridLayout(frame);
    grid->addWidget(m_opttxt2Repl, 0, 0);
    grid->addWidget(m_txtToRep, 0, 1, 1, 2);
    grid->addWidget(m_optChr2Repl, 1, 0, 1, 3);
    grid->addWidget(positions, 2, 0, 1, 3);
    grid->addWidget(m_optFollowingChr, 3, 0, 1, 3);
    grid->addWidget(m_optAllChrExcept, 4, 0, 1, 3);
    grid->addWidget(m_cmbRemove, 5, 1, 1, 2);
    grid->addWidget(m_chkExceptions, 6, 1);
    grid->addWidget(m_txtExceptions, 6, 2);
    grid->setColumnMinimumWidth(0, 24);
    grid->setColumnStretch(2, 1);
    return frame;
}

QWidget* frmReplace::buildPositionRows(QWidget* parent)
{
    // A parent and a button group of their own keep these three radio buttons from unchecking the
    // four in the outer frame.
    auto* rows = new QWidget(parent);
    m_optChrFirst = addControl(new QRadioButton(rows), "optChrFirst");
    m_optChrLast = addControl(new QRadioButton(rows), "optChrLast");
    m_optChrFromTo = addControl(new QRadioButton(rows), "optChrFromTo");
    // The first and last boxes share their control names and differ by index 0 and 1; the from and
    // to boxes have names of their own and no index.
    m_first = new NumberBox(*this, QStringLiteral("txtPos"), QStringLiteral("VScroll1"), CountRule, rows, 0);
    m_first->setObjectName(QStringLiteral("FramePos(0)"));
    m_last = new NumberBox(*this, QStringLiteral("txtPos"), QStringLiteral("VScroll1"), CountRule, rows, 1);
    m_last->setObjectName(QStringLiteral("FramePos(1)"));
    m_from = new NumberBox(*this, QStringLiteral("txtFrom"), QStringLiteral("VScrollVon"), CountRule, rows);
    m_from->setObjectName(QStringLiteral("FrameVon"));
    m_to = new NumberBox(*this, QStringLiteral("txtTo"), QStringLiteral("VScrollBis"), CountRule, rows);
    m_to->setObjectName(QStringLiteral("FrameBis"));
    // Same order as the options in m_positions, so option n has its caption in grid row n - 1.
    m_positionRows
        = {new OptionCaption(m_optChrFirst, {m_first}, rows), new OptionCaption(m_optChrLast, {m_last}, rows),
            new OptionCaption(m_optChrFromTo, {m_from, m_to}, rows)};
    m_cmdGetPos = detail::createGetPosButton(*this, rows);
    connect(m_cmdGetPos, &QPushButton::clicked, this, [this] { cmdGetPosClick(); });
    m_optChrFirst->setChecked(true);
    m_positions = detail::groupOptions(
        this, {m_optChrFirst, m_optChrLast, m_optChrFromTo}, [this](int) { analyzeOptBtn(2); });

    // Kept as a member because analyzeOptBtn moves the position button within this grid.
    m_positionGrid = new QGridLayout(rows);
    m_positionGrid->setContentsMargins(24, 0, 0, 0);
    for (int row = 0; row < 3; ++row)
        m_positionGrid->addWidget(m_positionRows[std::size_t(row)], row, 0);
    m_positionGrid->addWidget(m_cmdGetPos, 0, 1);
    return rows;
}

QWidget* frmReplace::buildReplaceFrame()
{
    QFrame* frame = framed(this);
    m_optReplace = addControl(new QRadioButton(frame), "optReplace");
    m_txtRepBy = addControl(new NameTextBox(NameFilter::FileName, frame), "txtRepBy");
    // Needs m_txtRepBy to exist already, as the menu is created for that box.
    m_cmdSelectEntry = detail::createPlaceholderMenu(*this, frame, m_txtRepBy);
    m_optRemove = addControl(new QRadioButton(frame), "optRemove");
    m_optReplace->setChecked(true);
    // Option 1 is replace and option 2 is remove; checkInput and readControls test for these
    // numbers.
    m_replaceBy = detail::groupOptions(this, {m_optReplace, m_optRemove}, [this](int) { analyzeOptBtn(3); });
    auto* grid = new QGridLayout(frame);
    grid->addWidget(m_optReplace, 0, 0);
    grid->addWidget(m_txtRepBy, 0, 1);
    grid->addWidget(m_cmdSelectEntry, 0, 2);
    grid->addWidget(m_optRemove, 1, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    return frame;
}

void frmReplace::prepareDialog()
{
    for (OptionCaption* row : m_positionRows)
        row->placeBoxes();
    fillClasses();
    // Group 1 carries on into group 2, so only group 3 needs a call of its own.
    analyzeOptBtn(1);
    analyzeOptBtn(3);
    // The locked boxes start enabled; only their bars follow the options until then.
    for (QWidget* box : {m_first->textBox(), m_last->textBox(), m_from->textBox(), m_to->textBox()})
        box->setEnabled(true);
}

// The classes stay in the order of their meaning, so a stored index names the same class
// in every language; the one whose name sorts first is chosen, as in a sorted list.
void frmReplace::fillClasses()
{
    m_cmbRemove->clear();
    QCollator collator;
    int firstSorted = 0;
    // The class number is stored as entry data and the index is one less. If the three names are
    // C, A, B, the loop starts with C at 0, moves to 1 because A sorts before C, and stays there
    // because B does not sort before A.
    for (int cls = 1; cls <= 3; ++cls) {
        m_cmbRemove->addItem(getLngText(formName(), QStringLiteral("cmbremove%1").arg(cls)), cls);
        if (collator.compare(m_cmbRemove->itemText(cls - 1), m_cmbRemove->itemText(firstSorted)) < 0)
            firstSorted = cls - 1;
    }
    m_cmbRemove->setCurrentIndex(firstSorted);
}

void frmReplace::analyzeOptBtn(int group)
{
    // Read for each group, because the position boxes depend on the first group's choice even when
    // only the second one changed.
    const int what = detail::chosenOption(*m_what);
    if (group == 1) {
        m_txtToRep->setEnabled(what == 1);
        kalvo::setEnabled(what == 2, {m_optChrFirst, m_optChrLast, m_optChrFromTo, m_cmdGetPos});
        kalvo::setEnabled(what >= 3, {m_cmbRemove, m_chkExceptions});
        m_txtExceptions->setEnabled(what >= 3 && m_chkExceptions->isChecked());
        // A change of the first group also decides whether the position boxes are usable, so the
        // second group's rules run next.
        group = 2;
    }
    if (group == 2) {
        const int sub = detail::chosenOption(*m_positions);
        const NumberBox* boxes[] = {m_first, m_last, m_from, m_to};
        // All four pairs are switched off first. They stay off unless characters by position is
        // chosen, and then only the box or boxes of the chosen row come back.
        for (const NumberBox* box : boxes) {
            box->textBox()->setEnabled(false);
            box->scrollBar()->setEnabled(false);
        }
        // Adding a widget that is already in the grid moves it, so the button follows the chosen
        // option: option 3 puts it in row 2.
        m_positionGrid->addWidget(m_cmdGetPos, sub - 1, 1);
        if (what == 2) {
            for (const NumberBox* box : boxes) {
                const bool chosen = (sub == 1 && box == m_first) || (sub == 2 && box == m_last)
                    || (sub == 3 && (box == m_from || box == m_to));
                box->textBox()->setEnabled(chosen);
                box->scrollBar()->setEnabled(chosen);
            }
        }
    }
    if (group == 3)
        kalvo::setEnabled(detail::chosenOption(*m_replaceBy) == 1, {m_txtRepBy, m_cmdSelectEntry});
}

// Swaps the bounds if they are reversed: from 7 to 3 becomes from 3 to 7. Equal bounds stay as
// they are.
void frmReplace::putRangeInOrder()
{
    if (m_to->number() >= m_from->number())
        return;
    // Saved first, because the next line overwrites the from box.
    const int from = m_from->number();
    m_from->setNumber(m_to->number());
    m_to->setNumber(from);
}

void frmReplace::cmdGetPosClick()
{
    switch (detail::chosenOption(*m_positions)) {
    case 1:
        return showPositionPicker(QStringLiteral("GetFirst"), {m_first, nullptr, nullptr, nullptr});
    case 2:
        return showPositionPicker(QStringLiteral("GetLast"), {m_last, nullptr, nullptr, nullptr});
    default:
        // The picker gets the two boxes as a range, so they are put in order before it opens.
        putRangeInOrder();
        return showPositionPicker(QStringLiteral("GetFromTo"), {nullptr, nullptr, m_from, m_to});
    }
}

bool frmReplace::checkInput()
{
    putRangeInOrder();
    // An empty search text matters only for option 1; for the class options readControls fills
    // this box itself.
    if (detail::chosenOption(*m_what) == 1 && m_txtToRep->text().isEmpty()) {
        refuseInput(QStringLiteral("MsgText09"), m_txtToRep);
        return false;
    }
    // An empty replacement is refused here, so deleting text has to be chosen through the remove
    // option.
    if (detail::chosenOption(*m_replaceBy) == 1 && m_txtRepBy->text().isEmpty()) {
        refuseInput(QStringLiteral("MsgText10"), m_txtRepBy);
        return false;
    }
    return true;
}

// The boxes show what was used: the search set of a class, an empty replacement for remove.
bool frmReplace::readControls()
{
    const int what = detail::chosenOption(*m_what);
    if (what >= 3) {
        // The entry data is the class number from fillClasses, which does not depend on the
        // language of the texts.
        QString set = replaceClassSet(static_cast<ReplaceClass>(m_cmbRemove->currentData().toInt()));
        if (m_chkExceptions->isChecked())
            set = withoutExceptions(set, m_txtExceptions->text());
        m_txtToRep->setText(set);
    }
    if (detail::chosenOption(*m_replaceBy) == 2)
        m_txtRepBy->clear();
    // Read only after the boxes were updated above; any earlier and the request would miss the
    // class set or keep a replacement meant to be removed.
    m_request.find = m_txtToRep->text();
    m_request.replacement = m_txtRepBy->text();
    m_request.mode = static_cast<ReplaceMode>(what);
    m_request.positions = static_cast<ReplacePositions>(detail::chosenOption(*m_positions));
    // The names cross over here: the request's first and last are the bounds of the from-to range,
    // while the boxes m_first and m_last supply countFirst and countLast.
    m_request.first = m_from->number();
    m_request.last = m_to->number();
    m_request.countFirst = m_first->number();
    m_request.countLast = m_last->number();
    return true;
}

void frmReplace::callEngine(ActionContext& context)
{
    // Uses m_request as readControls left it and reads no control itself.
    applyReplace(context.fileList(), applyScopeOf(context), m_request, engineEnvironment(context));
}

} // namespace kalvo
