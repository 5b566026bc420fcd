#include "dialogs/ui/frmPrefixSuffix.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "controls/ui/NameTextBox.h"
#include "dialogs/ActionContext.h"
#include "dialogs/action_structures.h"
#include "engine/apply_actions.h"

namespace kalvo {

namespace {

// Wide enough for a prefix or suffix of a few words.
constexpr int TextBoxMinimumWidth = 240;

// The engine call is quick and lets no window event through, so Apply shows no hourglass.
ActionTraits prefixSuffixTraits()
{
    ActionTraits traits;
    traits.actionNumber = 5;
    traits.settingsSection = QStringLiteral("FrmPS");
    traits.busyApply = BusyApply::No;
    return traits;
}

} // namespace

frmPrefixSuffix::frmPrefixSuffix()
    : ActionDialog(QStringLiteral("frmPrefixSuffix"), prefixSuffixTraits())
{
    buildControls();
}

void frmPrefixSuffix::buildControls()
{
    m_lblPrefix = addControl(new QLabel(this), "lblPrefix");
    m_txtPr = addControl(new NameTextBox(NameFilter::FileName, this), "txtPr");
    m_lblSuffix = addControl(new QLabel(this), "lblSuffix");
    m_txtSu = addControl(new NameTextBox(NameFilter::FileName, this), "txtSu");
    m_lblPrefix->setBuddy(m_txtPr);
    m_lblSuffix->setBuddy(m_txtSu);
    m_txtPr->setMinimumWidth(TextBoxMinimumWidth);

    auto* boxes = new QGridLayout;
    boxes->addWidget(m_lblPrefix, 0, 0);
    boxes->addWidget(m_txtPr, 0, 1);
    boxes->addWidget(m_lblSuffix, 1, 0);
    boxes->addWidget(m_txtSu, 1, 1);
    boxes->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addSpacing(8);
    layout->addLayout(createStandardButtons());
    m_txtPr->setFocus();
}

void frmPrefixSuffix::prepareDialog()
{
    // The caption names both parts ("Prefix/Suffix ..."); where it does not, the labels
    // keep their own texts.
    const PrefixSuffixLabels labels = prefixSuffixLabels(windowTitle());
    if (labels.isEmpty())
        return;
    m_lblPrefix->setText(labels.prefix);
    m_lblSuffix->setText(labels.suffix);
}

void frmPrefixSuffix::callEngine(ActionContext& context)
{
    applyPrefixSuffix(context.fileList(), applyScopeOf(context), m_txtPr->text(), m_txtSu->text(),
        applyEnvironmentOf(context));
}

} // namespace kalvo
