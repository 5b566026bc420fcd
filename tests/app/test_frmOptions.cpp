/*
 * Drives the options dialog through its named controls and checks what arrives in the settings, in
 * the application state and in the hooks to the main window. Each test has a fixture that lays out
 * a program folder and a data folder, points the global state at them and, when it ends, unloads
 * the forms and clears the hooks. The fixture therefore has to exist before the dialog is loaded.
 * One test starts this same program again as a child under another locale; main sees an
 * environment variable and then answers the first-start question and prints the language offered
 * instead of running tests.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QToolBar>

#include "app/AppState.h"
#include "app/language.h"
#include "app/settings_catalogue.h"
#include "app/settings_store.h"
#include "app/ui/frmOptions.h"
#include "dialogs/DialogFixture.h"
#include "engine/WindowDriver.h"
#include "mainwindow/ui/main_window_services.h"
#include "platform/ini_file.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDir.h"
#include "support/ThemeContrast.h"

using namespace kalvo;

namespace {

// A program folder with the shipped languages ("Deutsch.lng" lists before "English.lng")
// and a settings file in a data folder.
struct OptionsFixture {
    // The order matters: the settings path must be set before the language name is stored, or the
    // name would go to another file. The languages are copied, not used in place, so that a test
    // can put further language files beside them.
    OptionsFixture()
    {
        resetAppState();
        clearIniCache();
        for (const char* name : {"English.lng", "Deutsch.lng", "Kalvo_en.html"})
            QFile::copy(QStringLiteral(KALVO_RESOURCES "/") + QString::fromLatin1(name),
                program.filePath(QString::fromLatin1(name)));
        AppState& state = appState();
        state.strAppPath = program.path();
        state.strDataPath = data.path();
        state.strSettingsFile = data.filePath(QStringLiteral("settings.zqp"));
        state.strLngFile = program.filePath(QStringLiteral("English.lng"));
        (void)Settings::setLanguageName(QStringLiteral("English"));
        // The hooks capture this fixture, so it must not be copied or moved, and they must be
        // cleared before it is gone.
        optionsHooks() = {};
        optionsHooks().openButtonTag = [this] { return openTag; };
        optionsHooks().setOpenButtonTag = [this](const QString& tag) { openTag = tag; };
        optionsHooks().setExpertMode = [this](bool on) { expertModes.append(on); };
        optionsHooks().translateMainWindow = [this] { ++translations; };
    }
    // The forms go first, while the hooks they may call and the two folders still exist.
    ~OptionsFixture()
    {
        FormLoader::unloadAll();
        optionsHooks() = {};
    }

    // Loads the form if it is not loaded and otherwise gives the one that is open, so the helpers
    // below reach the same dialog. After OK or Cancel a call would open a new one; to ask whether
    // it is still there, use FormLoader::loaded.
    static frmOptions& dialog() { return FormLoader::load<frmOptions>(); }
    // The index picks one of several controls that share a name, such as the "TBFilter" bars; -1
    // is for a control that has its name alone.
    template<typename T> static T* control(const QString& name, int index = -1)
    {
        return dialog().controls().get<T>(name, index);
    }
    // Finds a button by its "key" property within one bar. The bar matters, because "cmdOK" and
    // "cmdCancel" here are not the dialog's own buttons. An unknown key gives null, which the
    // callers do not expect.
    static QAction* filterButton(int bar, const QString& key)
    {
        for (QAction* action : control<QToolBar>(QStringLiteral("TBFilter"), bar)->actions()) {
            if (action->property("key").toString() == key)
                return action;
        }
        return nullptr;
    }
    // Setting the index from code does not send activated, which Qt keeps for a choice by the
    // user, so it is sent by hand. A name that is not listed gives the index -1.
    static void chooseLanguage(const QString& name)
    {
        auto* list = control<QComboBox>(QStringLiteral("cmbLngSel"));
        const int index = list->findText(name);
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    // Goes the user's way: bar 1 opens the editor, bar 2 moves each typed pattern into the list,
    // and bar 4 accepts the filter. The settings are written later, by the dialog's own OK.
    static void addFilter(const QString& name, const QStringList& patterns)
    {
        filterButton(1, QStringLiteral("cmdFilterAdd"))->trigger();
        control<QLineEdit>(QStringLiteral("txtFilterName"))->setText(name);
        for (const QString& pattern : patterns) {
            control<QLineEdit>(QStringLiteral("txtFilterEdit"))->setText(pattern);
            filterButton(2, QStringLiteral("cmdtxt2lst"))->trigger();
        }
        filterButton(4, QStringLiteral("cmdOK"))->trigger();
    }
    // Reads the raw entry, counted from 1, so a test can also see the empty entry behind the last
    // filter.
    static QString filterEntry(int n)
    {
        return readIniString(
            QStringLiteral("Filter"), QStringLiteral("f%1").arg(n), appState().strSettingsFile);
    }

    test::TestDir program;
    test::TestDir data;
    QString openTag = QStringLiteral("OpenFile1");
    // Holds one value for each call, so a test sees how often the hook was called as well as with
    // what.
    QList<bool> expertModes;
    int translations = 0;
};

// A child of this test that makes a first start in the program folder that these name, on a
// desktop of the locale it was given; it writes the language that the question offers.
constexpr const char* FirstStartProgram = "KALVO_FIRST_START_PROGRAM";
// main looks only at the program variable, so whoever sets that one must set this one too.
constexpr const char* FirstStartData = "KALVO_FIRST_START_DATA";

// Returns the exit code of the child: 1 when no language was offered, which is also the case if
// the dialog never appeared.
int answerFirstStart()
{
    resetAppState();
    AppState& state = appState();
    state.strAppPath = qEnvironmentVariable(FirstStartProgram);
    state.strDataPath = qEnvironmentVariable(FirstStartData);
    // No slash is added, because the path handed over already ends in one.
    state.strSettingsFile = state.strDataPath + QStringLiteral("settings.zqp");
    QString offered;
    // Must be set up before the question is asked: the call below does not return until the dialog
    // is closed, and it is this click that closes it.
    test::whenShown("frmOptions", [&](QWidget*) {
        offered = OptionsFixture::control<QComboBox>("cmbLngSel")->currentText();
        OptionsFixture::control<QPushButton>("cmdOk")->click();
    });
    programStartupServices().selectLanguageFile();
    FormLoader::unloadAll();
    // The parent compares the whole standard output with the language name, so nothing else may be
    // printed there, not even a line end.
    std::fputs(qPrintable(offered), stdout);
    return offered.isEmpty() ? 1 : 0;
}

// Whether the tab strip shows every tab whole, without scrolling.
bool showsEveryTab(const QTabBar* tabs)
{
    // A tab that is cut off or scrolled away has a rectangle that reaches outside the strip.
    for (int i = 0; i < tabs->count(); ++i) {
        if (!tabs->rect().contains(tabs->tabRect(i)))
            return false;
    }
    return true;
}

// Makes a new button box on each call, so the text comes from the translation loaded at that
// moment.
QString cancelText()
{
    return QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text();
}

} // namespace

class TestFrmOptions final : public QObject {
    Q_OBJECT

private slots:
    // The stored name must match exactly, case included. Otherwise the first language in the list
    // is taken, which is "Deutsch" with the two shipped files.
    void opensOnTheStoredLanguageOrTheFirst_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("selected");
        QTest::newRow("stored/exact") << "English"
                                      << "English";
        QTest::newRow("unknown/first listed") << "Klingon"
                                              << "Deutsch";
        QTest::newRow("other case/first listed") << "english"
                                                 << "Deutsch";
    }
    void opensOnTheStoredLanguageOrTheFirst()
    {
        OptionsFixture fixture;
        QFETCH(QString, stored);
        QFETCH(QString, selected);
        (void)Settings::setLanguageName(stored);
        frmOptions& dialog = OptionsFixture::dialog();
        QCOMPARE(OptionsFixture::control<QComboBox>("cmbLngSel")->currentText(), selected);
        // The fallback is more than a display: opening the dialog also stores the first language
        // and makes its file the active one.
        QCOMPARE(Settings::languageName(), selected);
        QCOMPARE(appState().strLngFile, fixture.program.filePath(selected + ".lng"));
        QVERIFY(!OptionsFixture::control<QLabel>("picLng")->pixmap().isNull());
        dialog.unload();
    }

    void listsTheLaterOfTwoLanguagesOfOneName()
    {
        OptionsFixture fixture;
        fixture.program.createFile("b.lng", "[Main]\r\nlngname=English\r\nlngicon=2\r\n");
        fixture.program.createFile("c.LNG", "[Main]\r\nlngname=Capital\r\n");
        OptionsFixture::dialog();
        auto* list = OptionsFixture::control<QComboBox>("cmbLngSel");
        // The three entries are "Deutsch" and "English" twice, so a name found in two files is
        // listed twice. "c.LNG" is missing because its ending is in capitals.
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->findText("Capital"), -1);
        // "b.lng" lists after "English.lng".
        QCOMPARE(appState().strLngFile, fixture.program.filePath("b.lng"));
    }

    // A language chosen is active at once; leaving without OK gives back the one of opening.
    void givesBackTheLanguageOfOpeningWithoutOK_data()
    {
        QTest::addColumn<bool>("closeButton");
        QTest::newRow("cancel") << false;
        QTest::newRow("close button") << true;
    }
    void givesBackTheLanguageOfOpeningWithoutOK()
    {
        OptionsFixture fixture;
        QFETCH(bool, closeButton);
        frmOptions& dialog = OptionsFixture::dialog();
        OptionsFixture::chooseLanguage("Deutsch");
        QCOMPARE(Settings::languageName(), QString("Deutsch"));
        QCOMPARE(appState().strLngFile, fixture.program.filePath("Deutsch.lng"));
        QCOMPARE(OptionsFixture::control<QTabBar>("TabStrip1")->tabText(0), QString("Allgemein"));
        if (closeButton)
            dialog.close();
        else
            OptionsFixture::control<QPushButton>("cmdCancel")->click();
        // Asks without loading; the dialog helper would open a new form here.
        QVERIFY(!FormLoader::loaded<frmOptions>());
        QCOMPARE(Settings::languageName(), QString("English"));
        QCOMPARE(appState().strLngFile, fixture.program.filePath("English.lng"));
        // The main window is translated on OK alone, so trying out a language in the dialog leaves
        // it untouched.
        QCOMPARE(fixture.translations, 0);
    }

    void qtsOwnTextsFollowTheChosenLanguage()
    {
        OptionsFixture fixture;
        OptionsFixture::dialog();
        QCOMPARE(cancelText(), QString("Cancel"));
        // Made before the switch, to show that boxes which already exist change too. Their new
        // text comes with an event, hence the comparison that waits; a new box has the right text
        // at once.
        QDialogButtonBox shown(QDialogButtonBox::Cancel);
        OptionsFixture::chooseLanguage("Deutsch");
        QCOMPARE(cancelText(), QString("Abbrechen"));
        QTRY_COMPARE(shown.button(QDialogButtonBox::Cancel)->text(), QString("Abbrechen"));
        OptionsFixture::chooseLanguage("English");
        QCOMPARE(cancelText(), QString("Cancel"));
        // Without OK the language of opening comes back, Qt's texts with it.
        OptionsFixture::chooseLanguage("Deutsch");
        OptionsFixture::control<QPushButton>("cmdCancel")->click();
        QCOMPARE(cancelText(), QString("Cancel"));
    }

    void showsEveryTabAfterASwitchOfLanguage()
    {
        OptionsFixture fixture;
        QWidget& dialog = OptionsFixture::dialog();
        dialog.show();
        const auto* tabs = OptionsFixture::control<QTabBar>("TabStrip1");
        // The tabs have their final places only after the window is laid out and shown.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(showsEveryTab(tabs));
        // The German tab captions are longer than the English ones.
        OptionsFixture::chooseLanguage("Deutsch");
        // The dialog may adjust itself through later events, so this waits. It may not grow past
        // the screen to make room, as the next check shows.
        QTRY_VERIFY(showsEveryTab(tabs));
        QVERIFY(dialog.screen()->availableGeometry().contains(dialog.frameGeometry()));
    }

    // The warning under the confirmation questions is pure red, which reads on neither a light
    // nor a dark window; it is picked again when the theme is switched while the dialog is open.
    void writesTheWarningReadablyInEveryTheme_data() { test::addThemeRows(); }

    void writesTheWarningReadablyInEveryTheme()
    {
        QFETCH(QPalette, opened);
        QFETCH(QPalette, theme);
        // Declared before the fixture, so it runs after it: the dialog is gone before the palette
        // changes back. It also runs when a check fails and the function is left early.
        const auto restore = qScopeGuard([] { QApplication::setPalette(test::lightPalette()); });
        OptionsFixture fixture;
        QApplication::setPalette(opened);
        QWidget& dialog = OptionsFixture::dialog();
        dialog.show();
        // The warning is on the second tab and has to be visible to be drawn.
        OptionsFixture::control<QTabBar>("TabStrip1")->setCurrentIndex(1);
        test::switchTheme(theme);
        const auto* warning = OptionsFixture::control<QLabel>("lblAttention");
        const QColor ground = dialog.palette().color(QPalette::Window);
        // Takes the label's area out of the drawn dialog, so the test judges the colour that is
        // really painted and not the one that was set.
        const QImage drawn = dialog.grab(QRect(warning->mapTo(&dialog, QPoint()), warning->size())).toImage();
        const QColor ink = test::inkOn(drawn, ground);
        // A contrast of 4.5 to 1 is the usual minimum for normal text in the WCAG guidelines.
        QVERIFY2(test::contrast(ink, ground) >= 4.5, qPrintable(ink.name()));
        // Hue 0 is red. Qt gives -1 for greys, so black or white text would not pass even though
        // it is readable.
        QCOMPARE(ink.hslHue(), 0);
    }

    void keepsTheChosenLanguageAndTheOptionsOnOK()
    {
        OptionsFixture fixture;
        // The list row i stands for question i + 1, and element 0 has no row. These values
        // therefore show as marked, unmarked, marked.
        appState().arrSecQuest = {false, true, false, true};
        OptionsFixture::dialog();
        auto* questions = OptionsFixture::control<QListWidget>("lstSecQuest");
        QCOMPARE(questions->count(), 3);
        // This mark is meant to be lost: the switch of language below puts the row back to
        // unmarked.
        questions->item(1)->setCheckState(Qt::Checked);
        OptionsFixture::chooseLanguage("Deutsch");
        // A change of language puts back the stored marks.
        QCOMPARE(questions->item(1)->checkState(), Qt::Unchecked);
        QCOMPARE(questions->item(0)->checkState(), Qt::Checked);
        // Set after the switch, so it lasts until OK. Question 1 then stays on, 2 is off as
        // stored, and 3 goes from on to off.
        questions->item(2)->setCheckState(Qt::Unchecked);
        OptionsFixture::control<QCheckBox>("chkSaveSettings")->setChecked(true);
        OptionsFixture::control<QCheckBox>("chkProtocolRen")->setChecked(true);
        OptionsFixture::control<QCheckBox>("chkShowHidden")->setChecked(true);
        OptionsFixture::control<QRadioButton>("optPower")->setChecked(true);
        OptionsFixture::control<QPushButton>("cmdOk")->click();

        const AppState& state = appState();
        QCOMPARE(Settings::languageName(), QString("Deutsch"));
        QCOMPARE(state.strLngFile, fixture.program.filePath("Deutsch.lng"));
        QVERIFY(Settings::saveSettingsOption() && state.boolSaveSettings);
        QVERIFY(Settings::protocolRenamesOption() && state.boolProtocolRen);
        QVERIFY(Settings::securityQuestion(1) && !Settings::securityQuestion(2)
            && !Settings::securityQuestion(3));
        QVERIFY(state.boolShowHiddenFiles);
        QCOMPARE(fixture.openTag, QString("OpenFile2"));
        // OK passes the expert mode on once, even though the test never touched its box.
        QCOMPARE(fixture.expertModes, QList<bool> {false});
        QCOMPARE(fixture.translations, 1);
    }

    void warnsOnlyWhenTheUserSwitchesTheExpertModeOn()
    {
        OptionsFixture fixture;
        test::ScriptedPrompt prompt;
        // The mode is on from the start, so loading the dialog ticks the box from code, which must
        // not ask. The first click switches it off and is silent too; the second switches it on
        // and brings the warning.
        appState().boolExpertMode = true;
        OptionsFixture::dialog();
        QVERIFY(prompt.asked.empty());
        auto* experts = OptionsFixture::control<QCheckBox>("chkExperts");
        experts->click();
        QVERIFY(prompt.asked.empty());
        experts->click();
        QCOMPARE(prompt.askedTexts(), QStringList {getLngText("Messages", "MsgText33")});
    }

    void addsFiltersTrimmedAndEndsTheListWithAnEmptyEntry()
    {
        OptionsFixture fixture;
        (void)Settings::setOpenFilters({"Old|*.a", "Older|*.b", "Oldest|*.c"});
        OptionsFixture::dialog();
        // Three filters are stored, so the new one becomes entry 4. Its name loses the blanks
        // around it and its patterns are joined by a semicolon, which gives
        // "Pictures\|*.jpg;*.png".
        OptionsFixture::addFilter("  Pictures  ", {"*.jpg", "*.png"});
        // While the editor is open the tab strip stays on the filters tab.
        OptionsFixture::control<QTabBar>("TabStrip1")->setCurrentIndex(2);
        OptionsFixture::filterButton(1, "cmdFilterEdit")->trigger();
        OptionsFixture::control<QTabBar>("TabStrip1")->setCurrentIndex(0);
        QCOMPARE(OptionsFixture::control<QTabBar>("TabStrip1")->currentIndex(), 2);
        QCOMPARE(OptionsFixture::control<QWidget>("Frame2")->isVisibleTo(&OptionsFixture::dialog()), true);
        // This is the cancel button of the filter editor. It drops the edit but leaves the dialog
        // open, so the filter added before is still there for OK.
        OptionsFixture::filterButton(4, "cmdCancel")->trigger();
        OptionsFixture::control<QPushButton>("cmdOk")->click();
        QCOMPARE(OptionsFixture::filterEntry(4), QString("Pictures|*.jpg;*.png"));
        QCOMPARE(OptionsFixture::filterEntry(5), QString());
        QCOMPARE(Settings::openFilters().size(), 4);
    }

    void editsOnlyTheSelectedFilter()
    {
        OptionsFixture fixture;
        (void)Settings::setOpenFilters({"One|*.1", "Two|*.2", "Three|*.3; *.33"});
        OptionsFixture::dialog();
        OptionsFixture::control<QComboBox>("cmbFilters")->setCurrentIndex(2);
        OptionsFixture::filterButton(1, "cmdFilterEdit")->trigger();
        auto* patterns = OptionsFixture::control<QListWidget>("lstFilters");
        QCOMPARE(patterns->count(), 2);
        // The stored text is "*.3; *.33": it is split at the semicolon and the blank is dropped.
        QCOMPARE(patterns->item(1)->text(), QString("*.33"));
        patterns->setCurrentRow(0);
        // Moves the selected pattern from the list to the input line. It is never moved back, so
        // the saved filter keeps only "*.33", while the other two filters stay as they were.
        OptionsFixture::filterButton(3, "cmdlst2txt")->trigger();
        QCOMPARE(OptionsFixture::control<QLineEdit>("txtFilterEdit")->text(), QString("*.3"));
        OptionsFixture::control<QLineEdit>("txtFilterName")->setText("Third");
        OptionsFixture::filterButton(4, "cmdOK")->trigger();
        OptionsFixture::control<QPushButton>("cmdOk")->click();
        QCOMPARE(Settings::openFilters(), (QStringList {"One|*.1", "Two|*.2", "Third|*.33"}));
    }

    void refusesABarInAFilterNameOrPattern()
    {
        OptionsFixture fixture;
        OptionsFixture::dialog();
        OptionsFixture::filterButton(1, "cmdFilterAdd")->trigger();
        // A bar separates the name from the patterns in a stored filter, so one inside either part
        // would shift the border between them.
        OptionsFixture::control<QLineEdit>("txtFilterEdit")->setText("*.a|b");
        QVERIFY(!OptionsFixture::filterButton(2, "cmdtxt2lst")->isEnabled());
        // A disabled action ignores trigger, so the pattern does not get into the list this way
        // either.
        OptionsFixture::filterButton(2, "cmdtxt2lst")->trigger();
        QCOMPARE(OptionsFixture::control<QListWidget>("lstFilters")->count(), 0);
        // Puts a valid pattern into the list first, so the bar in the name is the one thing left
        // that can keep the editor's OK disabled.
        OptionsFixture::control<QLineEdit>("txtFilterEdit")->setText("*.a");
        OptionsFixture::filterButton(2, "cmdtxt2lst")->trigger();
        OptionsFixture::control<QLineEdit>("txtFilterName")->setText("A|B");
        QVERIFY(!OptionsFixture::filterButton(4, "cmdOK")->isEnabled());
        OptionsFixture::filterButton(4, "cmdOK")->trigger();
        // The editor is still open with its refused filter when the dialog is accepted, and
        // nothing of it may be stored.
        OptionsFixture::control<QPushButton>("cmdOk")->click();
        QCOMPARE(Settings::openFilters(), QStringList());
    }

    void deletesAfterYesAndDisablesEditAndDeleteWhenNoneIsLeft()
    {
        OptionsFixture fixture;
        (void)Settings::setOpenFilters({"Only|*.x"});
        // The answers are used in order: the first delete is refused and the filter stays, the
        // second is confirmed.
        test::ScriptedPrompt prompt({PromptAnswer::No, PromptAnswer::Yes});
        OptionsFixture::dialog();
        OptionsFixture::filterButton(1, "cmdFilterDelete")->trigger();
        QCOMPARE(OptionsFixture::control<QComboBox>("cmbFilters")->count(), 1);
        OptionsFixture::filterButton(1, "cmdFilterDelete")->trigger();
        QCOMPARE(OptionsFixture::control<QComboBox>("cmbFilters")->count(), 0);
        QVERIFY(!OptionsFixture::filterButton(1, "cmdFilterEdit")->isEnabled());
        QVERIFY(!OptionsFixture::filterButton(1, "cmdFilterDelete")->isEnabled());
        // Triggered from code with nothing selected, they still do nothing.
        OptionsFixture::filterButton(1, "cmdFilterEdit")->trigger();
        OptionsFixture::filterButton(1, "cmdFilterDelete")->trigger();
        // Two questions for four delete and edit attempts that could have asked show that the last
        // ones stopped before the prompt.
        QCOMPARE(prompt.asked.size(), std::size_t(2));
        QVERIFY(!OptionsFixture::control<QWidget>("Frame2")->isVisibleTo(&OptionsFixture::dialog()));
        OptionsFixture::control<QPushButton>("cmdOk")->click();
        QCOMPARE(OptionsFixture::filterEntry(1), QString());
    }

    void resetTakesTheDesktopColoursAsReferences()
    {
        OptionsFixture fixture;
        // Starts from a plain colour, so the values checked below must come from the reset.
        appState().lngDlgBackColor = 0x123456;
        OptionsFixture::dialog();
        OptionsFixture::control<QPushButton>("cmdReset")->click();
        OptionsFixture::control<QPushButton>("cmdOk")->click();
        // The cast compares the bits: the top bit is set, which a signed 32-bit number would show
        // as negative.
        QCOMPARE(static_cast<std::uint32_t>(appState().lngDlgBackColor), 0x8000000Fu);
        QCOMPARE(static_cast<std::uint32_t>(appState().lngDlgForeColor), 0x80000012u);
        // The reference survives the settings file.
        (void)Settings::setDialogBackColor(appState().lngDlgBackColor);
        QCOMPARE(Settings::dialogBackColor(), appState().lngDlgBackColor);
    }

    void escapeOpensTheHelpInsteadOfClosing()
    {
        OptionsFixture fixture;
        // Has to be there before the key is pressed, so that it can record the help page that is
        // opened.
        test::OpenedUrls opened;
        frmOptions& dialog = OptionsFixture::dialog();
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(FormLoader::loaded<frmOptions>());
        QCOMPARE(opened.urls.size(), 1);
        // The fragment of the address is the name of the form, which leads to its section of the
        // help.
        QCOMPARE(opened.urls.front().fragment(), QString("frmOptions"));
    }

    // Several languages and none chosen: start-up asks through the dialog, once.
    void startUpAsksForTheLanguageThroughTheDialog()
    {
        OptionsFixture fixture;
        (void)Settings::setLanguageName(QString());
        appState().strLngFile.clear();
        int asked = 0;
        // Set up before the question, which does not return until the dialog is closed. The
        // counter shows that the dialog came up exactly once.
        test::whenShown("frmOptions", [&](QWidget*) {
            ++asked;
            OptionsFixture::chooseLanguage("English");
            OptionsFixture::control<QPushButton>("cmdOk")->click();
        });
        QVERIFY(selectLanguageFile([] { showOptionsDialog(nullptr); }));
        QCOMPARE(asked, 1);
        QCOMPARE(appState().strLngFile, fixture.program.filePath("English.lng"));
        QCOMPARE(Settings::languageName(), QString("English"));
        // The next start finds the choice and asks nothing.
        QVERIFY(selectLanguageFile([&] { ++asked; }));
        QCOMPARE(asked, 1);
    }

    // Austrian German finds "Deutsch" by its language, whatever the country. French matches none
    // of the three files, so the first in the list is offered.
    void theFirstStartQuestionOffersTheLanguageOfTheDesktop_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("offered");
        QTest::newRow("English desktop") << "en_US.UTF-8"
                                         << "English";
        QTest::newRow("German desktop") << "de_DE.UTF-8"
                                        << "Deutsch";
        QTest::newRow("Austrian desktop/same language") << "de_AT.UTF-8"
                                                        << "Deutsch";
        QTest::newRow("French desktop/first listed") << "fr_FR.UTF-8"
                                                     << "Afrikaans";
    }

    void theFirstStartQuestionOffersTheLanguageOfTheDesktop()
    {
        QFETCH(QString, locale);
        QFETCH(QString, offered);
        OptionsFixture fixture;
        // A language listed before both shipped ones, so that no row is right by its place.
        fixture.program.createFile("Afrikaans.lng", "[Main]\r\nlngname=Afrikaans\r\nlocale=af_ZA\r\n");
        // The fixture has stored "English" there. With that file left in place the child would
        // find a chosen language and have nothing to ask.
        QVERIFY(QFile::remove(appState().strSettingsFile));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // LC_ALL outranks LANG and the single LC_ variables, so the locale of the machine that
        // runs the test cannot show through.
        environment.insert("LANG", locale);
        environment.insert("LC_ALL", locale);
        environment.insert(FirstStartProgram, fixture.program.path());
        environment.insert(FirstStartData, fixture.data.path());
        child.setProcessEnvironment(environment);
        // Errors of the child appear in this test's output, while its standard output stays free
        // for the language name.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Starts this very program; the variables set above make it take the first-start way in
        // main.
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), offered);
        // The child wrote the settings file from another process, so what this process holds in
        // its cache may be out of date.
        clearIniCache();
        QCOMPARE(Settings::languageName(), offered);
    }

    void theFirstStartQuestionShowsAndKeepsTheDeliveredOptions()
    {
        OptionsFixture fixture;
        // QFile::copy does not overwrite, so the fixture's file has to go first.
        QFile::remove(appState().strSettingsFile);
        QVERIFY(QFile::copy(QStringLiteral(KALVO_RESOURCES "/settings.zqp"), appState().strSettingsFile));
        clearIniCache();
        appState().strLngFile.clear();
        // The states are noted inside the callback and checked afterwards, because a failed
        // QVERIFY in there would leave only the callback and not the test.
        bool historyShown = false;
        bool valuesShown = false;
        test::whenShown("frmOptions", [&](QWidget*) {
            // Read before the language is chosen, so these are the marks the dialog opened with.
            historyShown = OptionsFixture::control<QCheckBox>("chkProtocolRen")->isChecked();
            valuesShown = OptionsFixture::control<QCheckBox>("chkSaveSettings")->isChecked();
            OptionsFixture::chooseLanguage("English");
            OptionsFixture::control<QPushButton>("cmdOk")->click();
        });
        programStartupServices().selectLanguageFile();
        QVERIFY(historyShown);
        QVERIFY(valuesShown);
        // OK writes the options along with the language, so the delivered values must come through
        // unchanged.
        QVERIFY(Settings::protocolRenamesOption());
        QVERIFY(Settings::saveSettingsOption());
        QCOMPARE(Settings::languageName(), QString("English"));
    }
};

// Written out instead of using a QTEST macro, because the child must branch off before any test
// runs.
int main(int argc, char* argv[])
{
    // Comes before the branch, since the child shows a dialog too and needs the application object
    // for it.
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // The desktop's locale is read once per process: a first start on a desktop of another
    // locale runs in a child of this test.
    if (qEnvironmentVariableIsSet(FirstStartProgram))
        return answerFirstStart();
    TestFrmOptions test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_frmOptions.moc"
