#pragma once

#include <functional>

#include <QString>
#include <QStringList>

namespace kalvo {

// What the start-up hands on to the rest of the program. The main window, the script
// player and the language choice plug in here, so that the start-up itself is tested
// without windows.
struct StartupServices final {
    // The program folder; empty for the one of the running program (programFolder()).
    QString programFolder;
    // Adds a file or folder to the list (loading the main window first when needed).
    std::function<void(const QString& path)> addFileToList;
    // Opens a list file into the list.
    std::function<void(const QString& path)> openListFile;
    // Takes a "/runscript=" value as the script file; plays it, all steps automatically,
    // when it exists.
    std::function<void(const QString& scriptPath, bool exists)> runScript;
    // Chooses the active language file; may end the program.
    std::function<void()> selectLanguageFile;
    // Tells the user once that no usable data folder exists and where settings live now.
    std::function<void(const QString& wantedFolder)> reportNoDataFolder;
    // Tells the user once that the data folder cannot be written: the run starts with the
    // settings stored there, and what it changes is not kept.
    std::function<void(const QString& dataFolder)> reportReadOnlyDataFolder;
};

// The argument list of a command-line text: quoted and plain arguments as the program has
// always split them, always ending with one empty element.
QStringList splitCommandLine(const QString& text);
// The argument list of arguments the system has split already: the same, plus the empty
// element at the end.
QStringList commandArguments(const QStringList& arguments);

// Carries out every argument but the last (empty) one: existing files and folders are
// added, "/openfromfile=" opens a list file, "/runscript=" plays a script; anything else is
// ignored.
void processCommandArguments(const QStringList& arguments, const StartupServices& services);

// The program folder (language files, first-run copies, help) with a trailing "/".
QString programFolder();
// The data folder the program wants: $XDG_DATA_HOME/ZQ-Software/Kalvo/ with a trailing "/".
QString wantedDataFolder();

// Fixes the folders and the settings path, makes the first-run copy of the settings, applies
// the settings update, chooses the language, makes the first-run copy of the stored
// structures with their names in that language and builds the start-up tables. Runs once
// per run. Where the data folder cannot be written, the run keeps its files in a folder of
// its own that is gone when it ends, starting with copies of what the data folder stores.
void initProgram(const StartupServices& services);

// The start-up tables from the settings file's letters and date formats.
void buildLetterTables(const QString& storedLetters);
void buildDateTimeFormats(const QStringList& userFormats);

} // namespace kalvo
