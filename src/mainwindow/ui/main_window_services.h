#pragma once

#include <functional>

#include "app/startup.h"
#include "engine/rename_report.h"

namespace kalvo {

class FileListStore;

// What the main window needs of the program around it: the start-up it runs when it
// loads, the rename run it hands pending names to, and the windows that other tasks
// build. Tests replace the hooks; an empty hook means the window does without.
struct MainWindowServices final {
    // The program's start-up (initProgram with the program's services).
    std::function<void()> initProgram;
    // One rename run (AllRows or a 0-based row); empty means the engine's renameFiles.
    std::function<RenameReport(FileListStore& store, int row)> renameFiles;
    // Shows the splash window modally; empty while there is none.
    std::function<void()> showSplashWindow;
};

MainWindowServices& mainWindowServices();

// The start-up services of the program; the command line adds files through them before
// and after the main window is loaded.
StartupServices programStartupServices();

} // namespace kalvo
