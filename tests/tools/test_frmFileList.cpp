/*
 * Drives the file list window through its three menu entries: the list for the clipboard, the
 * export of MP3 tags and the export of EXIF values. Each test builds a main window with known
 * files, sets up the answers to the dialogs to come and then triggers the menu entry. The scripts
 * run while that trigger is being handled, so they must exist before it, and what they note in
 * local variables is checked after it. The results are read from outside the window: the
 * clipboard, the written file, the recorded messages and the settings file.
 */
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/settings_store.h"
#include "app/startup.h"
#include "mainwindow/MainWindowFixture.h"
#include "media/mp3_bytes.h"
#include "support/FullDisk.h"
#include "support/ModalAnswer.h"
#include "support/ScriptedPrompt.h"
#include "support/WindowGrab.h"
#include "tools/ui/frmFileList.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// The window must be a Form, as the result of the dynamic_cast is used at once. A control of
// another type than the one asked for comes back as null.
template<typename Control> Control* control(QWidget* window, const char* name)
{
    return qobject_cast<Control*>(dynamic_cast<Form*>(window)->controls().find(QString::fromLatin1(name)));
}

// QPushButton::click does nothing on a disabled button, so a script that clicks one goes on
// without an effect.
void click(QWidget* window, const char* name)
{
    control<QPushButton>(window, name)->click();
}

// Gives the elements from top to bottom by the key in their user role, with a "+" after the ticked
// ones: "<FileOnly>+" is ticked, "<FileOnly>" is not. One comparison thus covers both order and
// choice.
QStringList elementKeys(QWidget* window)
{
    QStringList keys;
    auto* list = control<QListWidget>(window, "lstElements");
    for (int i = 0; i < list->count(); ++i)
        keys.append(list->item(i)->data(Qt::UserRole).toString()
            + (list->item(i)->checkState() == Qt::Checked ? QStringLiteral("+") : QString()));
    return keys;
}

// Finds the element by its key and not by its row, so it works after the order was changed. A key
// that is not in the list ticks nothing.
void tick(QWidget* window, const QString& key)
{
    auto* list = control<QListWidget>(window, "lstElements");
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toString() == key)
            list->item(i)->setCheckState(Qt::Checked);
}

// Answers the save dialog with the path, or cancels it for an empty one.
struct SaveAnswer : ModalAnswer {
    // The path is captured by value because the script runs later, when the dialog appears.
    explicit SaveAnswer(const QString& path)
        : ModalAnswer("dlgSave", [path](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            if (path.isEmpty()) {
                dialog->reject();
                return;
            }
            // The casts to QDialog below are needed because QFileDialog makes done and accept
            // protected. The calls are virtual and still reach QFileDialog's own code; done with
            // Accepted passes by the check for an existing file that accept makes.
            dialog->selectFile(path);
            // Qt's own question before it replaces a file is not what these tests look at.
            if (QFileInfo::exists(path))
                static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
            else
                static_cast<QDialog*>(dialog)->accept();
        })
    { }
};

// A main window listing an MP3 file with tags, a photo with EXIF data and a text file; the
// first two lie in one folder, the text file in another.
struct ExportFixture : MainWindowFixture {
    // Builds the files first and then lists them the way command arguments are taken in, so that
    // the tests start from a filled main window.
    ExportFixture()
    {
        const QString language = qEnvironmentVariable("KALVO_GRAB_LANGUAGE");
        if (!language.isEmpty())
            appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/") + language;
        // In an ID3v2.3 text frame the first byte names the encoding, zero being Latin-1. The
        // comment frame also has a language and an empty description ended by a zero: 1 + 3 + 1
        // bytes, hence the explicit length of 5, without which the literal would end at its first
        // zero. The line break and the semicolon in the values are there for the export test.
        const QByteArray body = frameV23("TPE1", QByteArray(1, '\0') + "Both; Sides")
            + frameV23("COMM", QByteArray("\0eng\0", 5) + "first\r\nsecond");
        mp3 = files.createFile("music/song.mp3", tag(3, body) + audio());
        QFile photoFixture(QStringLiteral(KALVO_FIXTURES "/exif/camera-le.jpg"));
        photoFixture.open(QIODevice::ReadOnly);
        photo = files.createFile("music/photo.jpg", photoFixture.readAll());
        text = files.createFile("notes/a.txt", "abc");
        // The order given here is neither that of the folders nor that of the names, so a sorted
        // list in the output is the program's doing.
        processCommandArguments(commandArguments({text, mp3, photo}), programStartupServices());
        window().refreshPreview();
    }

    // Reads the settings file itself, so a choice counts as remembered when it has been written
    // there and not just when a control shows it.
    static QString stored(const char* section, const char* key)
    {
        return readIniString(
            QString::fromLatin1(section), QString::fromLatin1(key), appState().strSettingsFile);
    }

    // The full paths as createFile returned them. The tests compare them with row keys and take
    // the file sizes from them.
    QString mp3;
    QString photo;
    QString text;
};

} // namespace

class TestFrmFileList final : public QObject {
    Q_OBJECT

private slots:
    // The two rows differ in the format button alone; the plain text on the clipboard has to be
    // the same in both.
    void copiesTheListToTheClipboardInTheChosenFormat_data()
    {
        QTest::addColumn<bool>("plain");
        QTest::newRow("formatted") << false;
        QTest::newRow("plain") << true;
    }

    // With the path put out once, a folder line stands above its files, and each file line is
    // indented and carries its size.
    void copiesTheListToTheClipboardInTheChosenFormat()
    {
        QFETCH(bool, plain);
        ExportFixture fixture;
        ScriptedPrompt prompt;
        QGuiApplication::clipboard()->clear();
        ModalAnswer answer("frmFileList", [&](QWidget* window) {
            ::test::grabWindow(window, "frmFileList");
            control<QRadioButton>(window, "optOutputPathOnce")->setChecked(true);
            control<QCheckBox>(window, "chkOutputSize")->setChecked(true);
            control<QRadioButton>(window, plain ? "optFormatPlainText" : "optFormatFormattedText")
                ->setChecked(true);
            click(window, "cmdOK");
        });
        fixture.item("mnuFileList")->trigger();
        QVERIFY(answer.answered());
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        // Drops the first two lines and keeps the rest with its line breaks: "a\r\nb\r\nc\r\nd"
        // gives "c\r\nd".
        const QString lines = data->text().section("\r\n", 2);
        // Sizes are written with the window's own number format, so the expected text uses the
        // same locale and holds whatever grouping sign that has.
        const QLocale& numbers = fixture.window().store().numberLocale();
        QCOMPARE(lines,
            QString("%1music/\r\n  -> photo.jpg (Size: %2 Bytes)\r\n  -> song.mp3 (Size: %3 "
                    "Bytes)\r\n%1notes/\r\n"
                    "  -> a.txt (Size: 3 Bytes)")
                .arg(fixture.files.path(), numbers.toString(QFileInfo(fixture.photo).size()),
                    numbers.toString(QFileInfo(fixture.mp3).size())));
        // RTF and HTML go along with the plain text for the formatted list and must be missing for
        // the plain one, or a word processor would paste the formatted version.
        QCOMPARE(data->hasFormat("text/rtf"), !plain);
        QCOMPARE(data->hasHtml(), !plain);
        if (!plain)
            QVERIFY(data->data("text/rtf").contains("\\par   -> song.mp3 (Size: "));
        QCOMPARE(prompt.asked.size(), std::size_t(1));
        QCOMPARE(
            prompt.asked.front().text, QString("The list of the files (All files) is on the clipboard now."));
        // The two kinds of button are stored differently: a chosen radio button as -1, a ticked
        // check box as 1.
        QCOMPARE(fixture.stored("frmFileList", "optOutputPathOnce"), QString("-1"));
        QCOMPARE(fixture.stored("frmFileList", "chkOutputSize"), QString("1"));
        QVERIFY(!FormLoader::loaded<frmFileList>());
    }

    // At the first use nothing is ticked: OK warns, keeps the order the user chose and stays open.
    void exportsTheTickedMp3ValuesInTheirOrder()
    {
        // Covers a whole visit in one go: reorder, a refused OK, ticking, a second OK, and then
        // the file and the stored choices.
        ExportFixture fixture;
        ScriptedPrompt prompt;
        const QString target = fixture.data.filePath("out.csv");
        QStringList afterWarning;
        // Starts as true so that the check after the trigger fails if the script never gets as far
        // as reading the button.
        bool upAtTop = true;
        SaveAnswer save(target);
        ModalAnswer answer("frmFileList", [&](QWidget* window) {
            auto* list = control<QListWidget>(window, "lstElements");
            // The third element climbs two places to the top, and the two above it each slide down
            // by one: PathOnly, FileOnly, PathFile becomes PathFile, PathOnly, FileOnly. At the
            // top the Up button must be disabled.
            list->setCurrentRow(2);
            click(window, "cmdUp");
            click(window, "cmdUp");
            upAtTop = control<QPushButton>(window, "cmdUp")->isEnabled();
            // Nothing is ticked yet, so this OK brings the warning. The save answer stays unused
            // until the second OK.
            click(window, "cmdOK");
            afterWarning = elementKeys(window);
            // The comment is ticked before the artist on purpose: the columns must follow the
            // order of the list, not that of the ticking.
            tick(window, "<PathFile>");
            tick(window, "<ID3_Comment>");
            tick(window, "<ID3_Artist>");
            // Index 2 is the tab, as the expected bytes below show.
            control<QComboBox>(window, "cmbSeparator")->setCurrentIndex(2);
            ::test::grabWindow(window, "frmMP3List");
            click(window, "cmdOK");
        });
        fixture.item("mnuMP3List")->trigger();
        QVERIFY(answer.answered());
        QVERIFY(save.answered());
        QVERIFY(!upAtTop);
        QCOMPARE(afterWarning.mid(0, 3), (QStringList {"<PathFile>", "<PathOnly>", "<FileOnly>"}));
        QCOMPARE(prompt.asked.front().text,
            QString("Please tick at least one column for the list.\nNothing was exported."));
        // The comment's line break would end the line inside the field; the artist holds the separator
        // of the default choice but not the tab.
        QByteArray expected = "<PathFile>\t<ID3_Artist>\t<ID3_Comment>\t\r\n";
        // The rows are expected in the order of the store. Each value is followed by a tab, the
        // last one too, so a file without tags gives its path, then three tabs around two empty
        // values.
        const FileListStore& store = fixture.window().store();
        for (int i = 0; i < store.rowCount(); ++i) {
            const QString& key = store.row(i).key();
            expected
                += key.toUtf8() + (key == fixture.mp3 ? "\tBoth; Sides\tfirstsecond\t\r\n" : "\t\t\t\r\n");
        }
        QCOMPARE(fixture.data.read("out.csv"), expected);
        QCOMPARE(fixture.stored("frmMP3List", "lastPath"), target);
        QVERIFY(fixture.stored("frmMP3List", "ElementOrder")
                    .startsWith("<PathFile>|<PathOnly>|<FileOnly>|<ID3_Artist>|"));
        // One digit per element in list order: the first and the fourth, PathFile and ID3_Artist,
        // are ticked and the two between them are not. The comment's digit comes further on.
        QVERIFY(fixture.stored("frmMP3List", "ElementChecked").startsWith("1001"));
        QCOMPARE(fixture.stored("frmMP3List", "cmbSeparator"), QString("2"));
    }

    // The choice is put into the settings before the window opens, which stands for an earlier
    // visit. Both the window and the file have to follow it.
    void exportsExifValuesOfPhotosOnlyAndRemembersTheChoice()
    {
        ExportFixture fixture;
        ScriptedPrompt prompt;
        QVERIFY(bool(writeIniValue("frmEXIFList", "ElementOrder", "<FileOnly>|<EXIF_Make>|<EXIF_Model>",
            appState().strSettingsFile)));
        // The digits pair up with the order above: 110 ticks FileOnly and EXIF_Make and leaves
        // EXIF_Model out, which is why the file has two columns.
        QVERIFY(bool(writeIniValue("frmEXIFList", "ElementChecked", "110", appState().strSettingsFile)));
        QStringList shown;
        SaveAnswer save(fixture.data.filePath("photos.csv"));
        ModalAnswer answer("frmFileList", [&](QWidget* window) {
            // Just the first three are compared, as elements not named in the stored order may
            // follow them.
            shown = elementKeys(window).mid(0, 3);
            ::test::grabWindow(window, "frmEXIFList");
            click(window, "cmdOK");
        });
        fixture.item("mnuEXIFList")->trigger();
        QVERIFY(answer.answered());
        QCOMPARE(shown, (QStringList {"<FileOnly>+", "<EXIF_Make>+", "<EXIF_Model>"}));
        // The MP3 file and the text file are in the main window as well but get no row. No
        // separator was chosen, so the semicolon stands between the values.
        QCOMPARE(
            fixture.data.read("photos.csv"), QByteArray("<FileOnly>;<EXIF_Make>;\r\nphoto.jpg;Canon;\r\n"));
        QVERIFY(prompt.asked.empty());
    }

    void writesNothingWhenNoFileIsChosen()
    {
        ExportFixture fixture;
        ScriptedPrompt prompt;
        QVERIFY(bool(writeIniValue("frmMP3List", "ElementOrder", "<FileOnly>", appState().strSettingsFile)));
        QVERIFY(bool(writeIniValue("frmMP3List", "ElementChecked", "1", appState().strSettingsFile)));
        // The empty path makes SaveAnswer cancel the dialog.
        SaveAnswer save({});
        bool openAfterWarning = false;
        ModalAnswer answer("frmFileList", [&](QWidget* window) {
            // The click comes back after the save dialog and the warning have been dealt with, so
            // the visibility read next is that of the window after the cancelled export. It then
            // has to be closed by hand, or the trigger would not end.
            click(window, "cmdOK");
            openAfterWarning = window->isVisible();
            click(window, "cmdCancel");
        });
        fixture.item("mnuMP3List")->trigger();
        QVERIFY(save.answered());
        QVERIFY(openAfterWarning);
        QCOMPARE(prompt.asked.size(), std::size_t(1));
        QVERIFY(prompt.asked.front().text.startsWith("No file was chosen"));
        // A path is remembered after a successful export, not after a cancelled one. An empty and
        // a null QString compare equal here.
        QCOMPARE(fixture.stored("frmMP3List", "lastPath"), QString());
        QCOMPARE(QDir(fixture.data.path()).entryList({"*.csv"}), QStringList());
    }

    // The file is written beside the target and takes its place only when complete.
    void aDiskThatFillsMidwayLeavesTheOldFileAndIsReported()
    {
        ExportFixture fixture;
        QStringList many;
        // The rows have to outgrow the 8192 bytes of the disk. Name, separator and line end come
        // to about 7,700 bytes for 200 files, and the full folder path in each row carries the sum
        // over the limit.
        for (int i = 0; i < 200; ++i)
            many.append(
                fixture.files.createFile(QStringLiteral("bulk/a-rather-long-file-name-%1.txt").arg(i), "x"));
        processCommandArguments(commandArguments(many), programStartupServices());
        QVERIFY(bool(writeIniValue("frmMP3List", "ElementOrder", "<PathFile>", appState().strSettingsFile)));
        QVERIFY(bool(writeIniValue("frmMP3List", "ElementChecked", "1", appState().strSettingsFile)));
        // Set up after the source files and the settings are written, because a file-size limit
        // could reach those writes as well.
        FullDisk disk(8192);
        if (!disk.isActive())
            QSKIP("neither a small disk nor a file-size limit is available here");
        // The disk's path ends with a separator already, so the name is just appended.
        const QString target = disk.path() + "out.csv";
        {
            // The inner block closes the file, which flushes the old contents to the disk before
            // the export starts.
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old contents");
        }
        ScriptedPrompt prompt;
        SaveAnswer save(target);
        bool stillOpen = false;
        ModalAnswer answer("frmFileList", [&](QWidget* window) {
            // Save dialog, failed write and error message all happen inside this click. The window
            // must still be open afterwards, so that the user can pick another place.
            click(window, "cmdOK");
            stillOpen = window->isVisible();
            click(window, "cmdCancel");
        });
        fixture.item("mnuMP3List")->trigger();
        QVERIFY(save.answered());
        QVERIFY(stillOpen);
        QCOMPARE(prompt.asked.size(), std::size_t(1));
        QVERIFY(prompt.asked.front().text.startsWith("The list could not be written to " + target));
        QFile old(target);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old contents"));
        // Hidden files are listed too, so a half-written temporary file left beside the target
        // would be found.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"out.csv"});
        QCOMPARE(fixture.stored("frmMP3List", "lastPath"), QString());
    }
};

QTEST_MAIN(TestFrmFileList)
#include "test_frmFileList.moc"
