/*
 * Builds two groups of radio buttons, one for the kind of case and one for what it applies to, and
 * renames through a name structure made from both choices. readControls turns the checked buttons
 * into the structure, and callEngine passes it to applyNameStructure, so readControls has to come
 * first.
 */
#include "dialogs/ui/frmULCase.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dialogs/ActionContext.h"
#include "dialogs/action_structures.h"
#include "engine/apply_actions.h"
#include "platform/ui/ControlRegistry.h"

namespace kalvo {

namespace {

template<std::size_t N>
void fillGroup(Form& form, QGroupBox* frame, std::array<QRadioButton*, N>& options, const char* name,
    const QString& keyStem)
{
    auto* column = new QVBoxLayout(frame);
    for (std::size_t i = 0; i < N; ++i) {
        const int index = int(i) + 1;
        options[i] = form.addControl(new QRadioButton(frame), QString::fromLatin1(name), index);
        setControlTag(options[i], keyStem + QString::number(index));
        column->addWidget(options[i]);
    }
    column->addStretch(1);
    // Checking the first button gives the group a choice from the start, and since the buttons
    // share one parent, Qt unchecks it when another is clicked.
    options[0]->setChecked(true);
}

template<std::size_t N> int chosenIndex(const std::array<QRadioButton*, N>& options)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (options[i]->isChecked())
            return int(i) + 1;
    }
    return 1;
}

ActionTraits caseTraits()
{
    ActionTraits traits;
    traits.actionNumber = 4;
    traits.settingsSection = QStringLiteral("frmULCase");
    return traits;
}

} // namespace

frmULCase::frmULCase()
    : ActionDialog(QStringLiteral("frmULCase"), caseTraits())
{
    buildControls();
}

void frmULCase::buildControls()
{
    auto* frameOpt = addControl(new QGroupBox(this), "frameOpt");
    fillGroup(*this, frameOpt, m_opt1, "opt1", QStringLiteral("OptOpt"));
    auto* frameapply = addControl(new QGroupBox(this), "frameapply");
    fillGroup(*this, frameapply, m_opt2, "opt2", QStringLiteral("Optappl"));

    auto* frames = new QHBoxLayout;
    frames->addWidget(frameOpt, 1);
    frames->addWidget(frameapply, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(frames);
    layout->addLayout(createStandardButtons());
}

bool frmULCase::readControls()
{
    // The first choice goes through caseCode, but the second is cast directly: the order of the
    // opt2 buttons has to match the values 1 to 3 of CaseTarget.
    m_structure = caseStructure(caseCode(chosenIndex(m_opt1)), static_cast<CaseTarget>(chosenIndex(m_opt2)));
    return true;
}

void frmULCase::callEngine(ActionContext& context)
{
    applyNameStructure(context.fileList(), applyScopeOf(context), m_structure, applyEnvironmentOf(context));
}

} // namespace kalvo
