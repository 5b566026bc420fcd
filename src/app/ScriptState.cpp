#include "app/ScriptState.h"

#include <QFile>

#include "app/AppState.h"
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
    if (!leftover.remove())
        return Error {ErrorCode::PathAccess, state.strScriptRecFile, leftover.errorString()};
    return {};
}

} // namespace kalvo
