#pragma once

#include <QStringList>

namespace kalvo {

// What one play of a script came to.
struct ScriptRun final {
    // The steps whose dialogs were opened.
    int opened = 0;
    // True when the file was refused as damaged, or the play stopped at a step that could
    // not apply; the user was told (or, unattended, a note says so).
    bool stopped = false;
    // The notes of an unattended play: why steps were skipped.
    QStringList notes;
};

// Plays the script file of the script state in its play mode: opens the dialog of every
// step in turn, modally, each taking its values from its step. A damaged script file (no
// step count, or one out of range) plays nothing. A step of no known action is skipped. A
// step that cannot apply (an empty list, a refused input) stops the play with a message,
// or, unattended, is skipped with a note. Afterwards no script plays.
ScriptRun runScript();

} // namespace kalvo
