/*
 * Records, lists and plays scripts from the menu and the script toolbar. The RunSelectedScript
 * button holds the file name of the chosen script in its control tag; choosing one in its
 * drop-down sets the tag and plays it at once. The ways to play a script meet in playScript, which
 * takes no arguments, so playScriptFile fills the shared ScriptState before calling it. A
 * recording that ends up stored refills the drop-down.
 */
#include "mainwindow/ui/frmMain.h"

#include <cstdio>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "app/AppState.h"
#include "app/ScriptState.h"
#include "app/language.h"
#include "dialogs/script_files.h"
#include "dialogs/ui/frmScript.h"
#include "dialogs/ui/script_player.h"
#include "platform/Prompt.h"
#include "platform/file_system.h"
#include "platform/ui/BusyScope.h"

namespace kalvo {

void frmMain::setRecordingCommands(bool recording)
{
    enableCommand(action(QStringLiteral("mnuStartRecordScript")), !recording);
    // The start button also needs a list with files in it, while the menu entry above depends on
    // the recording alone.
    enableCommand(
        button(m_btnbarScript, QStringLiteral("StartRecordScript")), !recording && !m_store.isEmpty());
    enableCommand(action(QStringLiteral("mnuStopRecordScript")), recording);
    enableCommand(button(m_btnbarScript, QStringLiteral("StopRecordScript")), recording);
}

void frmMain::mnuStartRecordScript_Click()
{
    // When recording cannot start, the user is told the path and the reason, and the commands stay
    // as they are, so that a new attempt is possible.
    if (Result<void> started = startScriptRecording(); !started) {
        prompts().ask({getLngText(QStringLiteral("Messages"), QStringLiteral("MsgValuesNotKept"),
                           started.error().path, started.error().message),
            getLngText(QStringLiteral("Messages"), QStringLiteral("msgCapAttention")), PromptButtons::Ok,
            PromptIcon::Warning, PromptAnswer::Ok});
        return;
    }
    setRecordingCommands(true);
}

void frmMain::mnuStopRecordScript_Click()
{
    setRecordingCommands(false);
    // The commands switch back whatever the outcome, but the menu is read anew only for a stored
    // script, as otherwise there is no new one to list.
    if (stopScriptRecording() == RecordingStop::Stored)
        fillScriptMenu();
}

void frmMain::mnuStartRunScript_Click()
{
    showScriptWindow(this);
    playScript();
}

void frmMain::playScript()
{
    const ScriptRun run = runScript();
    // A play without anybody to answer tells what it skipped where it can be read later.
    for (const QString& note : run.notes)
        std::fprintf(stderr, "%s\n", qPrintable(note));
    // The panel takes one text, so it shows the last note; the full set went to stderr above.
    if (!run.notes.isEmpty())
        m_scriptPanel->setText(run.notes.last());
    // A run that opened something gets no refresh from here.
    if (run.opened == 0)
        refreshPreview();
}

void frmMain::playScriptFile(const QString& path, ScriptPlay play)
{
    ScriptState& state = scriptState();
    // Set before the file is looked for, so the state names the path even when the file is missing
    // and nothing is played.
    state.strScriptFile = path;
    if (!fileExists(path))
        return;
    state.intScriptMode = 1;
    // Written for both kinds of play, so that an earlier unattended one does not carry over to an
    // attended one.
    state.unattended = play == ScriptPlay::Unattended;
    playScript();
}

void frmMain::RunSelectedScript_Click()
{
    QAction* run = button(m_btnbarScript, QStringLiteral("RunSelectedScript"));
    // Folder and name are joined as they are, so scriptFolder() has to end with a separator.
    const QString path = scriptFolder() + controlTag(run);
    // An empty tag is tested on its own, because the path would then be the folder itself.
    if (controlTag(run).isEmpty() || !fileExists(path)) {
        m_lblSelectedScript->setText(getLngText(QStringLiteral("Messages"), QStringLiteral("MsgStat05")));
        scriptState().strScriptFile.clear();
        return;
    }
    playScriptFile(path, ScriptPlay::Attended);
}

void frmMain::scriptDropDownClick(QAction* item)
{
    if (isBusy())
        return;
    // Tag and label are set before the run: the run reads the tag, and if the file is missing it
    // replaces the label with a message.
    setControlTag(
        button(m_btnbarScript, QStringLiteral("RunSelectedScript")), item->property("key").toString());
    m_lblSelectedScript->setText(item->text());
    RunSelectedScript_Click();
}

void frmMain::fillScriptMenu()
{
    QMenu* menu = button(m_btnbarScript, QStringLiteral("RunSelectedScript"))->menu();
    // Clearing deletes the old actions, which the menu owns, and their connections go with them,
    // so refilling leaves no handler with a dangling item.
    menu->clear();
    for (const SavedScript& script : savedScripts()) {
        QAction* item = menu->addAction(script.displayText);
        item->setProperty("key", script.fileName);
        connect(item, &QAction::triggered, this, [this, item] { scriptDropDownClick(item); });
    }
    // A script saved just now can be run at once, not only after the next refresh.
    enableCommand(
        button(m_btnbarScript, QStringLiteral("RunSelectedScript")), !m_store.isEmpty() && !menu->isEmpty());
}

void frmMain::wireScriptCommands()
{
    // Takes the action instead of its name, because menu entries and toolbar buttons are looked up
    // differently but share their handlers.
    auto on = [this](QAction* trigger, void (frmMain::*handler)()) {
        connect(trigger, &QAction::triggered, this, [this, handler] {
            if (!isBusy())
                (this->*handler)();
        });
    };
    on(action(QStringLiteral("mnuStartRecordScript")), &frmMain::mnuStartRecordScript_Click);
    on(action(QStringLiteral("mnuStopRecordScript")), &frmMain::mnuStopRecordScript_Click);
    on(action(QStringLiteral("mnuStartRunScript")), &frmMain::mnuStartRunScript_Click);
    on(button(m_btnbarScript, QStringLiteral("StartRecordScript")), &frmMain::mnuStartRecordScript_Click);
    on(button(m_btnbarScript, QStringLiteral("StopRecordScript")), &frmMain::mnuStopRecordScript_Click);
    on(button(m_btnbarScript, QStringLiteral("StartRunScript")), &frmMain::mnuStartRunScript_Click);
    QAction* run = button(m_btnbarScript, QStringLiteral("RunSelectedScript"));
    on(run, &frmMain::RunSelectedScript_Click);
    if (auto* tool = qobject_cast<QToolButton*>(m_btnbarScript->widgetForAction(run)))
        tool->setPopupMode(QToolButton::MenuButtonPopup);
}

} // namespace kalvo
