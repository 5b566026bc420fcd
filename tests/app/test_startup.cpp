#include <sys/mount.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QTest>

#include "app/AppState.h"
#include "app/language.h"
#include "app/settings_catalogue.h"
#include "app/settings_store.h"
#include "app/startup.h"
#include "dialogs/script_files.h"
#include "dialogs/stored_structures.h"
#include "engine/rename_history.h"
#include "platform/file_system.h"
#include "support/TestDir.h"

using namespace kalvo;

namespace {

// Records what the start-up asked of the rest of the program.
struct Recorder {
    QStringList calls;
    StartupServices services()
    {
        StartupServices s;
        s.addFileToList = [this](const QString& p) { calls << QStringLiteral("add ") + p; };
        s.openListFile = [this](const QString& p) { calls << QStringLiteral("list ") + p; };
        s.runScript = [this](const QString& p, bool exists) {
            calls << QStringLiteral("script ") + p + (exists ? QString() : QStringLiteral(" (missing)"));
        };
        s.selectLanguageFile = [this] { calls << QStringLiteral("language"); };
        s.reportNoDataFolder = [this](const QString& p) { calls << QStringLiteral("no data folder ") + p; };
        s.reportReadOnlyDataFolder
            = [this](const QString& p) { calls << QStringLiteral("read-only data folder ") + p; };
        return s;
    }
};

// A data home whose Kalvo folder the program cannot write once it is filled: a small disk
// mounted read-only for root, whom no file mode keeps out, else the folder's own mode.
class ReadOnlyDataHome final {
public:
    ReadOnlyDataHome()
    {
        if (::geteuid() == 0)
            m_mounted
                = ::mount("tmpfs", QFile::encodeName(m_home.path()).constData(), "tmpfs", 0, "size=1m") == 0;
        QDir().mkpath(folder());
    }
    ~ReadOnlyDataHome()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_home.path()).constData(), MNT_DETACH);
        else
            QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ReadOnlyDataHome(const ReadOnlyDataHome&) = delete;
    ReadOnlyDataHome& operator=(const ReadOnlyDataHome&) = delete;

    QString home() const { return m_home.path(); }
    QString folder() const { return m_home.path() + QStringLiteral("/ZQ-Software/Kalvo/"); }
    bool store(const QString& name, const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(folder() + name).path());
        QFile file(folder() + name);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    // False where root cannot mount a disk.
    bool makeReadOnly() const
    {
        if (::geteuid() != 0)
            return QFile::setPermissions(folder(), QFile::ReadOwner | QFile::ExeOwner);
        return m_mounted
            && ::mount("tmpfs", QFile::encodeName(m_home.path()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                   nullptr)
            == 0;
    }

private:
    QTemporaryDir m_home;
    bool m_mounted = false;
};

QStringList namesOf(const StructuresFile& file)
{
    QStringList names;
    for (const StoredStructure& entry : file.entries)
        names.append(entry.name);
    return names;
}

QStringList structuresOf(const StructuresFile& file)
{
    QStringList structures;
    for (const StoredStructure& entry : file.entries)
        structures.append(entry.structure);
    return structures;
}

} // namespace

class TestStartup final : public QObject {
    Q_OBJECT

private slots:
    void init() { resetAppState(); }

    void splitsTheCommandLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("empty") << QString() << QStringList {""};
        QTest::newRow("blanks only") << QStringLiteral("   ") << QStringList {""};
        QTest::newRow("quoted, plain, switch with quoted value")
            << QStringLiteral("\"C:/a b/x.txt\" y.txt /runscript=\"my script\"")
            << QStringList {"C:/a b/x.txt", "y.txt", "/runscript=\"my script\"", ""};
        QTest::newRow("letter after closing quote is skipped")
            << QStringLiteral("\"a b\"c") << QStringList {"a b", ""};
        QTest::newRow("unclosed quote, no blank") << QStringLiteral("\"abc") << QStringList {"abc", ""};
        QTest::newRow("unclosed quote, then blank")
            << QStringLiteral("\"ab cd") << QStringList {"ab", "cd", ""};
        QTest::newRow("quote inside a plain argument without blank after")
            << QStringLiteral("a\"b") << QStringList {"a\"b", ""};
        QTest::newRow("unclosed quote inside a plain argument")
            << QStringLiteral("a\"b c") << QStringList {"a\"b", "c", ""};
    }

    void splitsTheCommandLine()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, arguments);
        QCOMPARE(splitCommandLine(line), arguments);
    }

    void carriesOutArgumentsInOrder()
    {
        test::TestDir dir;
        const QString file = dir.createFile("a b.txt", "x");
        const QString folder = dir.path() + QStringLiteral("sub");
        QDir().mkpath(folder);
        qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
        dir.createFile("data/ZQ-Software/Kalvo/Script/play me.zqs", "[Main]\r\nSteps=0\r\n");
        const QString script = dir.createFile("elsewhere/by path.zqs", "[Main]\r\nSteps=0\r\n");

        Recorder recorder;
        processCommandArguments(
            commandArguments({file, QStringLiteral("/OPENFROMFILE=\"") + dir.path() + "l.m3u\"",
                QStringLiteral("/runscript=\"play me.zqs\""), QStringLiteral("/RunScript=") + script,
                QStringLiteral("/runscript="), QStringLiteral("/runscript=nothing.zqs"),
                QStringLiteral("unknown"), folder}),
            recorder.services());
        QCOMPARE(recorder.calls,
            (QStringList {"add " + file, "list " + dir.path() + "l.m3u",
                "script " + dir.filePath("data") + "/ZQ-Software/Kalvo/Script/play me.zqs",
                "script " + script,
                "script " + dir.filePath("data") + "/ZQ-Software/Kalvo/Script/nothing.zqs (missing)",
                "add " + folder}));
    }

    void initialisesFoldersCopiesAndTables()
    {
        test::TestDir dir;
        const QString program = dir.path() + QStringLiteral("program/");
        dir.createFile("program/settings.zqp",
            "[Settings]\r\nletters=xyz\r\n[DTFormats]\r\nf1=yy\r\nf2=YY\r\nf3=dd\r\n");
        dir.createFile("program/structures.zqp", "Name;Structure;\r\n");
        dir.createFile("data/ZQ-Software/Kalvo/structures.zqp", "mine");
        qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());

        // The update names the language; the choice must already see it.
        dir.createFile("program/update.zqp", "[Main]\r\nVersion=2\r\n[Add]\r\nA1=Settings|lng|English\r\n");
        Recorder recorder;
        StartupServices services = recorder.services();
        services.programFolder = program;
        QString languageSeen;
        services.selectLanguageFile = [&] {
            recorder.calls << QStringLiteral("language");
            languageSeen = readIniString("Settings", "lng", appState().strSettingsFile);
        };
        initProgram(services);
        QCOMPARE(languageSeen, QStringLiteral("English"));
        QVERIFY(!QFile::exists(program + "update.zqp"));

        const AppState& state = appState();
        QCOMPARE(state.strAppPath, program);
        QCOMPARE(state.strDataPath, dir.filePath("data") + "/ZQ-Software/Kalvo/");
        QCOMPARE(state.strSettingsFile, state.strDataPath + "settings.zqp");
        QCOMPARE(dir.read("data/ZQ-Software/Kalvo/structures.zqp"), QByteArray("mine"));
        QVERIFY(dir.read("data/ZQ-Software/Kalvo/settings.zqp").contains("letters=xyz"));
        QCOMPARE(recorder.calls, QStringList {"language"});
        QCOMPARE(state.strUpperLetters, QStringLiteral("XYZ"));
        QCOMPARE(state.arrCharSets.value(2), QStringLiteral("-XYZ"));
        QCOMPARE(state.arrCharSets.value(3), QStringLiteral("-xyz"));
        QCOMPARE(state.arrDTFormats[0].count(), 14);
        QCOMPARE(state.arrDTFormats[3].count(), 18);
        // A repeat in another case is kept once; reading stops at the first gap only.
        QCOMPARE(state.arrDTFormats[4].items(), (QStringList {"yy", "dd"}));
        QCOMPARE(state.strVersion,
            QStringLiteral("%1.%2").arg(KALVO_VERSION_MAJOR).arg(KALVO_VERSION_MINOR, 2, 10, QChar('0')));
    }

    void theDeliveredFirstStartSettingsKeepWhatTheUserDoes()
    {
        test::TestDir dir;
        qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
        Recorder recorder;
        StartupServices services = recorder.services();
        services.programFolder = QStringLiteral(KALVO_RESOURCES "/");
        initProgram(services);
        QVERIFY(Settings::protocolRenamesOption());
        QVERIFY(Settings::saveSettingsOption());
        for (int question = 1; question <= 3; ++question)
            QVERIFY(Settings::securityQuestion(question));
        QVERIFY(Settings::showMainToolbar());
        QCOMPARE(Settings::dialogBackColor(), int(0x8000000F));
        QCOMPARE(Settings::dialogForeColor(), int(0x80000012));
        // Keys it leaves out keep their defaults; the language is asked for at the first start.
        QVERIFY(Settings::loadExifDates());
        QVERIFY(!Settings::expertMode());
        QCOMPARE(Settings::languageName(), QString());
    }

    void aFirstStartNamesTheShippedStructuresInItsLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("listThere");
        QTest::addColumn<QStringList>("names");
        const QStringList english {"Date first", "Photo taken", "Camera and size", "Artist - Title",
            "Lower case", "Words capitalised", "Checksum"};
        QTest::newRow("German") << QStringLiteral("Deutsch.lng") << false
                                << QStringList {"Datum zuerst", "Aufnahmedatum", "Kamera und Bildgröße",
                                       "Interpret - Titel", "Kleinschreibung", "Wortanfänge groß",
                                       "Prüfsumme"};
        QTest::newRow("English") << QStringLiteral("English.lng") << false << english;
        // Once copied the list is the user's: a later start in German renames nothing.
        QTest::newRow("German, the list copied before") << QStringLiteral("Deutsch.lng") << true << english;
    }

    // The structures themselves stay as shipped, whatever their names.
    void aFirstStartNamesTheShippedStructuresInItsLanguage()
    {
        QFETCH(QString, language);
        QFETCH(bool, listThere);
        QFETCH(QStringList, names);
        test::TestDir dir;
        qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
        const QString shipped = QStringLiteral(KALVO_RESOURCES "/structures.zqp");
        QFile shippedFile(shipped);
        QVERIFY(shippedFile.open(QIODevice::ReadOnly));
        const QByteArray shippedBytes = shippedFile.readAll();
        if (listThere)
            dir.createFile("data/ZQ-Software/Kalvo/structures.zqp", shippedBytes);
        Recorder recorder;
        StartupServices services = recorder.services();
        services.programFolder = QStringLiteral(KALVO_RESOURCES "/");
        services.selectLanguageFile = [&] { appState().strLngFile = services.programFolder + language; };
        initProgram(services);

        const StructuresFile copy = loadStoredStructures();
        QCOMPARE(copy.state, StructuresFileState::Loaded);
        QCOMPARE(namesOf(copy), names);
        QCOMPARE(structuresOf(copy), structuresOf(loadStoredStructures(shipped)));
        // A list that keeps its shipped names is the shipped file, byte for byte.
        if (names == namesOf(loadStoredStructures(shipped)))
            QCOMPARE(dir.read("data/ZQ-Software/Kalvo/structures.zqp"), shippedBytes);
    }

    // A name whose translation holds the separator and a double quote reads back whole; a
    // shipped name the language has no text for stays.
    void aTranslatedNameReadsBackWhole()
    {
        test::TestDir dir;
        qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
        dir.createFile("program/structures.zqp", "Name;Structure;\r\nPlain;<NAME>;\r\n\r\nOwn;<EXT>;\r\n");
        dir.createFile("program/Probe.lng", "[StoredStructures]\r\nplain=Eins; \"zwei\"\r\n");
        Recorder recorder;
        StartupServices services = recorder.services();
        services.programFolder = dir.filePath("program");
        services.selectLanguageFile = [&] { appState().strLngFile = dir.filePath("program/Probe.lng"); };
        initProgram(services);
        const StructuresFile copy = loadStoredStructures();
        QCOMPARE(copy.entries, (QList<StoredStructure> {{"Eins; \"zwei\"", "<NAME>"}, {"Own", "<EXT>"}}));
    }

    void defaultLettersGiveUpperCaseWithoutSharpS()
    {
        buildLetterTables(QStringLiteral("abcdefghijklmnopqrstuvwxyzäöüß"));
        QCOMPARE(appState().strUpperLetters, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÜ"));
        QCOMPARE(appState().arrCharSets.value(2), QStringLiteral("-ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    }

    void aDataFolderThatCannotBeWrittenStartsWithWhatItStores_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("asked");
        QTest::newRow("language stored")
            << QByteArray("[Settings]\r\nlng=english\r\nprotren=0\r\nExpertMode=1\r\n") << false;
        QTest::newRow("no language stored")
            << QByteArray("[Settings]\r\nprotren=0\r\nExpertMode=1\r\n") << true;
    }

    // The run uses the stored settings, structures, scripts and history, asks for the language
    // only when none is stored, and says once that what it changes will not be kept.
    void aDataFolderThatCannotBeWrittenStartsWithWhatItStores()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, asked);
        ReadOnlyDataHome data;
        const QByteArray history("2024-01-01 12:00:00|/a/|x.txt|y.txt\r\n");
        QVERIFY(data.store("settings.zqp", settings));
        QVERIFY(data.store("structures.zqp", "Name;Structure;\r\nMine;<NAME>;\r\n"));
        QVERIFY(data.store("renamed.zqp", history));
        QVERIFY(data.store("Script/20240101120000.zqs", "[Main]\r\nSteps=0\r\nName=Mine\r\n"));
        if (!data.makeReadOnly())
            QSKIP("No folder can be made read-only for root here (mounting a disk needs the right to)");
        qputenv("XDG_DATA_HOME", data.home().toUtf8());

        Recorder recorder;
        StartupServices services = recorder.services();
        services.programFolder = QStringLiteral(KALVO_RESOURCES "/");
        services.selectLanguageFile
            = [&] { selectLanguageFile([&] { recorder.calls << QStringLiteral("language asked"); }); };
        initProgram(services);

        QStringList told {"read-only data folder " + data.folder()};
        if (asked)
            told.prepend(QStringLiteral("language asked"));
        QCOMPARE(recorder.calls, told);
        if (!asked)
            QCOMPARE(appState().strLngFile, services.programFolder + "English.lng");
        QVERIFY(!Settings::protocolRenamesOption());
        QVERIFY(Settings::expertMode());
        QCOMPARE(namesOf(loadStoredStructures()), QStringList {"Mine"});
        QCOMPARE(savedScripts().size(), 1);
        QFile historyCopy(historyFilePath());
        QVERIFY(historyCopy.open(QIODevice::ReadOnly));
        QCOMPARE(historyCopy.readAll(), history);
        // What the run changes it can still change, for this run.
        QVERIFY(writeIniValue("Settings", "x", "1", appState().strSettingsFile).ok());
    }

    void keepsRunningWithoutAUsableDataFolder()
    {
        test::TestDir dir;
        dir.createFile("blocked", "a file where the data folder should be");
        qputenv("XDG_DATA_HOME", dir.filePath("blocked").toUtf8());
        Recorder recorder;
        StartupServices services = recorder.services();
        services.programFolder = dir.path();
        initProgram(services);
        QCOMPARE(recorder.calls.size(), 2);
        QVERIFY(recorder.calls[1].startsWith("no data folder " + dir.filePath("blocked")));
        QVERIFY(folderExists(appState().strDataPath));
        QVERIFY(writeIniValue("Settings", "x", "1", appState().strSettingsFile).ok());
        QCOMPARE(readIniString("Settings", "x", appState().strSettingsFile), QStringLiteral("1"));
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
