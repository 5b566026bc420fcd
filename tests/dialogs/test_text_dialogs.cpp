/*
 * Drives the text dialogs the way a user would and checks what they do to the new names in the
 * file list. Each test sets up a DialogEnvironment, lists files in it, loads a form through
 * FormLoader and works its controls by name, mostly ending with a click on OK or Apply. Table rows
 * carry their steps as Setup functions, so one test body serves many cases. The order matters: the
 * environment comes before the dialog, and insert and numbering dialogs must be shown before their
 * controls are set. Other tests cover remembered settings, recorded scripts, refused input and the
 * layout in two languages.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "DialogFixture.h"
#include "app/settings_store.h"
#include "dialogs/action_values.h"
#include "dialogs/ui/frmInsert.h"
#include "dialogs/ui/frmNumber.h"
#include "dialogs/ui/frmPos.h"
#include "dialogs/ui/frmReplace.h"
#include "dialogs/ui/frmTrim.h"
#include "platform/short_name.h"
#include "support/ScriptedPrompt.h"

using namespace kalvo;

namespace {

using Setup = std::function<void(Form& form)>;

// Looks a control up by name, with an index for members of a control group and -1 for a control
// that stands alone.
template<typename T> T* control(Form& form, const QString& name, int index = -1)
{
    // The cast gives null both for an unknown name and for a control of another class, so one
    // check covers both mistakes.
    T* found = qobject_cast<T*>(form.controls().find(name, index));
    // qFatal ends the whole run. A QVERIFY here would only leave this helper, and the caller would
    // go on with a null pointer.
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

void click(Form& form, const QString& name, int index = -1)
{
    // A click flips a check box rather than setting it, so the result depends on the state the
    // dialog starts with. On a disabled button it does nothing and reports nothing; such a slip
    // shows only in a later comparison.
    control<QAbstractButton>(form, name, index)->click();
}

void setText(Form& form, const QString& name, const QString& text)
{
    // Setting text from code bypasses any validator on the box, which lets a test enter what
    // typing might not allow, such as "2a" for a step. It emits textChanged but not textEdited.
    control<QLineEdit>(form, name)->setText(text);
}

// Sets a scroll-driven number box through its bar, as the user does.
void setBar(Form& form, const QString& bar, int index, int value)
{
    // The bars run against their boxes, and the offset depends on the box. In the shorten dialog
    // 196 stands for 5 and 198 for 3, that is 201 minus the value; the path length there is 257
    // minus the value. Values outside the bar's range are clamped, and setting the value it
    // already has emits no valueChanged.
    control<QScrollBar>(form, bar, index)->setValue(value);
}

QString stored(const QString& section, const QString& key, const QString& file)
{
    // The dialogs write these files while the test runs, so the cache is emptied first; otherwise
    // an earlier read could answer instead of the file's present content.
    clearIniCache();
    return readIniString(section, key, file);
}

// How a test opens one of the dialogs: loaded for driving, or shown as the script player does.
struct DialogKind {
    // Both members are plain functions without arguments, so a table row can carry a dialog's type
    // as a value and the test body needs no template.
    std::function<Form&()> load;
    std::function<void()> play;
};

// Binds one dialog class into the two functions. Nothing is loaded until the test calls one of
// them, so building the table opens no window.
template<typename Dialog> DialogKind kindOf()
{
    return {[]() -> Form& {
                auto& dialog = FormLoader::load<Dialog>();
                // The insert and numbering dialogs put their values back on the first activation.
                dialog.show();
                return dialog;
            },
        [] { showActionDialog<Dialog>(); }};
}

} // namespace

// QTest keeps column values in QVariant, which needs these types declared. The macro has to stand
// outside every namespace and before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(DialogKind)

// The replace, insert, numbering and shorten dialogs driven through their controls.
class TestTextDialogs final : public QObject {
    Q_OBJECT

private slots:
    // QTest calls the slot with the suffix _data first and then runs the slot of the same name
    // once per row, so the column names and types here must match the QFETCH lines there.
    void replaceDialogAppliesEachMode_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // What the search box holds after Apply. For a character class the dialog fills it with
        // the characters of the class, while a position range leaves it empty.
        QTest::addColumn<QString>("searchBoxAfter");
        QTest::newRow("text/case-sensitive") << Setup([](Form& f) {
            setText(f, "txtToRep", "a");
            setText(f, "txtRepBy", "o");
        }) << "Banana.txt"
                                             << "Bonono.txt"
                                             << "a";
        // Every digit is replaced on its own, so "22" becomes two underscores and not one.
        QTest::newRow("digits/replaced") << Setup([](Form& f) {
            click(f, "optFollowingChr", 3);
            control<QComboBox>(f, "cmbRemove")->setCurrentIndex(1);
            setText(f, "txtRepBy", "_");
        }) << "a1b22"
                                         << "a_b__"
                                         << "0123456789";
        // The accented letters go together with the blank and the digit, since the class holds
        // neither é nor à. The extension is not touched.
        QTest::newRow("letters/all others removed") << Setup([](Form& f) {
            click(f, "optAllChrExcept", 2);
            control<QComboBox>(f, "cmbRemove")->setCurrentIndex(0);
            click(f, "optRemove");
        }) << "Déjà vu 2.txt"
                                                    << "Djvu.txt" << replaceClassSet(ReplaceClass::Letters);
        // The exceptions are taken out of the class before it is applied: of "axbXc1" only a, b
        // and c are removed, and the search box shows the letters without x and X.
        QTest::newRow("letters/exceptions stay")
            << Setup([](Form& f) {
                   click(f, "optFollowingChr", 3);
                   control<QComboBox>(f, "cmbRemove")->setCurrentIndex(0);
                   click(f, "chkExceptions");
                   setText(f, "txtExceptions", "xX");
                   click(f, "optRemove");
               })
            << "axbXc1"
            << "xX1" << withoutExceptions(replaceClassSet(ReplaceClass::Letters), "xX");
        QTest::newRow("other/blanks stay") << Setup([](Form& f) {
            click(f, "optFollowingChr", 3);
            control<QComboBox>(f, "cmbRemove")->setCurrentIndex(2);
            click(f, "optRemove");
        }) << "a b&(c)-_d.txt"
                                           << "a bcd.txt" << replaceClassSet(ReplaceClass::Other);
        // The start is set to 201 - 196 = 5 and the end to 201 - 198 = 3. The dialog swaps them to
        // 3 and 5, and "cde" as a whole gives way to a single "-".
        QTest::newRow("range/backwards put in order") << Setup([](Form& f) {
            click(f, "optChr2Repl");
            click(f, "optChrFromTo");
            setBar(f, "VScrollVon", -1, 196);
            setBar(f, "VScrollBis", -1, 198);
            setText(f, "txtRepBy", "-");
        }) << "abcdef"
                                                      << "ab-f"
                                                      << "";
        // The menu entry puts one blank in place of the whole replacement text: "abc" is gone from
        // the result, and the search box keeps its "_".
        QTest::newRow("blank from the menu") << Setup([](Form& f) {
            setText(f, "txtToRep", "_");
            setText(f, "txtRepBy", "abc");
            control<QAction>(f, "mnuContextBlank")->trigger();
        }) << "a_b.txt"
                                             << "a b.txt"
                                             << "_";
    }
    void replaceDialogAppliesEachMode()
    {
        QFETCH(Setup, setup);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QFETCH(QString, searchBoxAfter);
        test::DialogEnvironment environment;
        environment.listFiles({name});
        auto& dialog = FormLoader::load<frmReplace>();
        setup(dialog);
        click(dialog, "cmdApply");
        QCOMPARE(environment.newNames(), QStringList {expected});
        QCOMPARE(control<QLineEdit>(dialog, "txtToRep")->text(), searchBoxAfter);
        // currentDataTag returns a char pointer; comparing with a QByteArray compares the
        // characters instead of the addresses. The text must stay equal to the row's tag, or these
        // two checks are silently skipped.
        if (QTest::currentDataTag() == QByteArray("range/backwards put in order")) {
            QCOMPARE(control<QLineEdit>(dialog, "txtFrom")->text(), QString("3"));
            QCOMPARE(control<QLineEdit>(dialog, "txtTo")->text(), QString("5"));
        }
    }

    // Picks a class in one language, reopens the dialog in another and expects the same class. The
    // item is found by its data, not by its place or text, as only the data has to mean the same
    // in both languages.
    void theReplaceClassIsStoredByItsMeaning()
    {
        test::DialogEnvironment environment;
        appState().boolSaveSettings = true;
        environment.listFiles({"a1.txt"});
        auto& english = FormLoader::load<frmReplace>();
        click(english, "optFollowingChr", 3);
        auto* classes = control<QComboBox>(english, "cmbRemove");
        classes->setCurrentIndex(classes->findData(2));
        click(english, "optRemove");
        click(english, "cmdOK");
        // Deletions posted with deleteLater wait for the event loop, which a test body does not
        // return to. Running them here clears the closed dialog away before the next load; the
        // reference to it must not be used afterwards.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        appState().strLngFile = appState().strAppPath + "Deutsch.lng";
        auto& german = FormLoader::load<frmReplace>();
        QCOMPARE(control<QComboBox>(german, "cmbRemove")->currentData().toInt(), 2);
        QCOMPARE(control<QComboBox>(german, "cmbRemove")->currentText(), QString("Ziffern"));
    }

    // Each row gives an input the dialog must refuse, the message it must show and the smallest
    // correction that makes the same dialog accept.
    void refusedInputKeepsTheDialogOpenAndRecordsNothing_data()
    {
        QTest::addColumn<DialogKind>("kind");
        QTest::addColumn<Setup>("refused");
        QTest::addColumn<QString>("message");
        QTest::addColumn<Setup>("corrected");
        QTest::newRow("replace/no search text")
            << kindOf<frmReplace>() << Setup([](Form& f) { setText(f, "txtRepBy", "x"); })
            << "Please enter the text to replace." << Setup([](Form& f) { setText(f, "txtToRep", "a"); });
        QTest::newRow("replace/no replacement")
            << kindOf<frmReplace>() << Setup([](Form& f) { setText(f, "txtToRep", "a"); })
            << "Please enter the replacement text, or choose to remove."
            << Setup([](Form& f) { click(f, "optRemove"); });
        QTest::newRow("insert/no text")
            << kindOf<frmInsert>() << Setup([](Form&) {}) << "Please enter the text to insert."
            << Setup([](Form& f) { setText(f, "txtIns", "x"); });
        QTest::newRow("number/pasted letters")
            << kindOf<frmNumber>() << Setup([](Form& f) { setText(f, "txtInc", "2a"); })
            << "The start value and the step must be whole numbers."
            << Setup([](Form& f) { setText(f, "txtInc", "2"); });
        // The start value itself still fits into 32 bits. Two files are listed, so the second
        // number is the one that leaves the range: with a step of 1 it would be 2147483648.
        QTest::newRow("number/beyond 32 bits")
            << kindOf<frmNumber>() << Setup([](Form& f) { setText(f, "txtInit", "2147483647"); })
            << "With these files the numbers would leave the range from -2147483648 to 2147483647. Choose a "
               "smaller start value or step."
            << Setup([](Form& f) { setText(f, "txtInit", "5"); });
    }
    void refusedInputKeepsTheDialogOpenAndRecordsNothing()
    {
        QFETCH(DialogKind, kind);
        QFETCH(Setup, refused);
        QFETCH(QString, message);
        QFETCH(Setup, corrected);
        test::DialogEnvironment environment;
        environment.listFiles({"ab.txt", "cb.txt"});
        scriptState().intScriptRecording = 1;
        test::ScriptedPrompt prompt;
        Form& dialog = kind.load();
        refused(dialog);
        click(dialog, "cmdOK");
        QCOMPARE(prompt.askedTexts(), QStringList {message});
        QCOMPARE(prompt.requests().front().title, QString("Missing input"));
        QVERIFY(dialog.formWindow()->isVisible());
        QCOMPARE(environment.newNames(), (QStringList {"ab.txt", "cb.txt"}));
        // A refused OK must not even create the recording file, although recording is on.
        QVERIFY(!QFileInfo::exists(scriptState().strScriptRecFile));

        corrected(dialog);
        click(dialog, "cmdOK");
        // Still one request in total, so the corrected input was accepted without a further
        // question. The step count of 1 below shows that the refused attempt was not recorded.
        QCOMPARE(prompt.requests().size(), std::size_t(1));
        QVERIFY(environment.newNames() != (QStringList {"ab.txt", "cb.txt"}));
        QCOMPARE(stored("Main", "Steps", scriptState().strScriptRecFile), QString("1"));
        QVERIFY(dialog.isUnloading());
    }

    void rememberedAndRecordedValuesRepeatTheAction_data()
    {
        QTest::addColumn<DialogKind>("kind");
        QTest::addColumn<Setup>("setup");
        QTest::newRow("replace") << kindOf<frmReplace>() << Setup([](Form& f) {
            click(f, "optChr2Repl");
            click(f, "optChrLast");
            setBar(f, "VScroll1", 1, 199);
            setText(f, "txtRepBy", "#");
        });
        QTest::newRow("insert") << kindOf<frmInsert>() << Setup([](Form& f) {
            setText(f, "txtIns", "new");
            click(f, "opt1", 3);
            control<QListWidget>(f, "lstBeforeAfter")->setCurrentRow(2);
            click(f, "chkIntChr");
            control<QComboBox>(f, "cmbIntChr")->setCurrentIndex(4);
        });
        QTest::newRow("number") << kindOf<frmNumber>() << Setup([](Form& f) {
            setText(f, "txtInit", "9");
            control<QComboBox>(f, "cmbNumberWith")->setCurrentIndex(1);
            control<QComboBox>(f, "cmbAnz")->setCurrentIndex(3);
            click(f, "optSuffix");
            click(f, "chkIntChr");
        });
        // By the offset of these bars this keeps characters 2 to 3, so "ab12.txt" becomes "b1.txt"
        // and "c3de.doc" becomes "3d.doc".
        QTest::newRow("shorten") << kindOf<frmTrim>() << Setup([](Form& f) {
            click(f, "opt1", 3);
            setBar(f, "VScrollFrom", -1, 199);
            setBar(f, "VScrollTo", -1, 198);
        });
    }
    // Runs the same action three times on the same names: from the controls, from the remembered
    // settings and from the recorded script. The second and third runs set no control, so equal
    // results mean the values were restored.
    void rememberedAndRecordedValuesRepeatTheAction()
    {
        QFETCH(DialogKind, kind);
        QFETCH(Setup, setup);
        test::DialogEnvironment environment;
        const QStringList names {"ab12.txt", "c3de.doc"};
        environment.listFiles(names);
        appState().boolSaveSettings = true;
        scriptState().intScriptRecording = 1;
        Form& first = kind.load();
        setup(first);
        click(first, "cmdOK");
        const QStringList expected = environment.newNames();
        // Without this check an action that changes nothing would let both later comparisons pass.
        QVERIFY(expected != names);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Reopened, the dialog shows the values it kept and does the same again.
        environment.listFiles(names);
        Form& reopened = kind.load();
        click(reopened, "cmdOK");
        QCOMPARE(environment.newNames(), expected);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // The recorded step, played, does it too.
        environment.listFiles(names);
        // Saving and recording are switched off before playing, so that the played step neither
        // relies on the settings just kept nor adds to the script it is read from.
        appState().boolSaveSettings = false;
        scriptState().intScriptRecording = 0;
        scriptState().strScriptFile = scriptState().strScriptRecFile;
        scriptState().intScriptMode = 1;
        scriptState().intScriptStep = 1;
        kind.play();
        QCOMPARE(environment.newNames(), expected);
    }

    void insertDialogBuildsThePiece_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fresh dialog/after the first character")
            << Setup([](Form& f) { setText(f, "txtIns", "x"); }) << "abc.txt"
            << "axbc.txt";
        // The bar value 197 puts the piece after the third character, which is 200 - 197 and not
        // the 201 of the shorten dialog. The separator is set on both sides because text follows
        // on both.
        QTest::newRow("position from the left with separator") << Setup([](Form& f) {
            setText(f, "txtIns", "X");
            setBar(f, "VScroll1", -1, 197);
            click(f, "chkIntChr");
            control<QComboBox>(f, "cmbIntChr")->setCurrentIndex(1);
        }) << "abcdef.txt"
                                                               << "abc - X - def.txt";
        // At the end of the name only the side facing the text gets a separator; none is put
        // before the extension.
        QTest::newRow("blank separator at the end") << Setup([](Form& f) {
            setText(f, "txtIns", "X");
            click(f, "opt1", 5);
            click(f, "chkIntChr");
        }) << "N.txt"
                                                    << "N X.txt";
        QTest::newRow("before upper-case runs") << Setup([](Form& f) {
            setText(f, "txtIns", "_");
            click(f, "opt1", 2);
            control<QListWidget>(f, "lstBeforeAfter")->setCurrentRow(0);
            click(f, "chkOnlyOnce");
        }) << "MyFileName"
                                                << "_My_File_Name";
        // An empty piece brings no separator either, so the name stays as it was although a
        // separator is chosen.
        QTest::newRow("EXIF field of a file without EXIF") << Setup([](Form& f) {
            click(f, "opt2", 3);
            click(f, "opt1", 4);
            click(f, "chkIntChr");
            control<QComboBox>(f, "cmbIntChr")->setCurrentIndex(1);
        }) << "photo.jpg"
                                                           << "photo.jpg";
        QTest::newRow("date of the last change") << Setup([](Form& f) {
            click(f, "opt2", 5);
            control<QComboBox>(f, "cmbSource")->setCurrentIndex(1);
            setText(f, "txtFormat", "yyyy");
            click(f, "opt1", 4);
        }) << "a.txt" << QString::number(QDate::currentDate().year()) + "a.txt";
        // The empty expectation is a marker: the folder's name is known only once the environment
        // exists, so the test body fills it in.
        QTest::newRow("folder") << Setup([](Form& f) {
            click(f, "opt2", 2);
            click(f, "opt1", 4);
        }) << "a.txt" << QString();
    }
    void insertDialogBuildsThePiece()
    {
        QFETCH(Setup, setup);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        test::DialogEnvironment environment;
        environment.listFiles({name});
        // The path ends with a separator, and QFileInfo::fileName returns an empty string for such
        // a path. Cutting one character turns "/tmp/abc/" into "/tmp/abc", which yields "abc" and
        // the expected name "abca.txt".
        if (expected.isEmpty())
            expected = QFileInfo(environment.dir.path().chopped(1)).fileName() + name;
        auto& dialog = FormLoader::load<frmInsert>();
        dialog.show();
        // Confirms the starting position before the setup runs. Showing comes first, because
        // values put back on the first activation would overwrite what the setup entered.
        QCOMPARE(control<QLineEdit>(dialog, "txtPos")->text(), QString("1"));
        setup(dialog);
        click(dialog, "cmdApply");
        QCOMPARE(environment.newNames(), QStringList {expected});
    }

    void cancelAndCloseAreRefusedWhileTheInsertYields()
    {
        test::DialogEnvironment environment;
        environment.listFiles({"a.txt", "b.txt", "c.txt"});
        auto& dialog = FormLoader::load<frmInsert>();
        dialog.show();
        setText(dialog, "txtIns", "x");
        bool tried = false;
        // The timer can fire only when events are processed, which here means from inside the
        // click on Apply. If the insert stopped yielding, tried would stay false and the test
        // would fail rather than pass unnoticed.
        QTimer::singleShot(0, [&] {
            tried = true;
            click(dialog, "cmdCancel");
            dialog.close();
        });
        click(dialog, "cmdApply");
        QVERIFY(tried);
        QVERIFY(FormLoader::loaded<frmInsert>());
        QVERIFY(!dialog.isUnloading());
        // All three names are changed, so the attempts to cancel and close did not cut the work
        // short.
        QCOMPARE(environment.newNames(), (QStringList {"ax.txt", "bx.txt", "cx.txt"}));
    }

    void anEmptyFieldListInsertsNothing()
    {
        test::DialogEnvironment environment;
        // This language file gives the field list an entry from which the dialog builds no items,
        // leaving the combo box without a selection, which Qt reports as index -1.
        appState().strLngFile = environment.dir.createFile("plain.lng",
            "[Messages]\r\nMsgNoField=No field\r\nMsgCap05=Missing\r\n[ComboBoxes]\r\ncmbMP3Tag-1=no "
            "bar\r\n");
        environment.listFiles({"a.mp3"});
        test::ScriptedPrompt prompt;
        auto& dialog = FormLoader::load<frmInsert>();
        dialog.show();
        click(dialog, "opt2", 4);
        QCOMPARE(control<QComboBox>(dialog, "cmbMP3Tag")->currentIndex(), -1);
        click(dialog, "cmdOK");
        QCOMPARE(prompt.askedTexts(), QStringList {"No field"});
        QCOMPARE(environment.newNames(), QStringList {"a.mp3"});
        QVERIFY(!dialog.isUnloading());
    }

    void shortenDialogKeepsWhatTheOptionSays_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first five, no extension") << Setup([](Form& f) {
            click(f, "opt1", 1);
            setBar(f, "VScrollPos", 0, 196);
        }) << "abcdefgh"
                                                  << "abcde";
        QTest::newRow("first five") << Setup([](Form& f) {
            click(f, "opt1", 1);
            setBar(f, "VScrollPos", 0, 196);
        }) << "abcdefgh.txt"
                                    << "abcde.txt";
        QTest::newRow("last three") << Setup([](Form& f) {
            click(f, "opt1", 2);
            setBar(f, "VScrollPos", 1, 198);
        }) << "abcdefgh.txt"
                                    << "fgh.txt";
        QTest::newRow("three to six") << Setup([](Form& f) {
            click(f, "opt1", 3);
            setBar(f, "VScrollFrom", -1, 198);
            setBar(f, "VScrollTo", -1, 195);
        }) << "abcdefgh.txt"
                                      << "cdef.txt";
        // The empty setup relies on the option the dialog starts with. Blanks are dropped, the
        // first six characters are put in capitals before "~1", and the extension is cut to three.
        QTest::newRow("short name") << Setup([](Form&) {}) << "long file name.text"
                                    << "LONGFI~1.TEX";
    }
    void shortenDialogKeepsWhatTheOptionSays()
    {
        QFETCH(Setup, setup);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        test::DialogEnvironment environment;
        environment.listFiles({name});
        auto& dialog = FormLoader::load<frmTrim>();
        setup(dialog);
        click(dialog, "cmdOK");
        QCOMPARE(environment.newNames(), QStringList {expected});
    }

    void everyWindowShowsItsTextsUncut_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("window");
        for (const char* language : {"English.lng", "Deutsch.lng"}) {
            for (const char* window : {"frmNumber", "frmReplace", "frmInsert", "frmTrim", "frmPos"})
                QTest::addRow("%s/%s", language, window) << language << window;
        }
    }
    void everyWindowShowsItsTextsUncut()
    {
        QFETCH(QString, language);
        QFETCH(QString, window);
        test::DialogEnvironment environment(language);
        environment.listFiles({"holiday photo 0001.jpg"});
        QWidget* shown = nullptr;
        if (window == u"frmNumber")
            shown = &FormLoader::load<frmNumber>();
        else if (window == u"frmReplace")
            shown = &FormLoader::load<frmReplace>();
        else if (window == u"frmInsert")
            shown = &FormLoader::load<frmInsert>();
        else if (window == u"frmTrim")
            shown = &FormLoader::load<frmTrim>();
        else
            shown = &FormLoader::load<frmPos>();
        // The position picker serves a box of another dialog and is told which one through its
        // tag, so the tag is set before the window is shown.
        if (auto* picker = qobject_cast<frmPos*>(shown))
            picker->setTag(QStringLiteral("FrmInsert.txtPos"));
        shown->show();
        // Sizes are compared only after the window is exposed, when the layout has been applied.
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        QVERIFY(!shown->windowTitle().isEmpty());
        for (QAbstractButton* button : shown->findChildren<QAbstractButton*>()) {
            if (!button->isVisible() || qobject_cast<QToolButton*>(button))
                continue;
            QVERIFY2(!button->text().isEmpty() || !button->icon().isNull(), qPrintable(button->objectName()));
            // The minimum size hint takes the button's text into account, so a narrower button
            // would cut it off. This is what catches translations longer than the space given to
            // them.
            QVERIFY2(button->width() >= button->minimumSizeHint().width(), qPrintable(button->objectName()));
        }
        // With this variable set, the run also saves a picture of each window, such as
        // "frmTrim-De.png". The result of saving has no influence on the test.
        const QString folder = qEnvironmentVariable("KALVO_GRAB_DIR");
        if (!folder.isEmpty())
            shown->grab().save(folder + QStringLiteral("/%1-%2.png").arg(window, language.left(2)));
    }

    void shortenToAPathLengthKeepsTheExtension()
    {
        test::DialogEnvironment environment;
        environment.listFiles({"abcdefghijkl.txt"});
        auto& dialog = FormLoader::load<frmTrim>();
        QVERIFY(!control<QPushButton>(dialog, "cmdGetPos")->isEnabled());
        click(dialog, "opt1", 5);
        // The folder path counts with its trailing separator. Ten characters remain for the name:
        // four go to ".txt" and six to "abcdef".
        const int maximum = int(environment.dir.path().size()) + 10;
        setBar(dialog, "VScrollMaxPath", -1, 257 - maximum);
        QCOMPARE(control<QLineEdit>(dialog, "txtMaxPath")->text(), QString::number(maximum));
        click(dialog, "cmdOK");
        QCOMPARE(environment.newNames(), QStringList {"abcdef.txt"});
    }

    // With room for four characters, ".jpg" leaves nothing for the base name, so both pictures
    // keep their names and are listed in one message. "abcdefgh" has no extension and is cut to
    // "abcd"; a name that cannot be shortened does not stop the others.
    void shortenToAPathLengthLeavesANameWithoutRoomAndSaysWhy()
    {
        test::DialogEnvironment environment;
        test::ScriptedPrompt prompt;
        environment.listFiles({"IMG_1.jpg", "abcdefgh", "IMG_2.jpg"});
        auto& dialog = FormLoader::load<frmTrim>();
        click(dialog, "opt1", 5);
        // Folder and ".jpg" take the whole length.
        const int maximum = int(environment.dir.path().size()) + 4;
        setBar(dialog, "VScrollMaxPath", -1, 257 - maximum);
        click(dialog, "cmdOK");
        QCOMPARE(environment.newNames(), (QStringList {"IMG_1.jpg", "abcd", "IMG_2.jpg"}));
        QCOMPARE(prompt.requests().size(), std::size_t(1));
        const QString told = prompt.requests().front().text;
        QVERIFY2(told.contains(QString::number(maximum)) && told.endsWith("\nIMG_1.jpg, IMG_2.jpg"),
            qPrintable(told));
    }
};

// Supplies main with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestTextDialogs)
#include "test_text_dialogs.moc"
