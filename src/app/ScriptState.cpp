/*
 * Keeps one script state, built on first use and changed in place. Recording setup takes its
 * folder from the application state, so strDataPath must be set before initScriptRecording runs.
 */
#include "app/ScriptState.h"

#include <QFile>

#include "app/AppState.h"
#include "app/language.h"
#include "platform/file_system.h"

namespace kalvo {

namespace {

ScriptState& instance()
{
    static ScriptState state;
    return state;
}

} // namespace

ScriptState& scriptState()
{
    return instance();
}

void resetScriptState()
{
    instance() = ScriptState {};
}

Result<void> initScriptRecording()
{
    ScriptState& state = instance();
    state.strScriptRecFile = appState().strDataPath + QStringLiteral("script.tmp");
    state.intScriptRecording = 0;
    if (!fileExists(state.strScriptRecFile))
        return {};
    QFile leftover(state.strScriptRecFile);
    // When removal fails, the error is returned with the new path and the zeroed
    // intScriptRecording already in place.
    if (!leftover.remove())
        return Error {ErrorCode::PathAccess, state.strScriptRecFile, leftover.errorString()};
    return {};
}

bool playsUnattended()
{
    const ScriptState& state = instance();
    // Both must hold: unattended set while intScriptMode is 0 still gives false.
    return state.unattended && state.intScriptMode == 1;
}

void noteSkippedStep(const QString& reason)
{
    ScriptState& state = instance();
    state.notes.append(getLngText(QStringLiteral("Messages"), QStringLiteral("MsgScriptStepSkipped"),
        QString::number(state.intScriptStep), state.strScriptFile, reason));
}

} // namespace kalvo
