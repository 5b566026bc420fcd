/*
 * Offers five exclusive ways of shortening names and runs the chosen one on the file list. The
 * constructor builds the controls; optionChosen keeps m_chosen and the enabled controls in step
 * with the checked button. To apply, readControls turns the choice and the numbers into a name
 * structure, which callEngine then hands to the engine, so they have to run in that order. Option
 * 5, the path length, bypasses the structure and uses applyMaxPathLength; tellNoRoom then names
 * the rows left unshortened.
 */
#include "dialogs/ui/frmTrim.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/language.h"
#include "controls/ui/NumberBox.h"
#include "controls/ui/OptionCaption.h"
#include "dialogs/ActionContext.h"
#include "dialogs/action_values.h"
#include "dialogs/ui/detail/DialogParts.h"
#include "dialogs/ui/frmPos.h"
#include "engine/apply_actions.h"
#include "filelist/FileListStore.h"
#include "platform/ui/ControlRegistry.h"

namespace kalvo {

namespace {

// The apply procedures show the hourglass themselves; Apply stays as it is.
ActionTraits trimTraits()
{
    // The script player opens this dialog for steps of type 10, the same number as here, so the
    // two have to change together.
    ActionTraits traits;
    traits.actionNumber = 10;
    traits.settingsSection = QStringLiteral("frmTrim");
    traits.busyApply = BusyApply::No;
    return traits;
}

void enableBox(NumberBox* box, bool on)
{
    box->textBox()->setEnabled(on);
    box->scrollBar()->setEnabled(on);
}

} // namespace

frmTrim::frmTrim()
    : ActionDialog(QStringLiteral("frmTrim"), trimTraits())
{
    auto* frameTrim = addControl(new QGroupBox(this), "frameTrim");
    // Array places count from 0, but control indexes and option numbers from 1: m_opt1[2] is
    // opt1(3), option 3 in optionChosen.
    for (int i = 0; i < 5; ++i)
        m_opt1[std::size_t(i)] = addControl(new QRadioButton(frameTrim), "opt1", i + 1);
    setControlTag(m_opt1[0], QStringLiteral("optChrFirst|frmReplace"));
    setControlTag(m_opt1[1], QStringLiteral("optChrLast|frmReplace"));
    setControlTag(m_opt1[2], QStringLiteral("optChrFromTo|frmReplace"));
    setControlTag(m_opt1[3], QStringLiteral("optDosName"));
    setControlTag(m_opt1[4], QStringLiteral("optMaxPath"));
    m_first = new NumberBox(
        *this, QStringLiteral("txtPos"), QStringLiteral("VScrollPos"), CountRule, frameTrim, 0);
    m_first->setObjectName(QStringLiteral("FramePos(0)"));
    m_last = new NumberBox(
        *this, QStringLiteral("txtPos"), QStringLiteral("VScrollPos"), CountRule, frameTrim, 1);
    m_last->setObjectName(QStringLiteral("FramePos(1)"));
    m_from = new NumberBox(
        *this, QStringLiteral("txtFrom"), QStringLiteral("VScrollFrom"), CountRule, frameTrim);
    m_from->setObjectName(QStringLiteral("FrameVon"));
    m_to = new NumberBox(*this, QStringLiteral("txtTo"), QStringLiteral("VScrollTo"), CountRule, frameTrim);
    m_to->setObjectName(QStringLiteral("FrameBis"));
    m_maxPath = new NumberBox(
        *this, QStringLiteral("txtMaxPath"), QStringLiteral("VScrollMaxPath"), PathLengthRule, frameTrim);
    m_maxPath->setObjectName(QStringLiteral("fraMaxPath"));
    m_rows = {new OptionCaption(m_opt1[0], {m_first}, frameTrim),
        new OptionCaption(m_opt1[1], {m_last}, frameTrim),
        new OptionCaption(m_opt1[2], {m_from, m_to}, frameTrim), new OptionCaption(m_opt1[3], {}, frameTrim),
        new OptionCaption(m_opt1[4], {m_maxPath}, frameTrim)};
    m_cmdGetPos = detail::createGetPosButton(*this, frameTrim);
    connect(m_cmdGetPos, &QPushButton::clicked, this, [this] { cmdGetPosClick(); });
    // Option 4 agrees with the initial m_chosen. It is checked before the callback is connected,
    // so this line does not run optionChosen; prepareDialog makes that call.
    m_opt1[3]->setChecked(true);
    m_options = detail::groupOptions(
        this, {m_opt1[0], m_opt1[1], m_opt1[2], m_opt1[3], m_opt1[4]}, [this](int k) { optionChosen(k); });

    // optionChosen moves the position button within this grid for options 1 to 3, so the grid has
    // to exist before one of them is chosen.
    m_grid = new QGridLayout(frameTrim);
    for (int i = 0; i < 5; ++i)
        m_grid->addWidget(m_rows[std::size_t(i)], i, 0);
    m_grid->addWidget(m_cmdGetPos, 0, 1);
    m_grid->setColumnStretch(0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frameTrim);
    layout->addLayout(createStandardButtons());
}

void frmTrim::prepareDialog()
{
    for (OptionCaption* row : m_rows)
        row->placeBoxes();
    optionChosen(detail::chosenOption(*m_options));
}

void frmTrim::optionChosen(int option)
{
    m_chosen = option;
    for (NumberBox* box : {m_first, m_last, m_from, m_to, m_maxPath})
        enableBox(box, false);
    m_cmdGetPos->setEnabled(option <= 3);
    // Adding a widget that is already in the layout moves it: option 3 puts the button in row 2,
    // beside its own caption. For options 4 and 5 it stays where it was, disabled.
    if (option <= 3)
        m_grid->addWidget(m_cmdGetPos, option - 1, 1);
    switch (option) {
    case 1:
        return enableBox(m_first, true);
    case 2:
        return enableBox(m_last, true);
    case 3:
        enableBox(m_from, true);
        return enableBox(m_to, true);
    case 5:
        return enableBox(m_maxPath, true);
    default:
        return;
    }
}

void frmTrim::cmdGetPosClick()
{
    switch (m_chosen) {
    case 1:
        return showPositionPicker(QStringLiteral("GetFirst"), {m_first, nullptr, nullptr, nullptr});
    case 2:
        return showPositionPicker(QStringLiteral("GetLast"), {m_last, nullptr, nullptr, nullptr});
    case 3:
        // The range goes to the picker in ascending order, and the boxes themselves show the swap:
        // 7 to 3 becomes 3 to 7.
        if (m_to->number() < m_from->number()) {
            const int from = m_from->number();
            m_from->setNumber(m_to->number());
            m_to->setNumber(from);
        }
        return showPositionPicker(QStringLiteral("GetFromTo"), {nullptr, nullptr, m_from, m_to});
    default:
        return;
    }
}

bool frmTrim::readControls()
{
    // The option number is cast straight to TrimWay, so the order of the buttons has to match the
    // values of that enum. For option 5 callEngine does not use the structure.
    m_structure = trimStructure(static_cast<TrimWay>(m_chosen), m_first->number(), m_last->number(),
        m_from->number(), m_to->number());
    return true;
}

void frmTrim::callEngine(ActionContext& context)
{
    // One structure serves all rows for options 1 to 4, while a path limit depends on the length
    // of each row's folder.
    if (m_chosen != 5) {
        applyNameStructure(
            context.fileList(), applyScopeOf(context), m_structure, engineEnvironment(context));
        return;
    }
    const std::vector<int> noRoom = applyMaxPathLength(
        context.fileList(), applyScopeOf(context), m_maxPath->number(), engineEnvironment(context));
    if (!noRoom.empty())
        tellNoRoom(context.fileList(), noRoom);
}

void frmTrim::tellNoRoom(const FileListStore& store, const std::vector<int>& rows)
{
    QStringList names;
    names.reserve(qsizetype(rows.size()));
    for (int row : rows)
        names.append(store.row(row).newName());
    const QString text = getLngText(QStringLiteral("Messages"), QStringLiteral("MsgNoRoomForName"),
        m_maxPath->number(), QStringLiteral("\n"), names.join(QStringLiteral(", ")));
    tell(text, PromptIcon::Information);
}

} // namespace kalvo
