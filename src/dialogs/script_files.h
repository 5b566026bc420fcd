#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "platform/Result.h"

namespace kalvo {

// The recorded scripts: the recording file, the saved scripts of the data folder's
// "Script" folder and what a player reads of a script file.

// Scripts hold at most this many steps; a larger count is no count at all.
inline constexpr int MaxScriptSteps = 32767;

// The data folder's "Script" folder, with a trailing "/".
QString scriptFolder();

// A saved script as the lists show it: its file name in the "Script" folder and its
// [Main] Name with the time stamp of the file name, "Holiday [2006-12-31, 23:59:59]".
struct SavedScript final {
    QString fileName;
    QString displayText;
};

// True for a name that ends in ".zqs", compared with case.
bool isScriptFileName(const QString& fileName);
// The display text of the script file `fileName` of the "Script" folder.
QString scriptDisplayText(const QString& fileName);
// The saved scripts in the order the folder lists them; a missing or unreadable folder
// lists none, and a file that cannot be read is left out.
QList<SavedScript> savedScripts();

// The step count of a script file. An Error with the system's reason when the file cannot
// be read at all (missing, no regular file, no permission, a failing disk); nothing when it
// is read but [Main] Steps is missing, no number, or outside 0 to MaxScriptSteps, so that a
// damaged file plays nothing.
Result<std::optional<int>> scriptStepCount(const QString& file);
// The action number (1 to 10) of a step; 0 when Type is missing, no number or no action.
int scriptStepType(const QString& file, int step);

// Starts a recording: the recording file starts over with no steps (its other sections
// stay and are ignored) and the dialogs record their steps from now on. Nothing starts
// when the file cannot be written.
Result<void> startScriptRecording();
// The steps recorded so far (0 when none or when the count is damaged).
int recordedStepCount();
// Names the recording and moves it into the "Script" folder (created when missing) as
// "yyyyMMddhhmmss.zqs" of `when`. A script saved earlier in the same second keeps its file:
// the new one gets "-2", "-3" and so on before the extension. On failure the recording
// file stays where it is. Returns the stored script's path.
Result<QString> storeRecording(const QString& name, const QDateTime& when);
// Deletes a saved script, also when it is read-only.
Result<void> deleteScript(const QString& path);

// How stopping a recording ended.
enum class RecordingStop {
    // Nothing was recorded: nothing is stored and nothing asked.
    NothingRecorded,
    // The user gave the name up; the recording file stays.
    GivenUp,
    // The recording could not be stored; the user was told and the recording file stays.
    Failed,
    Stored,
};

// Ends the recording: asks for the script's name, proposing the current time, and stores it.
// A blank name asks whether to give the script up; No asks for the name again.
RecordingStop stopScriptRecording();

} // namespace kalvo
