/*
 * Plays the script named in the shared script state by opening one action dialog after another.
 * runScript starts playSteps when a file and a mode are set; playSteps reads the step count, then
 * puts the step number into the state before it shows the dialog for that step's type. Reasons to
 * stop go through tellStop, as a message or a note. Finally runScript moves the notes into its
 * result and resets the state.
 */
#include "dialogs/ui/script_player.h"

#include "app/ScriptState.h"
#include "app/language.h"
#include "dialogs/ActionContext.h"
#include "dialogs/script_files.h"
#include "dialogs/ui/ActionDialog.h"
#include "dialogs/ui/frmDateTime.h"
#include "dialogs/ui/frmFileExtension.h"
#include "dialogs/ui/frmInsert.h"
#include "dialogs/ui/frmMove.h"
#include "dialogs/ui/frmNumber.h"
#include "dialogs/ui/frmPrefixSuffix.h"
#include "dialogs/ui/frmRenumber.h"
#include "dialogs/ui/frmReplace.h"
#include "dialogs/ui/frmTrim.h"
#include "dialogs/ui/frmULCase.h"
#include "filelist/FileListStore.h"
#include "platform/Prompt.h"

namespace kalvo {

namespace {

QString messageText(const QString& key)
{
    return getLngText(QStringLiteral("Messages"), key);
}

void showStepDialog(int type)
{
    switch (type) {
    case 1:
        showActionDialog<frmNumber>();
        break;
    case 2:
        showActionDialog<frmRenumber>();
        break;
    case 3:
        showActionDialog<frmFileExtension>();
        break;
    case 4:
        showActionDialog<frmULCase>();
        break;
    case 5:
        showActionDialog<frmPrefixSuffix>();
        break;
    case 6:
        showActionDialog<frmReplace>();
        break;
    case 7:
        showActionDialog<frmInsert>();
        break;
    case 8:
        showActionDialog<frmMove>();
        break;
    case 9:
        showActionDialog<frmDateTime>();
        break;
    case 10:
        showActionDialog<frmTrim>();
        break;
    default:
        break;
    }
}

bool listHasRows()
{
    ActionContext* context = actionContext();
    // A missing context counts as an empty list, so the caller needs no null check of its own.
    return context && context->fileList().rowCount() > 0;
}

// Tells the user why the play stops; unattended, a note says it instead.
void tellStop(const QString& text)
{
    if (playsUnattended()) {
        scriptState().notes.append(text);
        return;
    }
    prompts().ask({text, messageText(QStringLiteral("msgCapAttention")), PromptButtons::Ok,
        PromptIcon::Warning, PromptAnswer::Ok});
}

void playSteps(ScriptRun& run)
{
    ScriptState& state = scriptState();
    const QString file = state.strScriptFile;
    // There are two layers of failure: the Result holds an error when the count could not be read,
    // while a valid Result with an empty optional means the file gives no usable count.
    const Result<std::optional<int>> steps = scriptStepCount(file);
    if (!steps) {
        run.stopped = true;
        tellStop(getLngText(
            QStringLiteral("Messages"), QStringLiteral("MsgScriptUnreadable"), file, steps.error().message));
        return;
    }
    if (!*steps) {
        run.stopped = true;
        tellStop(getLngText(QStringLiteral("Messages"), QStringLiteral("MsgScriptDamaged"), file));
        return;
    }
    for (int step = 1; step <= **steps; ++step) {
        state.intScriptStep = step;
        const int type = scriptStepType(file, step);
        if (type == 0) {
            if (playsUnattended())
                noteSkippedStep(messageText(QStringLiteral("MsgScriptNoAction")));
            continue;
        }
        // The dialogs take their samples from the rows; without rows no step can apply.
        if (!listHasRows()) {
            // Unattended, the play goes on and leaves a note for the step; with a user present it
            // ends at the first such step, and the dialogs opened before stay counted.
            if (playsUnattended()) {
                noteSkippedStep(messageText(QStringLiteral("MsgScriptNoRows")));
                continue;
            }
            run.stopped = true;
            tellStop(getLngText(QStringLiteral("Messages"), QStringLiteral("MsgScriptStopped"),
                QString::number(step), messageText(QStringLiteral("MsgScriptNoRows"))));
            return;
        }
        showStepDialog(type);
        // Counts dialogs shown, whatever the user did in them.
        ++run.opened;
    }
}

} // namespace

ScriptRun runScript()
{
    ScriptRun run;
    ScriptState& state = scriptState();
    if (!state.strScriptFile.isEmpty() && state.intScriptMode != 0)
        playSteps(run);
    // The reset also runs when nothing was played, so a second call without a new choice plays
    // nothing. The notes are copied out before they are cleared.
    run.notes = state.notes;
    state.notes.clear();
    state.unattended = false;
    state.intScriptMode = 0;
    state.intScriptStep = 0;
    state.strScriptFile.clear();
    return run;
}

} // namespace kalvo
