/*
 * Checks the language lookup without any window: how placeholders are filled, which section and
 * key a control reads, how toolbar texts fall back, which language file is chosen and how window
 * captions are made. Most tests write a small .lng file, make it the active one through
 * appState().strLngFile and compare what the lookup returns. The application state, the INI cache,
 * the end-of-program hook and the main window pointer are shared by all tests, so init and cleanup
 * put them back around each one.
 */
#include <QTest>

#include "app/AppState.h"
#include "app/language.h"
#include "app/language_keys.h"
#include "app/main_window_texts.h"
#include "app/program_exit.h"
#include "app/settings_store.h"
#include "app/window_rules.h"
#include "platform/ini_file.h"
#include "support/ScriptedPrompt.h"
#include "support/TableRow.h"
#include "support/TestDir.h"

using namespace kalvo;
using test::addRow;

namespace {

// Stands in for the main window: a few menu captions and the apply scope.
class FakeMainWindow final : public MainWindowTexts {
public:
    // The asked name is lower-cased first, so the keys put into captions must be lower case. An
    // unknown menu gives an empty string.
    QString menuCaption(const QString& menuName) const override { return captions.value(menuName.toLower()); }
    QString applyScopeText() const override { return scope; }

    QHash<QString, QString> captions;
    QString scope;
};

// The body follows the [Main] section directly: it has to open a section of its own, or its lines
// count as part of [Main].
QByteArray languageFile(const QByteArray& name, const QByteArray& body = {})
{
    return "[Main]\r\nlngname=" + name + "\r\n" + body;
}

} // namespace

class TestLanguage final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        resetAppState();
        clearIniCache();
        // A request to end the program arrives here as an exit code that the tests can compare.
        setEndProgramHook([this](int code) { m_exitCodes.push_back(code); });
        m_exitCodes.clear();
    }

    void cleanup()
    {
        // The hook captures this object, and the main window pointer may still refer to a
        // FakeMainWindow that was local to the finished test, so neither may stay set.
        setEndProgramHook({});
        setMainWindowTexts(nullptr);
    }

    void fillsPlaceholdersInOrder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("expected");
        addRow("no values/unchanged", QString("a %1 b"), QStringList(), QString("a %1 b"));
        addRow("repeated/both places", QString("%1-%2-%1"), QStringList {"x", "y"}, QString("x-y-x"));
        // Values go in one after the other over the whole text: %1 first turns "%1 %2" into "%2
        // %2", then the pass for %2 replaces both places with "z".
        addRow("value holds later placeholder", QString("%1 %2"), QStringList {"%2", "z"}, QString("z z"));
        addRow("missing value/placeholder stays", QString("%1 %3"), QStringList {"a"}, QString("a %3"));
        // The pass for %1 already finds its placeholder inside "%10" and leaves "a0", so the tenth
        // value has nothing left to replace.
        addRow("ten values/%1 takes the head of %10", QString("%10"),
            QStringList {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, QString("a0"));
    }

    void fillsPlaceholdersInOrder()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, values);
        QFETCH(QString, expected);
        QCOMPARE(fillPlaceholderList(text, values), expected);
    }

    void looksUpTextsOfTheActiveFileOnly()
    {
        test::TestDir dir;
        const QString first = dir.createFile("a.lng", languageFile("A", "[Msg]\r\nk=Copied %1 of %2\r\n"));
        const QString second = dir.createFile("b.lng", languageFile("B", "[Msg]\r\nk=Other\r\n"));
        QCOMPARE(getLngText("Msg", "k"), QString()); // no active file
        appState().strLngFile = first;
        // Section and key are found in any case, and values of different types fill the
        // placeholders in order.
        QCOMPARE(getLngText("msg", "K", 3, "seven"), QString("Copied 3 of seven"));
        QCOMPARE(getLngText("Msg", "missing"), QString());
        QCOMPARE(getLngText("Missing", "k"), QString());
        // Changing the path is enough to switch the texts; the INI cache is not cleared in
        // between.
        appState().strLngFile = second;
        QCOMPARE(getLngText("Msg", "k"), QString("Other"));
    }

    void decidesKeyAndSectionByTag_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("button");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        // Without a tag the control's own name is the key. The section is the window's, but a
        // command button reads the shared [Buttons] section.
        addRow("no tag/control", QString(), false, QString("frmTest"), QString("lblName"));
        addRow("no tag/command button", QString(), true, QString("Buttons"), QString("lblName"));
        addRow("bar/borrows", QString("cmdOK|Buttons"), true, QString("Buttons"), QString("cmdOK"));
        // The part before the first bar is the key and all the rest is the section, further bars
        // included.
        addRow("bar/first one splits", QString("a|b|c"), false, QString("b|c"), QString("a"));
        // A tag that starts with "frm", in any case, replaces only the section; the key stays the
        // control's name, for buttons too.
        addRow("frm/names section", QString("FrmOpen"), false, QString("FrmOpen"), QString("lblName"));
        addRow("frm/any case", QString("FRMx"), true, QString("FRMx"), QString("lblName"));
        // Any other tag is a key in the window's own section. This also holds for a button, which
        // then no longer reads [Buttons].
        addRow("other/own key", QString("OptOpt1"), false, QString("frmTest"), QString("OptOpt1"));
        addRow("other/button own key", QString("Ok2"), true, QString("frmTest"), QString("Ok2"));
    }

    void decidesKeyAndSectionByTag()
    {
        QFETCH(QString, tag);
        QFETCH(bool, button);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QCOMPARE(languageKeyOf(tag, "lblName", "frmTest", button), (LanguageKey {section, key}));
    }

    void fallsBackThroughToolbarTooltipKeys_data()
    {
        QTest::addColumn<QByteArray>("texts");
        QTest::addColumn<QString>("tooltip");
        // The order is the key itself, the toolbar's name plus the key, "mnu" plus the key, then
        // the key in [Buttons]. The first three texts also hold the next fallback, so a changed
        // order would show.
        addRow("own key", QByteArray("[frmMain]\r\nUndo=&Own\r\nbarUndo=Bar\r\n"), QString("Own"));
        addRow(
            "toolbar and key", QByteArray("[frmMain]\r\nbarUndo=B&ar\r\nmnuUndo=Menu\r\n"), QString("Bar"));
        addRow("menu item", QByteArray("[frmMain]\r\nmnuUndo=&Undo\r\n[Buttons]\r\nUndo=Btn\r\n"),
            QString("Undo"));
        addRow("buttons", QByteArray("[Buttons]\r\nUndo=&Btn\r\n"), QString("Btn"));
        // A doubled ampersand becomes one and a single one is dropped: "Copy && &move&&" gives
        // "Copy & move&".
        addRow("doubled marker/one ampersand stays", QByteArray("[Buttons]\r\nUndo=Copy && &move&&\r\n"),
            QString("Copy & move&"));
        addRow("marker at the end", QByteArray("[Buttons]\r\nUndo=Undo&\r\n"), QString("Undo"));
        addRow("none", QByteArray("[frmMain]\r\nRedo=x\r\n"), QString());
    }

    void fallsBackThroughToolbarTooltipKeys()
    {
        QFETCH(QByteArray, texts);
        QFETCH(QString, tooltip);
        test::TestDir dir;
        appState().strLngFile = dir.createFile("t.lng", texts);
        QCOMPARE(toolbarButtonToolTip("frmMain", "bar", "Undo"), tooltip);
    }

    void readsDropDownItemsAndListsUpToTheFirstGap()
    {
        test::TestDir dir;
        appState().strLngFile = dir.createFile("t.lng",
            "[frmMain]\r\nbarOpen1=&Standard\r\nmnuOpen2=&Power\r\nmnuOpen1=Menu\r\n"
            "cmbA-1=one\r\ncmbA-2=two\r\ncmbA-3=three\r\ncmbB-1=one\r\ncmbB-2=\r\ncmbB-3=three\r\n");
        // Unlike tooltips, drop-down texts keep their ampersand. The toolbar's entry wins over the
        // menu's, so mnuOpen1 is not used, while Open2 exists only as a menu text.
        QCOMPARE(dropDownItemText("frmMain", "bar", "Open1"), QString("&Standard"));
        QCOMPARE(dropDownItemText("frmMain", "bar", "Open2"), QString("&Power"));
        QCOMPARE(dropDownItemText("frmMain", "bar", "Open3"), QString());
        QCOMPARE(languageListItems("frmMain", "cmbA"), (QStringList {"one", "two", "three"}));
        // An empty text ends the list just as a missing key does, so cmbB-3 is not reached.
        QCOMPARE(languageListItems("frmMain", "cmbB"), (QStringList {"one"}));
        QCOMPARE(languageListItems("frmMain", "cmbC"), QStringList());
    }

    void choosesTheLanguageFile_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("stored");
        // With a single file the setting is neither followed nor rewritten: "Deutsch" stays stored
        // although English.lng is chosen.
        addRow("one file/settings ignored", QStringList {"English.lng"}, QString("Deutsch"),
            QString("English.lng"), QString("Deutsch"));
        // A.LNG does not count as a language file. That leaves B.lng as the only one, and the
        // stored "A" stays as it is.
        addRow("upper-case extension/not found", QStringList {"B.lng", "A.LNG"}, QString("A"),
            QString("B.lng"), QString("A"));
        // The setting is compared with the lngname inside the files, not with their file names. A
        // match leaves the stored spelling alone.
        addRow("several/match ignores case", QStringList {"A.lng", "B.lng"}, QString("lang b"),
            QString("B.lng"), QString("lang b"));
        // The first file is the first by name, not by creation, so B.lng comes before C.lng. Its
        // language name then replaces the setting that matched nothing.
        addRow("several/no match takes first", QStringList {"C.lng", "B.lng"}, QString("Klingon"),
            QString("B.lng"), QString("Lang B"));
        addRow("several/no setting takes first", QStringList {"B.lng", "A.lng"}, QString(), QString("A.lng"),
            QString("Lang A"));
    }

    void choosesTheLanguageFile()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, setting);
        QFETCH(QString, chosen);
        QFETCH(QString, stored);
        test::TestDir dir;
        // The language name comes from the first letter of the file name: "B.lng" holds "Lang B".
        for (const QString& file : files)
            dir.createFile(file, languageFile("Lang " + file.left(1).toUtf8()));
        // A folder whose name ends in .lng must not be taken for a language file; in the one-file
        // row it would be a second candidate.
        dir.createFile("folder.lng/inside.lng");
        appState().strAppPath = dir.path();
        appState().strSettingsFile = dir.filePath("settings.zqp");
        // An empty setting stands for no stored value at all, so nothing is written and the
        // settings file does not exist yet.
        if (!setting.isEmpty())
            QVERIFY(writeIniValue("Settings", "lng", setting, appState().strSettingsFile).ok());
        test::ScriptedPrompt prompt;

        QVERIFY(selectLanguageFile());
        QCOMPARE(appState().strLngFile, dir.filePath(chosen));
        QCOMPARE(readIniString("Settings", "lng", appState().strSettingsFile), stored);
        QVERIFY(prompt.asked.empty());
        QVERIFY(m_exitCodes.empty());
    }

    void findsTheLanguageOfTheDesktop_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QStringList>("locales");
        QTest::addColumn<int>("index");
        const QStringList shipped {"de_DE", "en_US"};
        QTest::newRow("same name") << "en_US" << shipped << 1;
        QTest::newRow("same language") << "en_GB" << shipped << 1;
        // The exact name at index 1 wins over en_US at index 0, although that one has the same
        // language.
        QTest::newRow("name before language") << "en_GB" << QStringList {"en_US", "en_GB"} << 1;
        QTest::newRow("no such language") << "fr_FR" << shipped << -1;
        // Names that are no locale read as the "C" locale, which is no language of a desktop.
        QTest::newRow("C desktop/files without a locale") << "C" << QStringList {"", "none"} << -1;
    }

    void findsTheLanguageOfTheDesktop()
    {
        QFETCH(QString, desktop);
        QFETCH(QStringList, locales);
        QFETCH(int, index);
        QCOMPARE(desktopLanguageIndex(locales, QLocale(desktop)), index);
    }

    void endsWithTheBilingualBoxWithoutLanguageFiles()
    {
        test::TestDir dir;
        // Neither file counts: one has its extension in upper case, the other only has .lng in the
        // middle of its name.
        dir.createFile("English.LNG", languageFile("English"));
        dir.createFile("notes.lng.txt");
        appState().strAppPath = dir.path();
        appState().strSettingsFile = dir.filePath("settings.zqp");
        test::ScriptedPrompt prompt;

        QVERIFY(!selectLanguageFile());
        QCOMPARE(prompt.asked.size(), std::size_t(1));
        const PromptRequest& box = prompt.asked.front();
        QCOMPARE(box.title, QString("Fehler/Error"));
        QCOMPARE(box.text,
            QString(
                "Es wurden keine Sprachdateien im Programmverzeichnis gefunden. Bitte installieren Sie Kalvo "
                "erneut.\n\nNo language files found in the application directory. Please install Kalvo "
                "again."));
        QCOMPARE(box.icon, PromptIcon::Critical);
        QCOMPARE(box.buttons, PromptButtons::Ok);
        QCOMPARE(m_exitCodes, std::vector<int> {1});
        QVERIFY(appState().strLngFile.isEmpty());
        // The failed choice must not leave a settings file behind.
        QVERIFY(!QFile::exists(appState().strSettingsFile));
    }

    void captionsWindowsByTheMainWindowsMenus_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("caption");
        addRow("numbering/with scope", QString("frmNumber"), QString("Numbering (selected files)"));
        addRow("case/any case of section", QString("frmULCase"), QString("Change case (selected files)"));
        addRow("renumbering/without scope", QString("frmRenumber"), QString("Renumber"));
        addRow("open/window named FrmOpen", QString("FrmOpen"), QString("Open files"));
        addRow("copy files/section of tag", QString("frmCopyFiles"), QString("Copy files (selected files)"));
        // The scope is added even when the menu has no caption, which leaves the blank before the
        // bracket at the start.
        addRow("menu without caption", QString("frmTrim"), QString(" (selected files)"));
        addRow("edit by hand", QString("frmEditMan"), QString("Edit name"));
        addRow("options", QString("frmOptions"), QString("Options"));
        addRow("position picker", QString("frmPos"), QString("Choose position"));
        // Only the colon goes here. The ampersand between two blanks stays, while the one in
        // "Choose &position" is removed as a marker.
        addRow("offset picker/colons removed", QString("frmOffset"), QString("Offset & shift"));
        // Three parts meet here: the program name, the menu's caption and the Caption text of the
        // history section.
        addRow("history", QString("FrmHistory"), QString("Kalvo - History -> Renamed files"));
    }

    void captionsWindowsByTheMainWindowsMenus()
    {
        QFETCH(QString, section);
        QFETCH(QString, caption);
        test::TestDir dir;
        appState().strLngFile = dir.createFile("t.lng",
            "[frmMain]\r\nBtnBarLeftEditMan=&Edit name\r\nMnuOptions=&Options\r\n"
            "[frmInsert]\r\nfrmPosCap=Choose &position\r\n[frmFileAttributes]\r\nchkOffset=Offset & "
            "shift:\r\n"
            "[frmHistory]\r\nCaption=Renamed files\r\n");
        FakeMainWindow main;
        main.captions
            = {{"mnurename01", "&Numbering"}, {"mnurename02", "&Renumber"}, {"mnurename04", "Change &case"},
                {"mnuopenfile", "&Open files"}, {"mnucopyfiles", "&Copy files"}, {"mnuhistory", "&History"}};
        main.scope = "selected files";
        // The pointer refers to the local object, so windowRule may use it only until this test
        // returns.
        setMainWindowTexts(&main);
        QCOMPARE(windowRule(section).caption, std::optional<QString>(caption));
    }

    void leavesOtherWindowsAndSetsControlsOfTheirOwnRules()
    {
        test::TestDir dir;
        appState().strLngFile = dir.createFile("t.lng",
            "[frmSelAction]\r\nCaption=Copy mode\r\n[Buttons]\r\ncmdCopyID3Data=Copy %1 to %2\r\n"
            "[frmULCASE]\r\noptOpt1=lower\r\noptOpt5=Title\r\n");
        FakeMainWindow main;
        main.captions = {{"mnurename04", "Change &case"}};
        setMainWindowTexts(&main);
        QVERIFY(!windowRule("frmUnknown").caption && windowRule("frmUnknown").controls.empty());
        // The section has a Caption in the file, yet the rule gives none: an unset caption means
        // that the rule has nothing to say, which differs from an empty one.
        QVERIFY(!windowRule("frmSelAction").caption);

        const WindowRule notRenamed = windowRule("frmNotRenamed");
        QVERIFY(!notRenamed.caption);
        QCOMPARE(notRenamed.controls.size(), std::size_t(1));
        QCOMPARE(notRenamed.controls[0].name, QString("lblSelAction"));
        // The label borrows the Caption of [frmSelAction] and adds a colon.
        QCOMPARE(notRenamed.controls[0].text, QString("Copy mode:"));

        const WindowRule id3 = windowRule("frmID3Data");
        QVERIFY(!id3.caption);
        // Two texts for copying, one for changing case and five for the options optOpt1 to optOpt5
        // make eight. The checks below rely on this order.
        QCOMPARE(id3.controls.size(), std::size_t(8));
        QCOMPARE(id3.controls[0].text, QString("Copy ID3v1 to ID3v2"));
        QCOMPARE(id3.controls[1].index, 2);
        // The same text serves both directions, with the two values swapped.
        QCOMPARE(id3.controls[1].text, QString("Copy ID3v2 to ID3v1"));
        QCOMPARE(id3.controls[1].target, ControlTextRule::Target::ToolTip);
        QCOMPARE(id3.controls[2].text, QString("Change case"));
        QCOMPARE(id3.controls[3].text, QString("lower"));
        QCOMPARE(id3.controls[4].text, QString()); // a missing text is set all the same
        QCOMPARE(id3.controls[7].index, 5);
        QCOMPARE(id3.controls[7].text, QString("Title"));
    }

private:
    std::vector<int> m_exitCodes;
};

// Runs on a QCoreApplication, so no test in this class may create a widget.
QTEST_GUILESS_MAIN(TestLanguage)
#include "test_language.moc"
