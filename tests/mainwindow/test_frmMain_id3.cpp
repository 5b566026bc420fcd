// The main window's entries of the tag editor: enabled for MP3 rows, opening the editor on
// the files of the apply scope in editing or template mode.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "MainWindowFixture.h"
#include "app/startup.h"
#include "media/ui/frmID3Data.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// Loads the files through the command line path of the program. Their content is 200 bytes of "x"
// and no real audio, so the tests rest on the file names.
struct Mp3Fixture : MainWindowFixture {
    explicit Mp3Fixture(const QStringList& names)
    {
        QStringList paths;
        for (const QString& name : names)
            paths.append(files.createFile(name, QByteArray(200, 'x')));
        processCommandArguments(commandArguments(paths), programStartupServices());
        window().refreshPreview();
    }

    // Selecting a row in code is not a mouse click, so the click handler is called directly
    // afterwards.
    void selectRow(int row)
    {
        list()->selectRow(row);
        window().lstFilesDetails_Click();
    }
};

// Triggers the entry and reads the editor once it is modal on screen, then closes it.
struct OpenedEditor {
    // The -1 values survive if no editor ever appeared, so the comparisons then fail.
    int mode = -1;
    int fileIndex = -1;
    QString file;
    QString title;
};

// Triggering blocks while the editor is modal, so a timer ticking inside its loop reads the
// fields. They are copied before unload() closes the editor and lets the trigger return.
OpenedEditor openEditor(QAction* entry)
{
    OpenedEditor seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* editor = qobject_cast<frmID3Data*>(QApplication::activeModalWidget());
        if (!editor)
            return;
        poll.stop();
        seen = {editor->intMode, editor->fileIndex(), editor->controls().get<QLineEdit>(u"txtFile")->text(),
            editor->windowTitle()};
        editor->unload();
    });
    poll.start(1);
    entry->trigger();
    return seen;
}

} // namespace

class TestFrmMainID3 final : public QObject {
    Q_OBJECT

private slots:
    void theEditorEntriesFollowTheClickedRow()
    {
        Mp3Fixture fixture({"a.txt", "b.MP3"});
        // The template entry is enabled before any row is clicked; the other two follow the row,
        // and the upper-case ".MP3" has to count.
        QVERIFY(fixture.item("mnuID3Data2")->isEnabled());
        fixture.selectRow(0);
        QVERIFY(!fixture.item("mnuID3Data")->isEnabled());
        QVERIFY(!fixture.item("mnuID3Data1")->isEnabled());
        fixture.selectRow(1);
        QVERIFY(fixture.item("mnuID3Data")->isEnabled());
        QVERIFY(fixture.item("mnuID3Data1")->isEnabled());
    }

    void opensTheEditorOnTheSelectedFileOrAsATemplate()
    {
        Mp3Fixture fixture({"a.mp3", "b.mp3", "c.mp3"});
        fixture.selectRow(1);
        const OpenedEditor editing = openEditor(fixture.item("mnuID3Data1"));
        QCOMPARE(editing.mode, 1);
        // Rows count from 0 and file indexes from 1, so row 1 is file 2.
        QCOMPARE(editing.fileIndex, 2);
        QCOMPARE(editing.file, fixture.files.filePath("b.mp3"));

        const OpenedEditor popup = openEditor(fixture.item("mnuID3Data"));
        QCOMPARE(popup.fileIndex, 2);

        const OpenedEditor templ = openEditor(fixture.item("mnuID3Data2"));
        QCOMPARE(templ.mode, 2);
        // A template applies to all files, so it starts at file 1 although row 1 is still
        // selected.
        QCOMPARE(templ.fileIndex, 1);
        QCOMPARE(templ.title, QStringLiteral("ID3 tags from a template... (All files)"));
    }
};

QTEST_MAIN(TestFrmMainID3)
#include "test_frmMain_id3.moc"
