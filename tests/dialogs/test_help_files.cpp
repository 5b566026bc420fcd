/*
 * Checks that the help topics of the windows exist and that asking for help opens the right one.
 * One test loads the windows in a table under each language file and looks up their help contexts
 * among the ids of that language's HTML file. The others ask for a topic by a direct call, a Help
 * button or F1, while OpenedUrls collects the addresses sent to the desktop and ScriptedPrompt
 * collects the messages. An address is right when its local file matches the language and its
 * fragment is the window's topic. The last two tests cover a missing help file and a desktop that
 * cannot show it.
 */
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>

#include "../mainwindow/MainWindowFixture.h"
#include "DialogFixture.h"
#include "app/language.h"
#include "app/ui/frmAutoUpdate.h"
#include "app/ui/frmOptions.h"
#include "app/ui/help_file.h"
#include "dialogs/ui/frmAssistant.h"
#include "dialogs/ui/frmDateTime.h"
#include "dialogs/ui/frmDateTimeFormat.h"
#include "dialogs/ui/frmFileExtension.h"
#include "dialogs/ui/frmInsert.h"
#include "dialogs/ui/frmMove.h"
#include "dialogs/ui/frmNameStructure.h"
#include "dialogs/ui/frmNumber.h"
#include "dialogs/ui/frmPrefixSuffix.h"
#include "dialogs/ui/frmRenumber.h"
#include "dialogs/ui/frmReplace.h"
#include "dialogs/ui/frmScript.h"
#include "dialogs/ui/frmTrim.h"
#include "dialogs/ui/frmULCase.h"
#include "engine/ui/FrmHistory.h"
#include "engine/ui/frmSelAction.h"
#include "mainwindow/ui/FrmOpen.h"
#include "media/ui/frmID3Data.h"
#include "support/ScriptedPrompt.h"
#include "tools/ui/frmFileAttributes.h"
#include "tools/ui/frmFileList.h"
#include "tools/ui/frmFindDuplications.h"
#include "tools/ui/frmNewNamesFromFile.h"
#include "tools/ui/frmSynchronize.h"

using namespace kalvo;

namespace {

// Every window that opens a help topic: its help context as it is loaded.
const std::vector<std::pair<const char*, std::function<QString()>>>& helpWindows()
{
    // Built once, on the first call, but the lambdas load their forms only when a test calls them.
    // They therefore run under the environment and language of the current row, and need a live
    // DialogEnvironment. The first string of a pair only names the entry in a failure message; the
    // context that is looked up comes from the form itself.
    static const std::vector<std::pair<const char*, std::function<QString()>>> windows {
        {"frmFileExtension", [] { return FormLoader::load<frmFileExtension>().helpContext(); }},
        {"frmULCase", [] { return FormLoader::load<frmULCase>().helpContext(); }},
        {"frmPrefixSuffix", [] { return FormLoader::load<frmPrefixSuffix>().helpContext(); }},
        {"frmNameStructure", [] { return FormLoader::load<frmNameStructure>().helpContext(); }},
        {"frmFindDuplications", [] { return FormLoader::load<frmFindDuplications>().helpContext(); }},
        {"frmSynchronize", [] { return FormLoader::load<frmSynchronize>().helpContext(); }},
        {"frmNewNamesFromFile", [] { return FormLoader::load<frmNewNamesFromFile>().helpContext(); }},
        {"frmDateTimeFormat", [] { return FormLoader::load<frmDateTimeFormat>().helpContext(); }},
        {"frmDateTime", [] { return FormLoader::load<frmDateTime>().helpContext(); }},
        {"frmMove", [] { return FormLoader::load<frmMove>().helpContext(); }},
        {"frmRenumber", [] { return FormLoader::load<frmRenumber>().helpContext(); }},
        {"frmNumber", [] { return FormLoader::load<frmNumber>().helpContext(); }},
        {"frmReplace", [] { return FormLoader::load<frmReplace>().helpContext(); }},
        {"frmInsert", [] { return FormLoader::load<frmInsert>().helpContext(); }},
        {"frmTrim", [] { return FormLoader::load<frmTrim>().helpContext(); }},
        {"frmScript", [] { return FormLoader::load<frmScript>().helpContext(); }},
        {"frmSelAction",
            [] {
                // This form serves several actions, and its tag tells which one, so the tag is set
                // before the context is read.
                auto& dialog = FormLoader::load<frmSelAction>();
                dialog.setTag(QStringLiteral("frmSelAction"));
                return dialog.helpContext();
            }},
        {"frmCopyFiles",
            [] {
                // The same form under another tag, entered separately so that this topic is looked
                // up too.
                auto& dialog = FormLoader::load<frmSelAction>();
                dialog.setTag(QStringLiteral("frmMoveFiles"));
                return dialog.helpContext();
            }},
        {"frmFileAttributes", [] { return FormLoader::load<frmFileAttributes>().formName(); }},
        {"frmFileList", [] { return FormLoader::load<frmFileList>().helpContext(); }},
        {"frmFileList/exif",
            [] {
                // The tag turns the file list into its EXIF variant, whose context is checked
                // apart from that of the plain list above.
                auto& window = FormLoader::load<frmFileList>();
                window.setTag(QStringLiteral("frmEXIFList"));
                return window.helpContext();
            }},
        {"frmID3Data", [] { return FormLoader::load<frmID3Data>().helpContext(); }},
        {"frmAssistant", [] { return FormLoader::load<frmAssistant>().formName(); }},
        {"frmOptions", [] { return FormLoader::load<frmOptions>().formName(); }},
        {"FrmOpen", [] { return FormLoader::load<FrmOpen>().formName(); }},
        {"frmAutoUpdate", [] { return FormLoader::load<frmAutoUpdate>().formName(); }},
        {"FrmHistory", [] { return FormLoader::load<FrmHistory>().helpContext(); }},
        {"frmID3Data template",
            [] {
                // Mode 2 is set before the context is read, so that the editor is also checked in
                // its template form and not only as it is loaded.
                auto& editor = FormLoader::load<frmID3Data>();
                editor.intMode = 2;
                return editor.helpContext();
            }},
    };
    return windows;
}

// Collects the ids in the order of the file, so <h2 id="frmULCase"> yields "frmULCase". Only ids
// in double quotes are found. A file that cannot be opened yields an empty list, which to a caller
// looks like a file without anchors; check that the file exists where the difference matters.
QStringList anchorsOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString html = QString::fromUtf8(file.readAll());
    QStringList ids;
    // The word boundary keeps out attributes that merely end in the letters id, such as "grid=".
    // Being static, the pattern is compiled once for all languages.
    static const QRegularExpression id(QStringLiteral("\\bid=\"([^\"]+)\""));
    for (auto match = id.globalMatch(html); match.hasNext();)
        ids.append(match.next().captured(1));
    return ids;
}

} // namespace

// Nearly every test makes its own environment first and then the collectors it needs, so opened
// addresses and messages are counted from zero. The collectors must exist before help is asked
// for.
class TestHelpFiles final : public QObject {
    Q_OBJECT

private slots:
    void everyHelpContextHasItsAnchorInEveryLanguage_data()
    {
        QTest::addColumn<QString>("language");
        // One row for each language file found in the resources, so a new language is tested
        // without a change here. The row carries the bare file name, the form in which the
        // environment takes a language.
        for (const QString& file : listLanguageFiles(QStringLiteral(KALVO_RESOURCES)))
            QTest::newRow(qPrintable(QFileInfo(file).fileName())) << QFileInfo(file).fileName();
    }

    void everyHelpContextHasItsAnchorInEveryLanguage()
    {
        QFETCH(QString, language);
        // Sets the language first, because helpFilePath() chooses the HTML file by it.
        test::DialogEnvironment environment(language);
        const QString helpFile = helpFilePath();
        // Stops here when the file is missing. Otherwise the empty anchor list would report every
        // window, and the real cause would be hard to see.
        QVERIFY2(QFileInfo(helpFile).isFile(), qPrintable(helpFile));
        const QStringList anchors = anchorsOf(helpFile);
        // Gathers the failures instead of stopping at the first, so one run names all the missing
        // anchors of a language, in the form "frmNameStructure -> #frmNameStructure".
        QStringList missing;
        for (const auto& [name, load] : helpWindows()) {
            const QString context = load();
            if (!anchors.contains(context))
                missing.append(QStringLiteral("%1 -> #%2").arg(QString::fromLatin1(name), context));
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
    }

    void theTopicOpensAtItsAnchorThroughTheDesktop()
    {
        test::DialogEnvironment environment(QStringLiteral("Deutsch.lng"));
        test::OpenedUrls opened;
        test::ScriptedPrompt prompt;
        showHelpTopic(QStringLiteral("frmULCase"));
        QCOMPARE(opened.urls.size(), 1);
        // toLocalFile() leaves out the fragment, so file and anchor are compared separately.
        // Deutsch.lng leads to Kalvo_de.html.
        QCOMPARE(
            opened.urls[0].toLocalFile(), QFileInfo(KALVO_RESOURCES "/Kalvo_de.html").absoluteFilePath());
        QCOMPARE(opened.urls[0].fragment(), QString("frmULCase"));
        QVERIFY(prompt.asked.empty());
    }

    void theStructureEditorsHelpOpensItsOwnTopic()
    {
        test::DialogEnvironment environment;
        test::OpenedUrls opened;
        test::ScriptedPrompt prompt;
        auto& editor = FormLoader::load<frmNameStructure>();
        // Two ways to the same topic, the button and the key, each of which must open it exactly
        // once: two addresses in all.
        editor.controls().get<QPushButton>(u"cmdHelp")->click();
        QTest::keyClick(&editor, Qt::Key_F1);
        QCOMPARE(opened.urls.size(), 2);
        for (const QUrl& url : opened.urls) {
            QCOMPARE(url.fragment(), QString("frmNameStructure"));
            QCOMPARE(url.toLocalFile(), QFileInfo(KALVO_RESOURCES "/Kalvo_en.html").absoluteFilePath());
        }
        QVERIFY(prompt.asked.empty());
        // Help leaves the editor open, so the test unloads it itself.
        FormLoader::unload<frmNameStructure>();
    }

    void theListRenamersF1OpensItsTopicAndEscapeStillCloses()
    {
        test::DialogEnvironment environment;
        test::OpenedUrls opened;
        test::ScriptedPrompt prompt;
        auto& window = FormLoader::load<frmNewNamesFromFile>();
        window.show();
        QTest::keyClick(&window, Qt::Key_F1);
        // The second F1 goes to a text box inside the window, so it has to reach the window's help
        // from a child as well. Exactly two addresses also means that neither press is handled
        // twice.
        QTest::keyClick(window.controls().get<QLineEdit>(u"txtStructure"), Qt::Key_F1);
        QCOMPARE(opened.urls.size(), 2);
        for (const QUrl& url : opened.urls) {
            QCOMPARE(url.fragment(), QString("frmNewNamesFromFile"));
            QCOMPARE(url.toLocalFile(), QFileInfo(KALVO_RESOURCES "/Kalvo_en.html").absoluteFilePath());
        }
        QVERIFY(prompt.asked.empty());
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!FormLoader::loaded<frmNewNamesFromFile>());
        // Still two: Escape closed the window without asking for help again.
        QCOMPARE(opened.urls.size(), 2);
    }

    void f1OpensTheTopicOfTheWindowWithoutAHelpButton_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("window");
        // Two windows in two languages make four rows, such as "frmMain/Deutsch". The window name
        // is also the fragment expected in the opened address.
        for (const char* window : {"frmMain", "FrmHistory"}) {
            for (const char* language : {"English", "Deutsch"}) {
                QTest::newRow(qPrintable(QStringLiteral("%1/%2").arg(window, language)))
                    << QString::fromLatin1(language) << QString::fromLatin1(window);
            }
        }
    }

    // The main window and the history window have no Help button: F1 is the way to their topics.
    void f1OpensTheTopicOfTheWindowWithoutAHelpButton()
    {
        QFETCH(QString, language);
        QFETCH(QString, window);
        test::MainWindowFixture fixture;
        // The main window fixture is made without a language, so the row's language file is set
        // here, before F1 is pressed. helpFilePath() below then gives the expected file for the
        // same language.
        appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/") + language + QStringLiteral(".lng");
        test::OpenedUrls opened;
        test::ScriptedPrompt prompt;
        QWidget* shown = nullptr;
        if (window == u"frmMain") {
            shown = &fixture.window();
            shown->show();
            // The window must really be on screen before focus is set and keys are sent.
            QVERIFY(QTest::qWaitForWindowExposed(shown));
            fixture.list()->setFocus();
            // Sent to the list and not to the window, since the list has the focus in normal use
            // and must let F1 through.
            QTest::keyClick(fixture.list(), Qt::Key_F1);
        } else {
            shown = &FormLoader::load<FrmHistory>();
            shown->show();
            QVERIFY(QTest::qWaitForWindowExposed(shown));
            // focusWidget() is null when no child has taken the focus; the key then goes to the
            // window itself.
            QTest::keyClick(shown->focusWidget() ? shown->focusWidget() : shown, Qt::Key_F1);
        }
        QVERIFY(prompt.asked.empty());
        QCOMPARE(opened.urls.size(), 1);
        QCOMPARE(opened.urls[0].fragment(), window);
        QCOMPARE(opened.urls[0].toLocalFile(), QFileInfo(helpFilePath()).absoluteFilePath());
        // The address alone does not prove that the topic exists, so the anchor is also looked up
        // in the file.
        QVERIFY2(anchorsOf(helpFilePath()).contains(window), qPrintable(helpFilePath()));
    }

    void aMissingHelpFileIsToldNotOpened()
    {
        test::DialogEnvironment environment;
        // Points the application at the test's own folder, which holds no help file. The message
        // must give the full path that was tried, so the user can see where the file is expected.
        appState().strAppPath = environment.dir.path();
        test::OpenedUrls opened;
        test::ScriptedPrompt prompt;
        showHelpTopic(QStringLiteral("frmULCase"));
        // The file is checked before anything goes to the desktop, so the user gets one message
        // and no address is opened.
        QVERIFY(opened.urls.isEmpty());
        QCOMPARE(prompt.asked.size(), std::size_t(1));
        QVERIFY(prompt.asked[0].text.contains(environment.dir.path() + "Kalvo_en.html"));
        QVERIFY(prompt.asked[0].text.contains("cannot be found"));
    }

    void aHelpFileWithoutAProgramToShowItIsNamedForTheUser()
    {
        // The German language file decides both the wording of the message and the help file named
        // in it. No OpenedUrls is made here, as it would take the address and the failure would
        // not occur.
        test::DialogEnvironment environment(QStringLiteral("Deutsch.lng"));
        test::ScriptedPrompt prompt;
        // No handler for files: the offscreen desktop opens nothing.
        showHelpTopic(QStringLiteral("frmULCase"));
        QCOMPARE(prompt.asked.size(), std::size_t(1));
        QVERIFY(prompt.asked[0].text.startsWith("Es wurde kein Programm gefunden"));
        // The help file does exist here, so the message gives its path and the user can open it by
        // hand.
        QVERIFY(prompt.asked[0].text.contains(KALVO_RESOURCES "/Kalvo_de.html"));
    }
};

QTEST_MAIN(TestHelpFiles)
#include "test_help_files.moc"
