/*
 * Lets the user pick a saved script to play in full, play step by step or delete. formLoad dresses
 * the window and fills the list; from then on the selection decides whether the start button is
 * enabled. Starting or cancelling leaves the result in the shared ScriptState, as a mode and, for
 * a start, a file path, and then unloads the window. Deleting keeps the window open for another
 * choice.
 */
#include "dialogs/ui/frmScript.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/AppState.h"
#include "app/ScriptState.h"
#include "app/language.h"
#include "app/ui/control_values.h"
#include "app/ui/dialog_dressing.h"
#include "app/ui/help_file.h"
#include "app/ui/translate_window.h"
#include "dialogs/script_files.h"
#include "platform/Prompt.h"
#include "platform/units.h"

namespace kalvo {

namespace {

// Holds the file name behind an entry. The list sorts itself by the displayed text, so a row says
// nothing about the place in savedScripts().
constexpr int FileNameRole = Qt::UserRole;

QString messageText(const QString& key)
{
    return getLngText(QStringLiteral("Messages"), key);
}

} // namespace

frmScript::frmScript()
    : QDialog(nullptr,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
            | Qt::CustomizeWindowHint)
    , Form(this, QStringLiteral("frmScript"))
{
    setModal(true);
    buildControls();
}

void frmScript::buildControls()
{
    auto* lblScript = addControl(new QLabel(this), "lblScript");
    m_lstScript = addControl(new QListWidget(this), "lstScript");
    m_lstScript->setSortingEnabled(true);
    m_lstScript->setMinimumSize(twipsToPixels(4800), twipsToPixels(2400));
    lblScript->setBuddy(m_lstScript);

    auto* frame = new QFrame(this);
    m_optRunAll = addControl(new QRadioButton(frame), "optRunAll");
    m_optRunSingleSteps = addControl(new QRadioButton(frame), "optRunSingleSteps");
    m_optDelete = addControl(new QRadioButton(frame), "optDelete");
    m_optRunAll->setChecked(true);
    auto* options = new QVBoxLayout(frame);
    options->setContentsMargins(0, 0, 0, 0);
    options->addWidget(m_optRunAll);
    options->addWidget(m_optRunSingleSteps);
    options->addWidget(m_optDelete);
    options->addStretch(1);

    m_cmdStart = addControl(new QPushButton(this), "cmdStart");
    m_cmdStart->setDefault(true);
    m_cmdStart->setEnabled(false);
    auto* cmdCancel = addControl(new QPushButton(this), "cmdCancel");
    connect(m_cmdStart, &QPushButton::clicked, this, [this] { cmdStart_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    // The list makes its first entry current when it takes the focus, without selecting it; only
    // a script the user selects is chosen, so Return at the opening plays nothing.
    connect(m_lstScript, &QListWidget::itemSelectionChanged, this, [this] { lstScript_Click(); });

    auto* choice = new QHBoxLayout;
    choice->addWidget(m_lstScript, 1);
    choice->addWidget(frame);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdStart);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblScript);
    layout->addLayout(choice, 1);
    layout->addLayout(buttons);
    // Ties the window to the size its layout asks for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void frmScript::formLoad()
{
    setLanguage(*this);
    setStandardButtons(*this);
    setDialogColors(*this, -1, -1);
    fillList();
}

void frmScript::fillList()
{
    m_lstScript->clear();
    for (const SavedScript& script : savedScripts()) {
        auto* entry = new QListWidgetItem(script.displayText, m_lstScript);
        entry->setData(FileNameRole, script.fileName);
    }
    // No script is chosen at first. The call below sets the start button directly, because no
    // selection signal comes when nothing was selected before.
    m_lstScript->setCurrentRow(-1);
    lstScript_Click();
}

// Goes by the selection and not by the current entry, which can exist without being selected.
// Returns null when nothing is selected.
QListWidgetItem* frmScript::chosenScript() const
{
    return m_lstScript->selectedItems().value(0);
}

void frmScript::lstScript_Click()
{
    m_cmdStart->setEnabled(chosenScript() != nullptr);
}

void frmScript::cmdStart_Click()
{
    const QListWidgetItem* chosen = chosenScript();
    if (!chosen)
        return;
    if (m_optDelete->isChecked()) {
        deleteChosenScript();
        return;
    }
    // Kept for the record only; nothing reads the window's choice back.
    (void)saveControlValues(*this, QStringLiteral("frmScript"), ValuesPlace::Settings);
    ScriptState& state = scriptState();
    // 1 plays the whole script and 2 plays single steps; cmdCancel_Click sets 0 for no script.
    state.intScriptMode = m_optRunAll->isChecked() ? 1 : 2;
    state.strScriptFile = scriptFolder() + chosen->data(FileNameRole).toString();
    unload();
}

// Needs a selected entry: cmdStart_Click has checked for one before calling, and the text is read
// here without another test.
void frmScript::deleteChosenScript()
{
    QListWidgetItem* chosen = chosenScript();
    const PromptAnswer answer = prompts().ask(
        {getLngText(QStringLiteral("Messages"), QStringLiteral("msgDeleteScript"), chosen->text()),
            messageText(QStringLiteral("msgCapAttention")), PromptButtons::YesNo, PromptIcon::Question,
            PromptAnswer::No});
    if (answer != PromptAnswer::Yes)
        return;
    const QString path = scriptFolder() + chosen->data(FileNameRole).toString();
    if (Result<void> deleted = deleteScript(path); !deleted) {
        prompts().ask({getLngText(QStringLiteral("Messages"), QStringLiteral("MsgScriptNotDeleted"), path,
                           deleted.error().message),
            messageText(QStringLiteral("msgCapAttention")), PromptButtons::Ok, PromptIcon::Warning,
            PromptAnswer::Ok});
        // The entry stays in the list, since its file could not be deleted.
        return;
    }
    // takeItem hands the entry over to the caller, so it has to be deleted here.
    delete m_lstScript->takeItem(m_lstScript->row(chosen));
    // Removing the entry can make a neighbour current. Clearing the choice keeps the next click on
    // start from deleting a script the user did not pick.
    m_lstScript->setCurrentRow(-1);
    lstScript_Click();
}

void frmScript::cmdCancel_Click()
{
    // Only the mode is reset; a file path from an earlier start stays in the state, so the mode is
    // what tells the two outcomes apart.
    scriptState().intScriptMode = 0;
    unload();
}

// Escape and the window's close button cancel too.
void frmScript::reject()
{
    cmdCancel_Click();
}

void frmScript::keyPressEvent(QKeyEvent* event)
{
    // Only a plain F1 opens the help; with a modifier it goes to QDialog like the other keys,
    // which keeps Escape and Return working.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        showHelpTopic(helpContext());
        return;
    }
    QDialog::keyPressEvent(event);
}

void showScriptWindow(QWidget* owner)
{
    FormLoader::showModal<frmScript>(owner);
}

} // namespace kalvo
