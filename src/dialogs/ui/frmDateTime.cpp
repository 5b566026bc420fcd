/*
 * Builds the dialog that puts a date into file names, and turns its controls into a DateTimeInsert
 * for applyDateTime. The format lives in the hidden txtFormat: the picker writes it there, and the
 * textChanged signal redraws the read-only preview. An empty format gives way to the default when
 * the dialog is prepared and when it is activated. The two check boxes switch the fields beside
 * them on and off.
 */
#include "dialogs/ui/frmDateTime.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/ui/control_helpers.h"
#include "controls/ui/NameTextBox.h"
#include "dialogs/ActionContext.h"
#include "dialogs/date_time_formats.h"
#include "dialogs/separator_list.h"
#include "dialogs/ui/frmDateTimeFormat.h"
#include "engine/apply_actions.h"
#include "platform/ui/ControlRegistry.h"

namespace kalvo {

namespace {

// The format a fresh dialog starts with: a pattern of the date list.
const QString DefaultFormat = QStringLiteral("yyyy-mm-dd");

ActionTraits dateTimeTraits()
{
    ActionTraits traits;
    traits.actionNumber = 9;
    traits.settingsSection = QStringLiteral("frmDateTime");
    return traits;
}

} // namespace

frmDateTime::frmDateTime()
    : ActionDialog(QStringLiteral("frmDateTime"), dateTimeTraits())
{
    // The controls have to exist before connectControls uses their pointers.
    buildControls();
    connectControls();
}

void frmDateTime::buildControls()
{
    auto* frame1 = addControl(new QGroupBox(this), "frame1");
    auto* dateGrid = new QGridLayout(frame1);
    m_cmbSource = addControl(new QComboBox(frame1), "cmbSource");
    dateGrid->addWidget(m_cmbSource, 0, 0, 1, 2);
    m_txtFormatPreview = addControl(new QLineEdit(frame1), "txtFormatPreview");
    m_txtFormatPreview->setReadOnly(true);
    m_txtFormatPreview->setMinimumWidth(220);
    dateGrid->addWidget(m_txtFormatPreview, 1, 0);
    m_cmdSelFormat = addControl(new QPushButton(frame1), "cmdSelFormat");
    setGraphicalButton(m_cmdSelFormat, true);
    // An auto-default button could take Enter away from the dialog's standard buttons.
    m_cmdSelFormat->setAutoDefault(false);
    dateGrid->addWidget(m_cmdSelFormat, 1, 1);
    // Read and set by the format picker only; the user never types a format here.
    m_cmbType = addControl(new QComboBox(this), "cmbType");
    m_txtFormat = addControl(new QLineEdit(this), "txtFormat");
    // Both are children of the dialog but in no layout, so if shown they would lie over its
    // corner.
    m_cmbType->hide();
    m_txtFormat->hide();

    auto* frame2 = addControl(new QGroupBox(this), "frame2");
    auto* positions = new QVBoxLayout(frame2);
    // The common parent makes the two buttons exclusive, and the index, 0 or 1, tells the two opt1
    // controls apart.
    m_optBefore = addControl(new QRadioButton(frame2), "opt1", 0);
    m_optAfter = addControl(new QRadioButton(frame2), "opt1", 1);
    setControlTag(m_optBefore, QStringLiteral("optPrefix"));
    setControlTag(m_optAfter, QStringLiteral("optSuffix"));
    m_optAfter->setChecked(true);
    positions->addWidget(m_optBefore);
    positions->addWidget(m_optAfter);

    auto* frame3 = addControl(new QGroupBox(this), "frame3");
    auto* options = new QGridLayout(frame3);
    m_chkIChr = addControl(new QCheckBox(frame3), "chkIChr");
    setControlTag(m_chkIChr, QStringLiteral("chkIntChr|frmNumber"));
    m_cmbIChr = addControl(new QComboBox(frame3), "cmbIChr");
    // Disabled to match the unchecked box, since stateChanged comes only with a change. The same
    // holds for txtRepName below.
    m_cmbIChr->setEnabled(false);
    m_chkReplace = addControl(new QCheckBox(frame3), "chkReplace");
    setControlTag(m_chkReplace, QStringLiteral("frmNumber"));
    m_txtRepName = addControl(new NameTextBox(NameFilter::FileName, frame3), "txtRepName");
    m_txtRepName->setEnabled(false);
    options->addWidget(m_chkIChr, 0, 0);
    options->addWidget(m_cmbIChr, 0, 1);
    options->addWidget(m_chkReplace, 1, 0);
    options->addWidget(m_txtRepName, 1, 1);
    options->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame1);
    layout->addWidget(frame2);
    layout->addWidget(frame3);
    layout->addLayout(createStandardButtons());
}

void frmDateTime::connectControls()
{
    // Setting the text it already has sends no signal, which is why formLoad calls
    // showFormatPreview itself.
    connect(m_txtFormat, &QLineEdit::textChanged, this, [this] { showFormatPreview(); });
    connect(m_cmdSelFormat, &QPushButton::clicked, this, [this] { selectFormat(); });
    connect(
        m_chkIChr, &QCheckBox::stateChanged, this, [this] { m_cmbIChr->setEnabled(m_chkIChr->isChecked()); });
    connect(m_chkReplace, &QCheckBox::stateChanged, this,
        [this] { m_txtRepName->setEnabled(m_chkReplace->isChecked()); });
}

void frmDateTime::prepareDialog()
{
    fillFormatTypes();
    fillList(m_cmbIChr, separatorListText(), 1);
    takeDefaultFormat();
}

void frmDateTime::formLoad()
{
    // Runs first, because it brings back the stored values from which the preview is then drawn.
    ActionDialog::formLoad();
    // A restored preview shows the moment it was stored; the format shows the present one.
    showFormatPreview();
}

void frmDateTime::formActivate()
{
    ActionDialog::formActivate();
    takeDefaultFormat();
}

void frmDateTime::fillFormatTypes()
{
    m_cmbType->clear();
    m_cmbType->addItems(dateTimeFormatTypeNames());
    m_cmbType->setCurrentIndex(0);
}

void frmDateTime::takeDefaultFormat()
{
    // A format that was chosen or restored is left alone; only an empty one becomes yyyy-mm-dd.
    if (m_txtFormat->text().isEmpty())
        m_txtFormat->setText(DefaultFormat);
}

void frmDateTime::showFormatPreview()
{
    m_txtFormatPreview->setText(dateTimePreview(m_txtFormat->text()));
}

void frmDateTime::selectFormat()
{
    // A cancelled picker leaves both controls as they were. After OK a changed format redraws the
    // preview through textChanged.
    pickDateTimeFormatInto(this, *m_cmbType, *m_txtFormat);
}

bool frmDateTime::readControls()
{
    // Reported by the picker when a change of the list could not be written; Apply only
    // writes the list again.
    (void)storeUserDateTimeFormats();
    return true;
}

void frmDateTime::callEngine(ActionContext& context)
{
    DateTimeInsert insert;
    // No selection is index -1, which max turns into 0, the first source. The cast relies on the
    // list having the order of DateSource.
    insert.source = static_cast<DateSource>(std::max(0, m_cmbSource->currentIndex()));
    insert.format = m_txtFormat->text();
    // Only the first button is asked; whenever it is not checked, the date goes after the name.
    insert.position = m_optBefore->isChecked() ? DatePosition::BeforeName : DatePosition::AfterName;
    insert.separator
        = chosenSeparator(m_chkIChr->isChecked(), m_cmbIChr->currentIndex(), m_cmbIChr->currentText());
    // The replacement text is passed on even while its box is unchecked, so replaceName has to go
    // with it.
    insert.replaceName = m_chkReplace->isChecked();
    insert.replacementName = m_txtRepName->text();
    applyDateTime(context.fileList(), applyScopeOf(context), insert, applyEnvironmentOf(context));
}

} // namespace kalvo
