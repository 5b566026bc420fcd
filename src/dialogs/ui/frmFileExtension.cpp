/*
 * Turns the choice between a new extension and none into a name structure and applies it to the
 * rows of the file list. The radio buttons decide whether the text box and the check box can be
 * used. readControls leaves the structure in m_structure and callEngine reads it from there, so
 * readControls has to run first.
 */
#include "dialogs/ui/frmFileExtension.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/ui/control_helpers.h"
#include "controls/ui/NameTextBox.h"
#include "dialogs/ActionContext.h"
#include "dialogs/action_structures.h"
#include "engine/apply_actions.h"
#include "platform/ui/ControlRegistry.h"

namespace kalvo {

namespace {

constexpr int MaxExtensionLength = 8;

ActionTraits extensionTraits()
{
    ActionTraits traits;
    traits.actionNumber = 3;
    traits.settingsSection = QStringLiteral("FrmFE");
    return traits;
}

} // namespace

frmFileExtension::frmFileExtension()
    : ActionDialog(QStringLiteral("frmFileExtension"), extensionTraits())
{
    buildControls();
}

void frmFileExtension::buildControls()
{
    m_optNew = addControl(new QRadioButton(this), "optFE", 1);
    setControlTag(m_optNew, QStringLiteral("optNewFE"));
    m_txtFE = addControl(new NameTextBox(NameFilter::Extension, this), "txtFE");
    m_txtFE->setMaxLength(MaxExtensionLength);
    m_chkAddOldFE = addControl(new QCheckBox(this), "chkAddOldFE");
    m_optRemove = addControl(new QRadioButton(this), "optFE", 2);
    setControlTag(m_optRemove, QStringLiteral("optRemoveFE"));
    auto* group = new QButtonGroup(this);
    group->addButton(m_optNew);
    group->addButton(m_optRemove);
    // Checked before the connect, so optFEClick does not run here; the text box and check box are
    // still enabled as created, which fits this choice.
    m_optNew->setChecked(true);
    // One button is enough to watch: the group is exclusive, so choosing removal unchecks
    // m_optNew, which emits toggled as well.
    connect(m_optNew, &QRadioButton::toggled, this, &frmFileExtension::optFEClick);

    auto* options = new QGridLayout;
    // Column 0 acts as an indent of at least 20 pixels, as the check box below starts in column 1.
    options->setColumnMinimumWidth(0, 20);
    options->addWidget(m_optNew, 0, 0, 1, 2);
    options->addWidget(m_txtFE, 0, 2);
    options->addWidget(m_chkAddOldFE, 1, 1, 1, 2);
    options->addWidget(m_optRemove, 2, 0, 1, 3);
    options->setColumnStretch(2, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(options);
    layout->addSpacing(8);
    layout->addLayout(createStandardButtons());
    m_txtFE->setFocus();
}

void frmFileExtension::optFEClick()
{
    kalvo::setEnabled(m_optNew->isChecked(), {m_chkAddOldFE, m_txtFE});
}

bool frmFileExtension::readControls()
{
    // The box shows what is applied; kept and recorded values hold the text as typed.
    m_txtFE->setText(cleanExtensionText(m_txtFE->text()));
    const auto choice
        = m_optRemove->isChecked() ? ExtensionChoice::RemoveExtension : ExtensionChoice::NewExtension;
    // The text is read back from the box after cleaning, so the structure is built from exactly
    // what the user sees.
    m_structure = extensionStructure(choice, m_chkAddOldFE->isChecked(), m_txtFE->text());
    return true;
}

void frmFileExtension::callEngine(ActionContext& context)
{
    applyNameStructure(context.fileList(), applyScopeOf(context), m_structure, applyEnvironmentOf(context));
}

} // namespace kalvo
