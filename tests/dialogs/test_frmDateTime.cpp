/*
 * Works the date and time dialog through its child widgets, which are looked up by object name,
 * and checks the resulting new names, previews and stored settings. Each test builds a
 * DialogEnvironment before it loads the form, and lists files before that load where names matter.
 * File dates lie in 2004 and the pinned preview moment in 2024, so a result shows which of the two
 * it was made from. The format picker runs modally inside a click, so its steps have to be queued
 * before that click.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "DialogFixture.h"
#include "app/settings_store.h"
#include "app/startup.h"
#include "dialogs/date_time_formats.h"
#include "dialogs/ui/frmDateTime.h"
#include "dialogs/ui/frmDateTimeFormat.h"
#include "engine/date_format.h"

using namespace kalvo;

namespace {

using test::control;

// Looks up the common base class, so one helper serves push buttons, check boxes and the opt1
// radio buttons.
QAbstractButton* button(QWidget& dialog, const char* name)
{
    return control<QAbstractButton>(dialog, name);
}

// The cache is dropped before the read, so that the answer comes from the settings file and not
// from values read before the dialog wrote to it.
QString stored(const QString& section, const QString& key)
{
    clearIniCache();
    return readIniString(section, key, appState().strSettingsFile);
}

// Month, day, hour, minute and second all differ, so swapped parts would show in a name; hour 14
// also tells 24-hour from 12-hour output.
const QDateTime Taken(QDate(2004, 5, 3), QTime(14, 7, 9));
// The moment the previews show, pinned so that no second ticks between two readings.
const QDateTime Previewed(QDate(2024, 3, 5), QTime(6, 7, 8));

// Files last changed at `Taken`, listed with their own names as new names.
void listDatedFiles(test::DialogEnvironment& environment, const QStringList& names)
{
    for (const QString& name : names) {
        const QString path = environment.dir.createFile(name, "x", Taken);
        // A failed QVERIFY returns from this helper only; the calling test carries on.
        QVERIFY(environment.context.store.appendRow(FileRow(path, environment.dir.path(), name)));
        // The row just appended is the last one, hence rowCount() - 1.
        environment.context.store.setText(environment.context.store.rowCount() - 1, SubItem::NewName, name);
    }
}

// Runs `steps` on the picker that the next click opens.
void whenPickerOpens(const std::function<void(QWidget&)>& steps)
{
    // The zero timer fires once an event loop runs, which here is the picker's own modal loop
    // inside the click. The steps are captured by copy because the caller's temporary function
    // object is gone by then.
    QTimer::singleShot(0, [steps] {
        QWidget* picker = QApplication::activeModalWidget();
        // With no picker to drive, the run is aborted at once. The object name is compared because
        // the active modal widget could be another window.
        if (!picker || picker->objectName() != u"frmDateTimeFormat")
            qFatal("the picker did not open");
        steps(*picker);
        // A failed check leaves the steps early; the picker must not stay open.
        if (picker->isVisible())
            picker->close();
    });
}

} // namespace

class TestFrmDateTime final : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this before each test and again before each data row, so every row starts from
    // the same preview moment.
    void init() { pinPreviewMoment(Previewed); }
    void cleanup() { pinPreviewMoment({}); }

    void aFreshDialogPutsTodaysDateAfterTheName()
    {
        test::DialogEnvironment environment;
        auto& dialog = FormLoader::load<frmDateTime>();
        dialog.show();
        QCOMPARE(control<QComboBox>(dialog, "cmbSource")->currentIndex(), 0);
        QCOMPARE(control<QComboBox>(dialog, "cmbSource")->count(), 4);
        QCOMPARE(control<QLineEdit>(dialog, "txtFormat")->text(), QString("yyyy-mm-dd"));
        QCOMPARE(control<QComboBox>(dialog, "cmbType")->currentIndex(), 0);
        QCOMPARE(control<QComboBox>(dialog, "cmbType")->count(), 5);
        QVERIFY(!control<QLineEdit>(dialog, "txtFormat")->isVisible());
        // The preview formats the pinned moment, 5 March 2024, with yyyy-mm-dd.
        QCOMPARE(control<QLineEdit>(dialog, "txtFormatPreview")->text(), QString("2024-03-05"));
        QVERIFY(button(dialog, "opt1(1)")->isChecked());
        // The separator and replacement boxes stay disabled until their check boxes are ticked.
        QVERIFY(!control<QComboBox>(dialog, "cmbIChr")->isEnabled());
        // The entry is a label: choosing it puts one space into the name, as the "after/blank" row
        // shows.
        QCOMPARE(control<QComboBox>(dialog, "cmbIChr")->itemText(0), QString("<blank>"));
        QVERIFY(!control<QLineEdit>(dialog, "txtRepName")->isEnabled());
    }

    void applyPutsTheFileDateIntoTheNames_data()
    {
        QTest::addColumn<bool>("before");
        // An index into cmbIChr; -1 leaves the separator check box unticked.
        QTest::addColumn<int>("separator");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QStringList>("expected");
        // Entry 1 is a dash with a space on both sides, placed between date and name.
        QTest::newRow("before/spaced dash")
            << true << 1 << QString() << QStringList {"2004-05-03 - a.txt", "2004-05-03 - b"};
        QTest::newRow("after/no separator")
            << false << -1 << QString() << QStringList {"a2004-05-03.txt", "b2004-05-03"};
        QTest::newRow("after/blank") << false << 0 << QString()
                                     << QStringList {"a 2004-05-03.txt", "b 2004-05-03"};
        // The replacement takes the place of the name part, so both files become "photo" and
        // differ only by the extension that is kept.
        QTest::newRow("replaced name")
            << false << 4 << QString("photo") << QStringList {"photo_2004-05-03.txt", "photo_2004-05-03"};
    }

    void applyPutsTheFileDateIntoTheNames()
    {
        QFETCH(bool, before);
        QFETCH(int, separator);
        QFETCH(QString, replacement);
        QFETCH(QStringList, expected);
        test::DialogEnvironment environment;
        listDatedFiles(environment, {"a.txt", "b"});
        auto& dialog = FormLoader::load<frmDateTime>();
        dialog.show();
        // Entry 1 takes the date from the file, so the names carry 2004-05-03 and not the
        // preview's 2024-03-05.
        control<QComboBox>(dialog, "cmbSource")->setCurrentIndex(1);
        button(dialog, before ? "opt1(0)" : "opt1(1)")->click();
        // The check box is clicked first because the list of separators is disabled without it.
        if (separator >= 0) {
            button(dialog, "chkIChr")->click();
            control<QComboBox>(dialog, "cmbIChr")->setCurrentIndex(separator);
        }
        if (!replacement.isEmpty()) {
            button(dialog, "chkReplace")->click();
            QVERIFY(control<QLineEdit>(dialog, "txtRepName")->isEnabled());
            control<QLineEdit>(dialog, "txtRepName")->setText(replacement);
        }
        button(dialog, "cmdApply")->click();
        QCOMPARE(environment.newNames(), expected);
        // Both rows are changed with a single refresh.
        QCOMPARE(environment.context.refreshes, 1);
        // Apply keeps the dialog open.
        QVERIFY(dialog.isVisible());
    }

    void thePickerSetsTheHiddenFormatAndCancelLeavesIt()
    {
        test::DialogEnvironment environment;
        buildDateTimeFormats({});
        listDatedFiles(environment, {"a.txt"});
        auto& dialog = FormLoader::load<frmDateTime>();
        dialog.show();
        whenPickerOpens([](QWidget& picker) {
            auto* type = control<QComboBox>(picker, "cmbType");
            type->setCurrentIndex(1);
            // QComboBox emits activated only for a choice made by the user, not for
            // setCurrentIndex, so the signal is sent by hand.
            emit type->activated(1);
            control<QListWidget>(picker, "lstFormat")->setCurrentRow(0);
            button(picker, "cmdOK")->click();
        });
        button(dialog, "cmdSelFormat")->click();
        QCOMPARE(control<QComboBox>(dialog, "cmbType")->currentIndex(), 1);
        QCOMPARE(control<QLineEdit>(dialog, "txtFormat")->text(), QString("hh-nn-ss"));
        const QString preview = control<QLineEdit>(dialog, "txtFormatPreview")->text();
        QCOMPARE(preview.size(), 8);

        // The reopened picker starts on the row of the format chosen before. Another row is then
        // selected and cancelled, which must leave "hh-nn-ss" in the dialog.
        whenPickerOpens([](QWidget& picker) {
            QCOMPARE(control<QListWidget>(picker, "lstFormat")->currentRow(), 0);
            control<QListWidget>(picker, "lstFormat")->setCurrentRow(2);
            button(picker, "cmdCancel")->click();
        });
        button(dialog, "cmdSelFormat")->click();
        QCOMPARE(control<QLineEdit>(dialog, "txtFormat")->text(), QString("hh-nn-ss"));
        control<QComboBox>(dialog, "cmbSource")->setCurrentIndex(1);
        button(dialog, "cmdOK")->click();
        // The file time 14:07:09 in "hh-nn-ss" goes after the name with no separator; nn stands
        // for the minutes, as mm is the month.
        QCOMPARE(environment.newNames(), QStringList {"a14-07-09.txt"});
    }

    void applyWritesTheOwnFormatsWithAnEndMark_data()
    {
        QTest::addColumn<QStringList>("formats");
        // Three formats go over a file that holds five: f1 to f3 are replaced, f4 becomes the
        // empty end mark and f5 keeps its old value "e".
        QTest::newRow("three after five") << QStringList {"yy", "mm", "dd"};
        // An empty list puts the end mark at f1.
        QTest::newRow("none") << QStringList {};
    }

    void applyWritesTheOwnFormatsWithAnEndMark()
    {
        QFETCH(QStringList, formats);
        test::DialogEnvironment environment;
        environment.dir.createFile(
            "settings.zqp", "[DTFormats]\r\nf1=a\r\nf2=b\r\nf3=c\r\nf4=d\r\nf5=e\r\nf6=\r\n");
        buildDateTimeFormats(formats);
        auto& dialog = FormLoader::load<frmDateTime>();
        // No file is listed and the dialog is not shown; Apply writes the formats all the same.
        button(dialog, "cmdApply")->click();
        for (int i = 0; i < formats.size(); ++i)
            QCOMPARE(stored("DTFormats", QStringLiteral("f%1").arg(i + 1)), formats[i]);
        QCOMPARE(stored("DTFormats", QStringLiteral("f%1").arg(formats.size() + 1)), QString());
        // Keys behind the end mark are never read again.
        QCOMPARE(stored("DTFormats", "f5"), QString("e"));
    }

    void aReopenedDialogShowsTheValuesItWasClosedWith()
    {
        test::DialogEnvironment environment;
        listDatedFiles(environment, {"a.txt"});
        // Switched on before the form is loaded, since this test depends on the values being kept
        // on closing.
        appState().boolSaveSettings = true;
        {
            auto& dialog = FormLoader::load<frmDateTime>();
            dialog.show();
            control<QComboBox>(dialog, "cmbSource")->setCurrentIndex(2);
            // Type and format are set directly, without the picker, so each has to be stored and
            // restored in its own right.
            control<QComboBox>(dialog, "cmbType")->setCurrentIndex(3);
            control<QLineEdit>(dialog, "txtFormat")->setText("yyyymmdd hhnnss");
            button(dialog, "opt1(0)")->click();
            button(dialog, "chkIChr")->click();
            control<QComboBox>(dialog, "cmbIChr")->setCurrentIndex(3);
            button(dialog, "chkReplace")->click();
            control<QLineEdit>(dialog, "txtRepName")->setText("scan");
            button(dialog, "cmdOK")->click();
        }
        // Carries out the pending deletion of the closed form, which would otherwise wait for an
        // event loop. The next load then has to build a new form from the stored values.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The option that was not chosen has no stored value; opt1(0) alone brings the choice
        // back.
        QVERIFY(stored("frmDateTime", "opt1(1)").isEmpty());

        auto& dialog = FormLoader::load<frmDateTime>();
        dialog.show();
        QCOMPARE(control<QComboBox>(dialog, "cmbSource")->currentIndex(), 2);
        QCOMPARE(control<QComboBox>(dialog, "cmbType")->currentIndex(), 3);
        QCOMPARE(control<QLineEdit>(dialog, "txtFormat")->text(), QString("yyyymmdd hhnnss"));
        QVERIFY(button(dialog, "opt1(0)")->isChecked());
        // Restoring the ticked check boxes must also enable the boxes that depend on them.
        QVERIFY(control<QComboBox>(dialog, "cmbIChr")->isEnabled());
        QCOMPARE(control<QComboBox>(dialog, "cmbIChr")->currentIndex(), 3);
        QVERIFY(control<QLineEdit>(dialog, "txtRepName")->isEnabled());
        QCOMPARE(control<QLineEdit>(dialog, "txtRepName")->text(), QString("scan"));
        QCOMPARE(control<QLineEdit>(dialog, "txtFormatPreview")->text(), QString("20240305 060708"));
    }

    void aRecordedStepReplaysInBothPlayModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("mode 1 presses OK") << 1;
        QTest::newRow("mode 2 waits for OK") << 2;
    }

    void aRecordedStepReplaysInBothPlayModes()
    {
        QFETCH(int, mode);
        test::DialogEnvironment environment;
        listDatedFiles(environment, {"a.txt"});
        // The step gives "2004-a.txt": yyyy of the file date, placed before the name, with
        // separator entry 2, a plain dash. Both -1 and 1 are taken as ticked.
        scriptState().strScriptFile = environment.writeScript(1,
            "[1]\r\nType=9\r\ntxtFormat=yyyy\r\ncmbSource=1\r\nopt1(0)=-1\r\nchkIChr=1\r\ncmbIChr="
            "2\r\ncmbType=0\r\n");
        scriptState().intScriptMode = mode;
        scriptState().intScriptStep = 1;
        // In mode 1 the call presses OK by itself; in mode 2 the form stays open until the test
        // clicks OK.
        if (mode == 1) {
            showActionDialog<frmDateTime>();
        } else {
            auto& dialog = FormLoader::load<frmDateTime>();
            dialog.show();
            // Opening and cancelling the picker in the middle of a played step must not put the
            // title prefix on a second time.
            whenPickerOpens([](QWidget& picker) { button(picker, "cmdCancel")->click(); });
            button(dialog, "cmdSelFormat")->click();
            QCOMPARE(dialog.windowTitle().count("Script running: "), 1);
            // Nothing is renamed before OK is pressed.
            QCOMPARE(environment.newNames(), QStringList {"a.txt"});
            button(dialog, "cmdOK")->click();
        }
        QCOMPARE(environment.newNames(), QStringList {"2004-a.txt"});
        QVERIFY(!FormLoader::loaded<frmDateTime>());
    }
};

QTEST_MAIN(TestFrmDateTime)
#include "test_frmDateTime.moc"
