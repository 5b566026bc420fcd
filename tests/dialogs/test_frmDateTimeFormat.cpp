/*
 * Checks the format picker, partly on a directly built window and partly through
 * pickDateTimeFormat, which blocks in a modal loop until the picker closes. For the modal calls,
 * whenPickerOpens has to be queued first. The user's own formats live both in the application
 * state and under DTFormats in the settings file, and the tests compare the two after adding,
 * editing and deleting. Every test starts from the same three own formats and a pinned preview
 * moment, set in init().
 */
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "DialogFixture.h"
#include "app/settings_store.h"
#include "app/startup.h"
#include "dialogs/date_time_formats.h"
#include "dialogs/ui/frmDateTimeFormat.h"
#include "engine/date_format.h"
#include "support/ScriptedPrompt.h"

using namespace kalvo;

namespace {

using test::control;

// The moment the previews show, pinned so that no second ticks between two readings.
const QDateTime Previewed(QDate(2024, 3, 5), QTime(6, 7, 8));

QPushButton* button(QWidget& window, const char* name)
{
    return control<QPushButton>(window, name);
}

// The list held in memory; stored() reads the copy in the settings file.
QStringList userFormats()
{
    return appState().arrDTFormats[UserFormatType].items();
}

// Drops the cache first, so that the value comes from the file as the picker left it.
QString stored(const QString& key)
{
    clearIniCache();
    return readIniString(QStringLiteral("DTFormats"), key, appState().strSettingsFile);
}

// Drives the picker that the next modal call opens, once it is shown.
void whenPickerOpens(const std::function<void(frmDateTimeFormat&)>& steps)
{
    // Fires inside the picker's modal loop, as the first chance for events to run is after the
    // blocking call has opened it. The copy of the steps outlives the temporary passed in.
    QTimer::singleShot(0, [steps] {
        // The cast gives null both when no modal window is open and when it is a different one.
        auto* picker = qobject_cast<frmDateTimeFormat*>(QApplication::activeModalWidget());
        if (!picker)
            qFatal("the picker did not open");
        steps(*picker);
        // A failed check leaves the steps early; the picker must not stay open.
        if (picker->isVisible())
            picker->reject();
    });
}

} // namespace

class TestDateTimeFormatPicker final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_environment = std::make_unique<test::DialogEnvironment>();
        // "YYYY" is in capitals so that adding "yyyy" can show that formats are compared without
        // regard to case.
        buildDateTimeFormats({"YYYY", "dd", "hh"});
        pinPreviewMoment(Previewed);
    }

    void cleanup()
    {
        // The pinned moment is global, so it is taken back before the next test.
        pinPreviewMoment({});
        m_environment.reset();
    }

    void opensOnTheCallersTypeWithItsFormatSelected_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("buttonBar");
        // Rows count from 0, so the eleventh format is row 10.
        QTest::newRow("dates/eleventh") << 0 << "yyyy-mm-dd" << 14 << 10 << false;
        // A format that is not in the list of its type falls back to row 0.
        QTest::newRow("dates/unknown format takes the first") << 0 << "qq" << 14 << 0 << false;
        QTest::newRow("24-hour times") << 1 << "hh_nn" << 4 << 3 << false;
        // Type 4 is the user's own list, here the three formats from init(), and the only type in
        // these rows that shows the button bar.
        QTest::newRow("own formats show the buttons") << 4 << "dd" << 3 << 1 << true;
    }

    void opensOnTheCallersTypeWithItsFormatSelected()
    {
        QFETCH(int, type);
        QFETCH(QString, format);
        QFETCH(int, entries);
        QFETCH(int, selected);
        QFETCH(bool, buttonBar);
        // Built without a modal call, so the window can be inspected while it is open.
        frmDateTimeFormat picker(nullptr, dateTimeFormatTypeNames(), {type, format});
        picker.show();
        auto* list = control<QListWidget>(picker, "lstFormat");
        QCOMPARE(control<QComboBox>(picker, "cmbType")->currentIndex(), type);
        QCOMPARE(list->count(), entries);
        QCOMPARE(list->currentRow(), selected);
        // The list shows formatted dates and not patterns, so the pattern is looked up by row
        // number in the list of the type.
        const QString pattern = dateTimeFormats(type).at(selected);
        QCOMPARE(list->currentItem()->text(), formatDate(Previewed, pattern));
        QCOMPARE(control<QFrame>(picker, "frameBtnBar")->isVisible(), buttonBar);
        QCOMPARE(picker.choice()->format, pattern);
        // Saves a picture of the picker when the variable names a folder; it has no part in the
        // checks. The name holds only the type, so the second row of type 0 replaces the picture
        // of the first.
        if (const QString folder = qEnvironmentVariable("KALVO_GRAB_DIR"); !folder.isEmpty())
            picker.grab().save(QStringLiteral("%1/picker-type%2.png").arg(folder).arg(type));
    }

    void okGivesTheChosenTypeAndFormatAndCancelGivesNothing()
    {
        whenPickerOpens([](frmDateTimeFormat& picker) {
            auto* type = control<QComboBox>(picker, "cmbType");
            type->setCurrentIndex(1);
            // Qt sends activated only when the user picks an entry, so the switch to the other
            // list is triggered by hand.
            emit type->activated(1);
            control<QListWidget>(picker, "lstFormat")->setCurrentRow(2);
            button(picker, "cmdOK")->click();
        });
        const auto chosen = pickDateTimeFormat(nullptr, dateTimeFormatTypeNames(), {0, "yyyy-mm-dd"});
        QVERIFY(chosen);
        QCOMPARE(chosen->type, 1);
        // Row 2 of type 1 is "hh_nn_ss"; the type comes back with it because the caller passed one
        // in.
        QCOMPARE(chosen->format, QString("hh_nn_ss"));

        whenPickerOpens([](frmDateTimeFormat& picker) {
            // The call below passes a format alone, and the picker still opens on its row.
            QCOMPARE(control<QListWidget>(picker, "lstFormat")->currentRow(), 1);
            button(picker, "cmdCancel")->click();
        });
        QCOMPARE(pickDateTimeFormat(nullptr, QStringLiteral("dd.mm.yy")), std::nullopt);
    }

    void theShortEntryPointFindsTheFormatsOwnList()
    {
        whenPickerOpens([](frmDateTimeFormat& picker) {
            // "hh" is the third own format, so the picker has to find type 4 and row 2 from the
            // text alone.
            QCOMPARE(control<QComboBox>(picker, "cmbType")->currentIndex(), 4);
            QCOMPARE(control<QListWidget>(picker, "lstFormat")->currentRow(), 2);
            button(picker, "cmdOK")->click();
        });
        QCOMPARE(pickDateTimeFormat(nullptr, QStringLiteral("hh")), std::optional<QString>("hh"));
    }

    void storedFormatsAreKeptAtOnceEvenWhenThePickerIsCancelled_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // "yyyy" equals "YYYY" without case, so the old entry goes and the new one is put at the
        // end: dd, hh, yyyy.
        QTest::newRow("add/equal without case replaces") << "add"
                                                         << "yyyy" << QStringList {"dd", "hh", "yyyy"};
        QTest::newRow("add/new comes last") << "add"
                                            << "ww" << QStringList {"YYYY", "dd", "hh", "ww"};
        QTest::newRow("edit first/moves to the end") << "edit"
                                                     << "yy" << QStringList {"dd", "hh", "yy"};
        // Editing "YYYY" to "HH" removes the edited entry and also "hh", which is equal without
        // case, so three formats become two.
        QTest::newRow("edit/to another member's text") << "edit"
                                                       << "HH" << QStringList {"dd", "HH"};
    }

    void storedFormatsAreKeptAtOnceEvenWhenThePickerIsCancelled()
    {
        QFETCH(QString, action);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        // Capturing by reference is fine here: the modal call below returns only after the steps
        // have run, while the locals still exist.
        whenPickerOpens([&](frmDateTimeFormat& picker) {
            // Row 0, "YYYY", is the entry that the edit rows change.
            control<QListWidget>(picker, "lstFormat")->setCurrentRow(0);
            button(picker, action == "add" ? "cmdFormatAdd" : "cmdFormatEdit")->click();
            auto* box = control<QLineEdit>(picker, "txtFormat");
            QVERIFY(box->isVisible());
            box->setText(text);
            QCOMPARE(control<QLabel>(picker, "lblPreview")->text(), formatDate(Previewed, text));
            button(picker, "cmdFormatOK")->click();
            auto* list = control<QListWidget>(picker, "lstFormat");
            QVERIFY(list->isVisible());
            // The stored format is last in the list and is left selected.
            QCOMPARE(list->currentRow(), list->count() - 1);
            button(picker, "cmdCancel")->click();
        });
        // Cancel gives no choice back, yet the changed list has already been kept.
        QCOMPARE(pickDateTimeFormat(nullptr, dateTimeFormatTypeNames(), {4, "dd"}), std::nullopt);
        QCOMPARE(userFormats(), expected);
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(stored(QStringLiteral("f%1").arg(i + 1)), expected[i]);
        // The key after the last format is empty and ends the list: f4 for three formats, f3 for
        // two.
        QCOMPARE(stored(QStringLiteral("f%1").arg(expected.size() + 1)), QString());
    }

    void theFormatBoxRefusesNameCharactersAndABlankFormatCannotBeStored()
    {
        frmDateTimeFormat picker(nullptr, dateTimeFormatTypeNames(), {4, "dd"});
        picker.show();
        button(picker, "cmdFormatAdd")->click();
        auto* box = control<QLineEdit>(picker, "txtFormat");
        QVERIFY(box->text().isEmpty());
        // Typed key by key, so that ':' and '?' are refused one at a time while the letters around
        // them get in.
        QTest::keyClicks(box, "yy:?mm");
        QCOMPARE(box->text(), QString("yymm"));
        QVERIFY(button(picker, "cmdFormatOK")->isEnabled());
        // Spaces alone count as no format: OK is disabled and the preview is empty.
        box->setText("   ");
        QVERIFY(!button(picker, "cmdFormatOK")->isEnabled());
        QVERIFY(control<QLabel>(picker, "lblPreview")->text().isEmpty());
        // Return must not get round the disabled button, so the list stays as it was.
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(userFormats(), (QStringList {"YYYY", "dd", "hh"}));
        // Escape ends the editing and brings the list back; the picker itself stays open.
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(control<QListWidget>(picker, "lstFormat")->isVisible());
    }

    void deletingAsksFirstAndKeepsTheListOnNo()
    {
        // The answers are used in order: No for the first click on delete, Yes for the second.
        test::ScriptedPrompt prompt({PromptAnswer::No, PromptAnswer::Yes});
        frmDateTimeFormat picker(nullptr, dateTimeFormatTypeNames(), {4, "hh"});
        picker.show();
        auto* list = control<QListWidget>(picker, "lstFormat");
        list->setCurrentRow(0);
        button(picker, "cmdFormatDel")->click();
        QCOMPARE(userFormats(), (QStringList {"YYYY", "dd", "hh"}));
        QCOMPARE(prompt.requests().front().defaultAnswer, PromptAnswer::No);
        button(picker, "cmdFormatDel")->click();
        QCOMPARE(userFormats(), (QStringList {"dd", "hh"}));
        // The remaining formats move up, dd to f1 and hh to f2, which leaves f3 as the empty end
        // mark.
        QCOMPARE(stored("f1"), QString("dd"));
        QCOMPARE(stored("f3"), QString());
        // The list is shown anew with the caller's format selected.
        QCOMPARE(list->currentRow(), 1);
    }

    void aListThatCannotBeWrittenIsReportedAndKeptForTheRun()
    {
        test::ScriptedPrompt prompt;
        // The folder is never created, so the settings file cannot be written.
        appState().strSettingsFile = m_environment->dir.filePath("missing folder/settings.zqp");
        frmDateTimeFormat picker(nullptr, dateTimeFormatTypeNames(), {4, "dd"});
        picker.show();
        button(picker, "cmdFormatAdd")->click();
        control<QLineEdit>(picker, "txtFormat")->setText("ww");
        button(picker, "cmdFormatOK")->click();
        // The failed write is reported once, and the text names the path.
        QCOMPARE(prompt.requests().size(), std::size_t(1));
        QVERIFY(prompt.requests().front().text.contains("missing folder"));
        QCOMPARE(userFormats(), (QStringList {"YYYY", "dd", "hh", "ww"}));
        QCOMPARE(control<QListWidget>(picker, "lstFormat")->count(), 4);
    }

    void anEmptyOwnListOffersOnlyAdd()
    {
        // Replaces the three formats that init() set up.
        buildDateTimeFormats({});
        frmDateTimeFormat picker(nullptr, dateTimeFormatTypeNames(), {4, "dd"});
        picker.show();
        QCOMPARE(control<QListWidget>(picker, "lstFormat")->count(), 0);
        // With no row to select, choice() is empty; elsewhere it may be dereferenced because a row
        // is selected.
        QVERIFY(!picker.choice());
        QVERIFY(!button(picker, "cmdOK")->isEnabled());
        QVERIFY(!button(picker, "cmdFormatEdit")->isEnabled());
        QVERIFY(!button(picker, "cmdFormatDel")->isEnabled());
        button(picker, "cmdFormatAdd")->click();
        control<QLineEdit>(picker, "txtFormat")->setText("yyyy");
        button(picker, "cmdFormatOK")->click();
        QCOMPARE(userFormats(), QStringList {"yyyy"});
        // The first added format is selected at once, which makes OK available.
        QVERIFY(button(picker, "cmdOK")->isEnabled());
        QCOMPARE(picker.choice()->format, QString("yyyy"));
    }

private:
    // Held as a member so that it lives from init() to cleanup(); each test and data row gets a
    // new one.
    std::unique_ptr<test::DialogEnvironment> m_environment;
};

QTEST_MAIN(TestDateTimeFormatPicker)
#include "test_frmDateTimeFormat.moc"
