#pragma once

#include <QString>
#include <QStringList>

#include "platform/Result.h"

namespace kalvo {

// The state of recording and playing scripts, shared by the dialogs, the main window and
// the script routines.
struct ScriptState final {
    // The script being played and its play mode: 0 none, 1 every step applied without
    // showing its dialog, 2 each step's dialog shown for confirmation.
    QString strScriptFile;
    int intScriptMode = 0;
    // The number of the step being played.
    int intScriptStep = 0;
    // 1 while a recording runs, else 0.
    int intScriptRecording = 0;
    // The file a recording is written to.
    QString strScriptRecFile;
    // True while a script started from the command line plays: nobody is there to answer,
    // so a step that cannot apply is skipped with a note instead of a question.
    bool unattended = false;
    // The notes of the steps skipped so far in the unattended play.
    QStringList notes;
};

ScriptState& scriptState();
void resetScriptState();

// Points the recording file at "script.tmp" in the data folder and deletes a leftover one,
// so that a new recording starts empty; no recording runs afterwards. Fails when the
// leftover file cannot be deleted.
Result<void> initScriptRecording();

// True while a script plays every step by itself with nobody to answer.
bool playsUnattended();
// Notes why the step being played is skipped (`reason` a text for the user).
void noteSkippedStep(const QString& reason);

} // namespace kalvo
