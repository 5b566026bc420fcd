#include "app/startup.h"

#include <utility>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/AppState.h"
#include "app/folder_path.h"
#include "app/language.h"
#include "app/settings_catalogue.h"
#include "app/settings_update.h"
#include "core/case_mapping.h"
#include "core/collection_helpers.h"
#include "core/csv.h"
#include "core/replace_text.h"
#include "platform/file_system.h"
#include "platform/folder_entries.h"
#include "platform/text_codec.h"

namespace kalvo {

namespace {

const QString OpenFromFileSwitch = QStringLiteral("/openfromfile=");
const QString RunScriptSwitch = QStringLiteral("/runscript=");

// One argument of the command line from position `p` on; moves `p` behind it.
QString nextArgument(const QString& text, qsizetype& p)
{
    const qsizetype length = text.size();
    if (text[p] == u'"') {
        const qsizetype close = text.indexOf(u'"', p + 1);
        if (close >= 0) {
            // The character behind the closing quote is taken to be the separating blank.
            QString argument = text.mid(p + 1, close - p - 1);
            p = close + 2;
            return argument;
        }
        const qsizetype blank = text.indexOf(u' ', p + 1);
        QString argument = blank >= 0 ? text.mid(p + 1, blank - p - 1) : text.mid(p + 1);
        p = blank >= 0 ? blank + 1 : length;
        return argument;
    }
    const qsizetype blank = text.indexOf(u' ', p + 1);
    if (blank < 0) {
        QString argument = text.mid(p);
        p = length;
        return argument;
    }
    const qsizetype quote = text.indexOf(u'"', p);
    if (quote >= 0 && quote < blank) {
        const qsizetype close = text.indexOf(u'"', quote + 1);
        if (close >= 0) {
            QString argument = text.mid(p, close - p + 1);
            p = close + 2;
            return argument;
        }
    }
    QString argument = text.mid(p, blank - p);
    p = blank + 1;
    return argument;
}

bool startsWithSwitch(const QString& argument, const QString& prefix)
{
    return argument.size() > prefix.size() && toLowerSimple(argument.left(prefix.size())) == prefix;
}

QString switchValue(const QString& argument, const QString& prefix)
{
    return replaceText(argument.mid(prefix.size()), QStringLiteral("\""), QString());
}

QString dataFolderForScripts()
{
    const QString& known = appState().strDataPath;
    return known.isEmpty() ? wantedDataFolder() : known;
}

// A folder for this run's settings when the real data folder cannot be used; it is removed
// when the program ends, so nothing is written where the user does not expect it.
QString fallbackDataFolder()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/kalvo-data-XXXXXX"));
    return folder.isValid() ? addBackslash(folder.path()) : QString();
}

// What a data folder stores for the program to read back: the settings, the name structures
// and the rename history, beside the recorded scripts of its "Script" folder.
const QStringList StoredFiles {
    QStringLiteral("settings.zqp"), QStringLiteral("structures.zqp"), QStringLiteral("renamed.zqp")};
const QString ScriptFolder = QStringLiteral("Script/");

// Copies what the data folder `stored` holds into this run's folder, so that a data folder
// the program cannot write still gives the run the user's settings; true when the settings
// were among the copies. A file that cannot be read is left out, as if it were missing.
bool takeStoredData(const QString& stored)
{
    const QString& run = appState().strDataPath;
    const auto copy = [&](const QString& name) {
        const auto bytes = readWholeFile(stored + name);
        return bytes && replaceFileContents(run + name, *bytes).ok();
    };
    bool settingsTaken = false;
    for (const QString& name : StoredFiles) {
        if (copy(name) && name == StoredFiles.front())
            settingsTaken = true;
    }
    const QStringList scripts = readFolderEntries(stored + ScriptFolder).files;
    if (!scripts.isEmpty() && createFolder(run + ScriptFolder)) {
        for (const QString& script : scripts)
            copy(ScriptFolder + script);
    }
    return settingsTaken;
}

// Makes the first-run copy of a program-folder file in the data folder; true when this run
// made it. A file the data folder holds already is the user's and stays as it is.
bool copyFirstRunFile(const QString& name)
{
    const AppState& state = appState();
    const QString source = state.strAppPath + name;
    const QString target = state.strDataPath + name;
    if (state.strAppPath == state.strDataPath || fileExists(target) || !fileExists(source))
        return false;
    // QFile::copy never replaces an existing target.
    return QFile::copy(source, target);
}

// The language file names the structures that the program folder ships, each under its
// shipped name as the key; a structure without such a text keeps its shipped name.
const QString ShippedStructureNames = QStringLiteral("StoredStructures");

// The lines of a structures file with the names given in the active language; the header,
// blank lines and the structures stay exactly as they are.
QStringList namedInLanguage(QStringList lines)
{
    const QString separator = getCSVSeparatorOfLines(lines);
    if (separator.isEmpty())
        return lines;
    bool header = true;
    for (QString& line : lines) {
        if (line.trimmed().isEmpty() || std::exchange(header, false))
            continue;
        QStringList fields = splitCSVLine(line, separator);
        // The last element only closes the list of fields.
        fields.removeLast();
        if (fields.isEmpty())
            continue;
        const QString name = getLngText(ShippedStructureNames, fields.first().trimmed());
        if (name.isEmpty() || name == fields.first())
            continue;
        fields.first() = name;
        line = formatCSVLine(fields, separator);
    }
    return lines;
}

// The shipped structures reach the user in the language chosen at the first start. Only the
// fresh copy is renamed: once copied, the names are the user's to change.
void copyFirstRunStructures()
{
    const QString name = QStringLiteral("structures.zqp");
    if (!copyFirstRunFile(name))
        return;
    const QString copy = appState().strDataPath + name;
    const auto shipped = readTextLines(copy);
    if (!shipped)
        return;
    const QStringList named = namedInLanguage(shipped.value());
    // A copy that keeps its shipped names is still a whole, usable list.
    if (named != shipped.value())
        static_cast<void>(writeTextLines(copy, named));
}

} // namespace

QStringList splitCommandLine(const QString& text)
{
    QStringList arguments {QString()};
    qsizetype p = 0;
    while (p < text.size()) {
        if (text[p] == u' ') {
            ++p;
            continue;
        }
        arguments.last() = nextArgument(text, p);
        arguments.append(QString());
    }
    return arguments;
}

QStringList commandArguments(const QStringList& arguments)
{
    QStringList list = arguments;
    list.append(QString());
    return list;
}

void processCommandArguments(const QStringList& arguments, const StartupServices& services)
{
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (fileExists(argument) || folderExists(argument)) {
            if (services.addFileToList)
                services.addFileToList(argument);
        } else if (startsWithSwitch(argument, OpenFromFileSwitch)) {
            if (services.openListFile)
                services.openListFile(switchValue(argument, OpenFromFileSwitch));
        } else if (startsWithSwitch(argument, RunScriptSwitch)) {
            QString script = switchValue(argument, RunScriptSwitch);
            if (!fileExists(script))
                script = dataFolderForScripts() + QStringLiteral("Script/") + script;
            if (services.runScript)
                services.runScript(script, fileExists(script));
        }
    }
}

QString programFolder()
{
    const QString executableFolder = QCoreApplication::applicationDirPath();
    // Installed: <prefix>/bin/kalvo with its files in <prefix>/share/kalvo/.
    const QString installed = QDir::cleanPath(executableFolder + QStringLiteral("/../share/kalvo"));
    if (executableFolder.endsWith(QStringLiteral("/bin")) && folderExists(installed))
        return addBackslash(installed);
    return addBackslash(executableFolder);
}

QString wantedDataFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !base.startsWith(u'/')) {
        const QString home = QDir::homePath();
        base = home.isEmpty() || home == QStringLiteral("/") ? QString()
                                                             : home + QStringLiteral("/.local/share");
    }
    if (base.isEmpty())
        return QString();
    return addBackslash(base) + QStringLiteral("ZQ-Software/Kalvo/");
}

void buildLetterTables(const QString& storedLetters)
{
    AppState& state = appState();
    state.strLetters = toLowerSimple(storedLetters);
    state.strUpperLetters.clear();
    for (const QChar c : std::as_const(state.strLetters)) {
        const QString upper = toUpperSimple(QString(c));
        if (upper != QString(c))
            state.strUpperLetters += upper;
    }
    state.strDigits = QStringLiteral("0123456789");
    const QString upperSet = QStringLiteral("-") + toUpperSimple(state.strLetters.left(26));
    state.arrCharSets = {QStringLiteral("-0123456789"), QStringLiteral("0123456789abcdefABCDEF"), upperSet,
        toLowerSimple(upperSet)};
}

void buildDateTimeFormats(const QStringList& userFormats)
{
    auto& formats = appState().arrDTFormats;
    collectionFromList(formats[0],
        QStringLiteral("dd.mm.yyyy|dd.mm.yy|dd. mmm yyyy|dd. mmm yy|dd. mmmm yyyy|dd. mmmm yy|dd-mm-yyyy|"
                       "dd-mm-yy|yyyymmdd|yymmdd|yyyy-mm-dd|yy-mm-dd|yyyy_mm_dd|yy_mm_dd"));
    collectionFromList(formats[1], QStringLiteral("hh-nn-ss|hh-nn|hh_nn_ss|hh_nn"));
    collectionFromList(formats[2], QStringLiteral("hh-nn-ss AM/PM|hh-nn AM/PM|hh_nn_ss AM/PM|hh_nn AM/PM"));
    collectionFromList(formats[3],
        QStringLiteral("dd.mm.yyyy hh-nn-ss|dd.mm.yyyy hh-nn|dd.mm.yy hh-nn-ss|dd.mm.yy hh-nn|"
                       "dd-mm-yyyy hh-nn-ss|dd-mm-yy hh-nn-ss|yyyymmdd hhnnss|yyyymmddhhnnss|yymmdd hhnnss|"
                       "yymmddhhnnss|yyyy-mm-dd hh-nn-ss|yyyy-mm-dd-hh-nn-ss|yy-mm-dd hh-nn-ss|"
                       "yy-mm-dd-hh-nn-ss|yyyy_mm_dd hh_nn_ss|yyyy_mm_dd_hh_nn_ss|yy_mm_dd hh_nn_ss|"
                       "yy_mm_dd_hh_nn_ss"));
    // A value repeated in a file edited by hand is kept once, at its first place.
    formats[4].clear();
    for (const QString& format : userFormats) {
        if (!format.isEmpty() && !formats[4].contains(format))
            formats[4].set(format, format);
    }
}

void initProgram(const StartupServices& services)
{
    AppState& state = appState();
    state.strAppPath
        = services.programFolder.isEmpty() ? programFolder() : addBackslash(services.programFolder);

    const QString wanted = wantedDataFolder();
    const bool dataFolderUsable
        = !wanted.isEmpty() && createFolderPath(wanted) && QFileInfo(wanted).isWritable();
    state.strDataPath = dataFolderUsable ? wanted : fallbackDataFolder();
    state.strSettingsFile = state.strDataPath + QStringLiteral("settings.zqp");
    // A data folder that cannot be written can still be read: the run starts with what it
    // stores, and only what the run changes is lost.
    const bool storedSettingsTaken
        = !dataFolderUsable && !state.strDataPath.isEmpty() && folderExists(wanted) && takeStoredData(wanted);

    copyFirstRunFile(QStringLiteral("settings.zqp"));
    applySettingsUpdate();
    if (services.selectLanguageFile)
        services.selectLanguageFile();
    // After the choice of language, which names the shipped structures.
    copyFirstRunStructures();
    if (storedSettingsTaken) {
        if (services.reportReadOnlyDataFolder)
            services.reportReadOnlyDataFolder(wanted);
    } else if (!dataFolderUsable && services.reportNoDataFolder) {
        services.reportNoDataFolder(wanted);
    }

    state.strVersion
        = QStringLiteral("%1.%2").arg(KALVO_VERSION_MAJOR).arg(KALVO_VERSION_MINOR, 2, 10, QChar(u'0'));
    buildLetterTables(Settings::letters());
    buildDateTimeFormats(Settings::dateTimeFormats());
}

} // namespace kalvo
