/*
 * Records scripts into a working INI file, files them in the script folder, and lists, inspects
 * and deletes the saved ones. A recording begins with startScriptRecording, which zeroes the step
 * count and raises the flag in scriptState(). stopScriptRecording lowers the flag, counts the
 * steps, asks for a name and lets storeRecording move the file to its final place. The working
 * file's path and the flag in scriptState() are the state these calls share. Step counts are read
 * through stepCountOf, so saved scripts and running recordings obey the same limits.
 */
#include "dialogs/script_files.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include "app/AppState.h"
#include "app/ScriptState.h"
#include "app/language.h"
#include "app/settings_store.h"
#include "core/text_helpers.h"
#include "platform/Prompt.h"
#include "platform/file_system.h"
#include "platform/ini_file.h"

namespace kalvo {

namespace {

const QString MainSection = QStringLiteral("Main");
const QString StepsKey = QStringLiteral("Steps");
const QString ScriptExtension = QStringLiteral(".zqs");

QString messageText(const QString& key)
{
    return getLngText(QStringLiteral("Messages"), key);
}

// The name question of a stopped recording: the name as typed, or nothing when the user
// gives the script up.
std::optional<QString> askScriptName()
{
    // Cancelling and entering only blanks are treated alike: the user is asked whether to give up,
    // and any answer but Yes brings the name question back. The proposal is rebuilt on each round
    // and so shows the current time.
    for (;;) {
        const QString proposal = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
        const QString name = prompts()
                                 .input(messageText(QStringLiteral("MsgText31")),
                                     messageText(QStringLiteral("MsgCap12")), proposal)
                                 .value_or(QString());
        if (!trimBlanks(name).isEmpty())
            return name;
        const PromptAnswer giveUp = prompts().ask(
            {messageText(QStringLiteral("MsgText32")), messageText(QStringLiteral("MsgCap12")),
                PromptButtons::YesNo, PromptIcon::Question, PromptAnswer::No});
        if (giveUp == PromptAnswer::Yes)
            return std::nullopt;
    }
}

std::optional<int> stepCountOf(const QString& file)
{
    // readIniLong reads a missing value, one that is no number, and every value of a file
    // it cannot read as -1.
    const std::int32_t steps = readIniLong(MainSection, StepsKey, file);
    // Zero is a valid count here; callers decide what an empty script means.
    if (steps < 0 || steps > MaxScriptSteps)
        return std::nullopt;
    return steps;
}

} // namespace

QString scriptFolder()
{
    // The folder name is appended directly, so strDataPath has to end with a separator.
    return appState().strDataPath + QStringLiteral("Script/");
}

bool isScriptFileName(const QString& fileName)
{
    return fileName.endsWith(ScriptExtension, Qt::CaseSensitive);
}

QString scriptDisplayText(const QString& fileName)
{
    // The name is read from inside the file, while the text in brackets is derived from the file
    // name.
    const QString name = readIniString(MainSection, QStringLiteral("Name"), scriptFolder() + fileName);
    return name + QStringLiteral(" [") + formatTimeStamp(fileName) + u']';
}

QList<SavedScript> savedScripts()
{
    QList<SavedScript> scripts;
    const QDir folder(scriptFolder());
    // Hidden files are listed only when asked for. The entries come unsorted, so a caller that
    // needs an order has to make it.
    for (const QString& fileName : folder.entryList(QDir::Files | QDir::Hidden, QDir::Unsorted)) {
        if (isScriptFileName(fileName) && fileExists(folder.filePath(fileName)))
            scripts.append({fileName, scriptDisplayText(fileName)});
    }
    return scripts;
}

Result<std::optional<int>> scriptStepCount(const QString& file)
{
    // The INI reader takes a file it cannot read for one without keys, which would make a
    // script the system will not hand out look damaged; its lines tell the reason, and leave
    // the file parsed for the count.
    if (const auto lines = readIniLines(file); !lines)
        return lines.error();
    return stepCountOf(file);
}

int scriptStepType(const QString& file, int step)
{
    // Each step has a section named by its number. A missing type reads as -1 and, like any value
    // outside 1 to 10, becomes 0.
    const std::int32_t type = readIniLong(QString::number(step), QStringLiteral("Type"), file);
    return type >= 1 && type <= 10 ? type : 0;
}

Result<void> startScriptRecording()
{
    // The flag is raised only after this write, so a failure leaves the recording off.
    if (auto written = writeIniValue(MainSection, StepsKey, 0, scriptState().strScriptRecFile); !written)
        return written.error();
    scriptState().intScriptRecording = 1;
    return {};
}

int recordedStepCount()
{
    // An unusable count becomes 0, which stopScriptRecording treats as nothing recorded.
    return stepCountOf(scriptState().strScriptRecFile).value_or(0);
}

Result<QString> storeRecording(const QString& name, const QDateTime& when)
{
    const QString recording = scriptState().strScriptRecFile;
    // The name is written and the file compacted before the move, so a script appears in the
    // folder only when it is complete. An error in either step leaves the recording where it was.
    if (auto written = writeIniValue(MainSection, QStringLiteral("Name"), name, recording); !written)
        return written.error();
    if (auto tidied = compactIniFile(recording); !tidied)
        return tidied.error();
    const QString folder = scriptFolder();
    if (!folderExists(folder)) {
        if (auto created = createFolder(folder); !created)
            return created.error();
    }
    const QString stamp = when.toString(QStringLiteral("yyyyMMddhhmmss"));
    // Recordings stored within the same second would share a stamp. The first gets the stamp
    // alone, the next ones "-2", "-3" and so on up to "-999".
    for (int copy = 1;; ++copy) {
        const QString target
            = folder + stamp + (copy == 1 ? QString() : u'-' + QString::number(copy)) + ScriptExtension;
        // The rename itself reports a taken name, so no separate test is needed that another
        // process could overtake. Any other error ends the loop at once, as a new suffix would not
        // help.
        Result<void> moved = renameNoReplace(recording, target);
        if (moved)
            return target;
        if (moved.error().code != ErrorCode::TargetExists || copy >= 999)
            return moved.error();
    }
}

Result<void> deleteScript(const QString& path)
{
    QFile file(path);
    // On Windows a read-only file cannot be removed, so write permission is added first. Its
    // result is not checked because remove() below decides.
    file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
    if (!file.remove())
        return Error {ErrorCode::PathAccess, path, file.errorString()};
    return {};
}

RecordingStop stopScriptRecording()
{
    // Lowered before anything else, so the recording is over on every way out, also when the user
    // gives up or storing fails.
    scriptState().intScriptRecording = 0;
    // A folder that cannot be made now is reported when the script is stored.
    if (!folderExists(scriptFolder()))
        (void)createFolder(scriptFolder());
    // Without steps the user is not asked for a name.
    if (recordedStepCount() <= 0)
        return RecordingStop::NothingRecorded;
    const std::optional<QString> name = askScriptName();
    if (!name)
        return RecordingStop::GivenUp;
    const Result<QString> stored = storeRecording(*name, QDateTime::currentDateTime());
    if (stored)
        return RecordingStop::Stored;
    // The text gets the path of the working file as well as the path and reason from the error,
    // since the two paths can differ.
    prompts().ask({getLngText(QStringLiteral("Messages"), QStringLiteral("MsgScriptNotStored"),
                       scriptState().strScriptRecFile, stored.error().path, stored.error().message),
        messageText(QStringLiteral("msgCapAttention")), PromptButtons::Ok, PromptIcon::Warning,
        PromptAnswer::Ok});
    return RecordingStop::Failed;
}

} // namespace kalvo
