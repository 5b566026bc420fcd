/*
 * Builds the numbering dialog and turns its controls into the request that the numbering engine
 * works from. The constructor creates three frames, each wiring its own signals; the two prepare
 * methods then fill the lists and set the starting state. While the user types, the decimal start
 * box and its mirror in the chosen number system keep each other up to date through their text
 * signals. For an apply, checkInput stores the parsed start and step in m_request and readControls
 * adds the other choices; callEngine passes m_request on as it stands, so it depends on both
 * having run.
 */
#include "dialogs/ui/frmNumber.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/AppState.h"
#include "app/language.h"
#include "app/ui/control_helpers.h"
#include "controls/ui/NameTextBox.h"
#include "controls/ui/NumberBox.h"
#include "core/number_systems.h"
#include "dialogs/ActionContext.h"
#include "dialogs/action_values.h"
#include "dialogs/ui/detail/DialogParts.h"
#include "dialogs/ui/frmPos.h"
#include "platform/ui/ControlRegistry.h"

namespace kalvo {

namespace {

ActionTraits numberTraits()
{
    ActionTraits traits;
    traits.actionNumber = 1;
    traits.settingsSection = QStringLiteral("frmNumber");
    traits.restoreAt = RestoreAt::FirstActivation;
    return traits;
}

// The box is sized in its own font for a minus and eight digits, plus 12 pixels of slack. Eight
// digits leave room for values the program writes, such as 16777215, which are longer than what
// may be typed.
QLineEdit* numberBox(Form& form, QWidget* parent, const char* name)
{
    auto* box = form.addControl(new QLineEdit(QStringLiteral("1"), parent), name);
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("-00000000")) + 12);
    return box;
}

} // namespace

// The frames must all exist before an option is checked: positionChosen, wired in the position
// frame, also uses m_chkReplace from the replace frame. That is why the first option is checked in
// prepareDialog and not while building.
frmNumber::frmNumber()
    : ActionDialog(QStringLiteral("frmNumber"), numberTraits())
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildNumberFrame());
    layout->addWidget(buildPositionFrame());
    layout->addWidget(buildReplaceFrame());
    layout->addLayout(createStandardButtons());
}

QWidget* frmNumber::buildNumberFrame()
{
    auto* frame = addControl(new QGroupBox(this), "fraNumberOptions");
    m_cmbNumberWith = addControl(new QComboBox(frame), "cmbNumberWith");
    m_txtInit = numberBox(*this, frame, "txtInit");
    m_lbl1 = addControl(new QLabel(frame), "lbl1");
    m_txtInitFormat = numberBox(*this, frame, "txtInitFormat");
    m_txtInc = numberBox(*this, frame, "txtInc");
    m_cmbAnz = addControl(new QComboBox(frame), "cmbAnz");
    m_chkRandom = addControl(new QCheckBox(frame), "chkRandom");
    // The filter is what limits typing in these boxes; a number box added later needs it too, and
    // a place in the test at the top of eventFilter.
    for (QLineEdit* box : {m_txtInit, m_txtInitFormat, m_txtInc})
        box->installEventFilter(this);
    // This signal also comes when the index is set by code, so the mirror follows such a change as
    // well as a choice by the user.
    connect(m_cmbNumberWith, &QComboBox::currentIndexChanged, this, [this] { numberSystemChosen(); });
    connect(m_txtInit, &QLineEdit::textChanged, this, [this] { startValueChanged(); });
    connect(m_txtInitFormat, &QLineEdit::textChanged, this, [this] { mirroredValueChanged(); });

    auto* grid = new QGridLayout(frame);
    // The place in this array is the grid row, so its order must match the addWidget calls below.
    // The random check box in row 4 carries its own text and has no entry.
    const std::pair<const char*, QWidget*> labels[] = {{"lblNumberWith", m_cmbNumberWith},
        {"lblInitVal", m_txtInit}, {"lblInc", m_txtInc}, {"lblFillUp", m_cmbAnz}};
    for (int row = 0; row < 4; ++row) {
        auto* label = addControl(new QLabel(frame), labels[row].first);
        label->setBuddy(labels[row].second);
        grid->addWidget(label, row, 0);
    }
    grid->addWidget(m_cmbNumberWith, 0, 1, 1, 3);
    grid->addWidget(m_txtInit, 1, 1);
    grid->addWidget(m_lbl1, 1, 2);
    grid->addWidget(m_txtInitFormat, 1, 3);
    grid->addWidget(m_txtInc, 2, 1);
    grid->addWidget(m_cmbAnz, 3, 1);
    grid->addWidget(m_chkRandom, 4, 0, 1, 4);
    grid->setColumnStretch(3, 1);
    return frame;
}

QWidget* frmNumber::buildPositionFrame()
{
    auto* frame = addControl(new QGroupBox(this), "fraPosition");
    m_optPrefix = addControl(new QRadioButton(frame), "optPrefix");
    m_optSuffix = addControl(new QRadioButton(frame), "optSuffix");
    m_optInsertAt = addControl(new QRadioButton(frame), "optInsertAt");
    setControlTag(m_optInsertAt, QStringLiteral("frmInsert"));
    m_position
        = new NumberBox(*this, QStringLiteral("txtPos"), QStringLiteral("VScroll1"), PositionRule, frame);
    m_cmdGetPos = detail::createGetPosButton(*this, frame);
    m_cmbAlign = addControl(new QComboBox(frame), "cmbAlign");
    setControlTag(m_cmbAlign, QStringLiteral("cmbItem1|frmInsert"));
    connect(m_cmdGetPos, &QPushButton::clicked, this, [this] {
        // The tag is none of the three mode names frmPos tests for, so the picker falls back to
        // picking a single position. The last two targets belong to its range mode and stay null.
        showPositionPicker(QStringLiteral("frmNumber.txtPos"), {m_position, m_cmbAlign, nullptr, nullptr});
    });
    // The order of this list gives the option numbers: 1 is prefix, 2 suffix and 3 insert at.
    // positionChosen and readControls compare against them.
    m_where = detail::groupOptions(
        this, {m_optPrefix, m_optSuffix, m_optInsertAt}, [this](int option) { positionChosen(option); });

    auto* insertRow = new QHBoxLayout;
    insertRow->addWidget(m_optInsertAt);
    insertRow->addWidget(m_position);
    insertRow->addWidget(m_cmdGetPos);
    insertRow->addWidget(m_cmbAlign, 1);
    auto* column = new QVBoxLayout(frame);
    column->addWidget(m_optPrefix);
    column->addWidget(m_optSuffix);
    column->addLayout(insertRow);
    return frame;
}

QWidget* frmNumber::buildReplaceFrame()
{
    auto* frame = addControl(new QGroupBox(this), "fraReplace");
    m_chkIntChr = addControl(new QCheckBox(frame), "chkIntChr");
    m_cmbIChr = addControl(new QComboBox(frame), "cmbIChr");
    m_chkReplace = addControl(new QCheckBox(frame), "chkReplace");
    m_txtRepName = addControl(new NameTextBox(NameFilter::FileName, frame), "txtRepName");
    connect(m_chkIntChr, &QCheckBox::toggled, m_cmbIChr, &QWidget::setEnabled);
    connect(m_chkReplace, &QCheckBox::toggled, m_txtRepName, &QWidget::setEnabled);
    auto* grid = new QGridLayout(frame);
    grid->addWidget(m_chkIntChr, 0, 0);
    grid->addWidget(m_cmbIChr, 0, 1);
    grid->addWidget(m_chkReplace, 1, 0);
    grid->addWidget(m_txtRepName, 1, 1);
    grid->setColumnStretch(1, 1);
    return frame;
}

void frmNumber::prepareBeforeTranslation()
{
    fillList(m_cmbIChr, separatorListItems(getLngText(formName(), QStringLiteral("cmbBlank"))), 1);
    // Index 0 is "auto" and index n stands for n digits, up to 15. checkInput and readControls use
    // the index itself as the width, so nothing may be put in front of or between these entries.
    QString digits = QStringLiteral("auto");
    for (int i = 1; i <= 15; ++i)
        digits += u'|' + QString::number(i);
    fillList(m_cmbAnz, digits, 1);
}

void frmNumber::prepareDialog()
{
    m_optPrefix->setChecked(true);
    positionChosen(1);
    // Both check boxes start unticked and toggled reports changes alone, so the fields they
    // control have to be disabled by hand once.
    m_cmbIChr->setEnabled(false);
    m_txtRepName->setEnabled(false);
    numberSystemChosen();
}

int frmNumber::system() const
{
    // A list without a selection has index -1, which is treated as the first system so that the
    // result can serve as an index.
    return qMax(0, m_cmbNumberWith->currentIndex());
}

QString frmNumber::charSet() const
{
    const QStringList& sets = appState().arrCharSets;
    // With no set for the system the result is empty, and numberKey then accepts no character but
    // the minus in the mirrored box.
    return system() < sets.size() ? sets.at(system()) : QString();
}

void frmNumber::numberSystemChosen()
{
    const bool decimal = system() == NumberSystem::Decimal;
    kalvo::setVisible(!decimal, {m_lbl1, m_txtInitFormat});
    // Hexadecimal start values carry no sign, and numberKey refuses the minus for them too. A
    // start of -12 becomes 12 here.
    if (system() == NumberSystem::Hexadecimal)
        m_txtInit->setText(QString(m_txtInit->text()).remove(u'-'));
    // This has to follow the removal above, which can turn a lone minus into an empty box.
    if (m_txtInit->text().isEmpty() || m_txtInit->text() == u"-")
        m_txtInit->setText(QStringLiteral("1"));
    bool ok = false;
    const int start = m_txtInit->text().toInt(&ok);
    // The mirror is written directly because a change of system alone leaves the decimal text as
    // it was, and then startValueChanged does not run.
    m_txtInitFormat->setText(ok ? numberToText(start, system()) : QString());
}

// Inserting inside the name and replacing the name exclude each other. Clearing the tick also
// disables the replacement name through its toggled signal; going back to prefix or suffix enables
// the check box but does not restore the tick.
void frmNumber::positionChosen(int option)
{
    const bool insertAt = option == 3;
    kalvo::setEnabled(insertAt, {m_position->textBox(), m_position->scrollBar(), m_cmdGetPos, m_cmbAlign});
    if (insertAt)
        m_chkReplace->setChecked(false);
    m_chkReplace->setEnabled(!insertAt);
}

// The decimal box is the master; the mirrored box shows it in the chosen system. The
// equality tests end the mutual updates; each box keeps its caret.
void frmNumber::startValueChanged()
{
    bool ok = false;
    // An empty box, a lone minus or a number beyond 32 bits fails to parse, and the mirror is then
    // emptied.
    const int start = m_txtInit->text().toInt(&ok);
    const QString shown = ok ? numberToText(start, system()) : QString();
    if (m_txtInitFormat->text() == shown)
        return;
    // setText moves the caret to the end, so it is kept and put back, cut to the new length: caret
    // 4 in a text that shrinks to two characters ends at 2.
    const int caret = m_txtInitFormat->cursorPosition();
    m_txtInitFormat->setText(shown);
    m_txtInitFormat->setCursorPosition(qMin(caret, int(shown.size())));
}

void frmNumber::mirroredValueChanged()
{
    // checkInput reads the start from the decimal box, so what is typed in the mirror reaches the
    // engine through this conversion.
    const QString value = startValueText(m_txtInitFormat->text(), system(), charSet());
    if (m_txtInit->text() == value)
        return;
    const int caret = m_txtInit->cursorPosition();
    m_txtInit->setText(value);
    m_txtInit->setCursorPosition(qMin(caret, int(value.size())));
}

bool frmNumber::checkInput()
{
    const std::optional<std::int32_t> start = startOrStepValue(m_txtInit->text());
    if (!start) {
        refuseInput(QStringLiteral("MsgNumberNotWhole"), m_txtInit);
        return false;
    }
    const std::optional<std::int32_t> step = startOrStepValue(m_txtInc->text());
    if (!step) {
        refuseInput(QStringLiteral("MsgNumberNotWhole"), m_txtInc);
        return false;
    }
    ActionContext* context = actionContext();
    const int rows = context ? rowsInScope(context->fileList(), applyScopeOf(*context)) : 0;
    // Start and step may each be valid while a later row's number is not, so the whole series is
    // tried: start 1, step 10 and five rows run up to 41. Without a context the row count is 0.
    if (!numberTexts(*start, *step, rows, system(), m_cmbAnz->currentIndex())) {
        refuseInput(QStringLiteral("MsgNumberRange"), m_txtInc);
        return false;
    }
    // The request is changed after all tests have passed, so a refused input leaves its earlier
    // start and step in place.
    m_request.start = *start;
    m_request.step = *step;
    return true;
}

// A prefix is the number after no character from the start, a suffix after none from the
// end; the position controls keep these values, after the stored ones were kept.
bool frmNumber::readControls()
{
    const int where = detail::chosenOption(*m_where);
    // Prefix and suffix are expressed through the position controls, so this must come before
    // those are read below. For a suffix the request gets position 0 with fromEnd true.
    if (where != 3) {
        m_position->setNumber(0);
        m_cmbAlign->setCurrentIndex(where == 1 ? 0 : 1);
    }
    m_request.system = system();
    m_request.width = qMax(0, m_cmbAnz->currentIndex());
    m_request.shuffle = m_chkRandom->isChecked();
    m_request.position = m_position->number();
    m_request.fromEnd = m_cmbAlign->currentIndex() == 1;
    m_request.separator
        = separatorText(m_chkIntChr->isChecked(), m_cmbIChr->currentIndex(), m_cmbIChr->currentText());
    m_request.replaceName = m_chkReplace->isChecked();
    m_request.replacementName = m_txtRepName->text();
    return true;
}

void frmNumber::callEngine(ActionContext& context)
{
    // The scope comes from the same applyScopeOf call that checkInput counts rows with; if the two
    // differed, the range test would cover other rows than those numbered.
    applyNumbering(context.fileList(), applyScopeOf(context), m_request, engineEnvironment(context));
}

} // namespace kalvo
