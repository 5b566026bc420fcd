// What a user with German chosen reads when the disk refuses a change: the tag editor's save,
// the attributes and times tool and the deletion of listed files, each on a read-only disk,
// give the reason in German.
#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "MainWindowFixture.h"
#include "media/mp3_bytes.h"
#include "media/ui/frmID3Data.h"
#include "platform/ui/ControlRegistry.h"
#include "support/FullDisk.h"
#include "support/ModalAnswer.h"
#include "support/ScriptedPrompt.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

const QString ReadOnlyReason = QStringLiteral("Das Laufwerk ist schreibgeschützt");

template<typename Control> Control* control(QWidget* window, const char* name, int index = -1)
{
    return qobject_cast<Control*>(
        dynamic_cast<Form*>(window)->controls().find(QString::fromLatin1(name), index));
}

QByteArray taggedSong()
{
    return tag(3, frameV23("TIT2", QByteArray("\0Alt", 4))) + audio(9000) + id3v1("Alt", "Note", 17);
}

// The main window in German over files of a small disk that turns read-only once they are
// written.
struct ReadOnlyDiskFixture : MainWindowFixture {
    ReadOnlyDiskFixture() { appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/Deutsch.lng"); }

    QString add(const QString& name, const QByteArray& bytes)
    {
        const QString path = disk.path() + name;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        window().addFileToList(path);
        paths.append(path);
        return path;
    }

    // False where no read-only disk can be had (mounting one needs root).
    bool makeReadOnly()
    {
        window().refreshPreview();
        return disk.makeReadOnly();
    }

    // The failure list the file commands show, each file with the read-only reason.
    QString readOnlyFailureList() const
    {
        QStringList lines;
        for (const QString& path : paths)
            lines.append(path + QStringLiteral(": ") + ReadOnlyReason);
        return QStringLiteral("%1 Element(e) konnten nicht bearbeitet werden:\n\n").arg(paths.size())
            + lines.join(u'\n');
    }

    FullDisk disk {1024 * 1024};
    QStringList paths;
};

} // namespace

class TestFrmMainReasons final : public QObject {
    Q_OBJECT

private slots:
    void aTagSaveSaysTheDiskIsReadOnly()
    {
        ReadOnlyDiskFixture fixture;
        const QString song = fixture.add(QStringLiteral("song.mp3"), taggedSong());
        if (!fixture.makeReadOnly())
            QSKIP("A read-only file system cannot be mounted here (mounting needs root)");
        fixture.list()->selectRow(0);
        fixture.window().lstFilesDetails_Click();
        ScriptedPrompt prompt;
        bool saveOffered = false;
        ModalAnswer editor("frmID3Data", [&saveOffered](QWidget* window) {
            auto* title = control<QLineEdit>(window, "txtSongTitle", 2);
            title->selectAll();
            QTest::keyClicks(title, QStringLiteral("Neu"));
            // The editor looks for changes once a second, and only then offers the save.
            auto* save = control<QPushButton>(window, "cmdUpdate");
            saveOffered = QTest::qWaitFor([save] { return save->isEnabled(); });
            QTest::mouseClick(save, Qt::LeftButton);
            dynamic_cast<Form*>(window)->unload();
        });
        fixture.item("mnuID3Data1")->trigger();

        QVERIFY(editor.answered());
        QVERIFY(saveOffered);
        QCOMPARE(prompt.askedTexts(),
            QStringList {QStringLiteral("Die Tags von %1 konnten nicht gespeichert werden: %2.")
                             .arg(song, ReadOnlyReason)});
        QFile file(song);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), taggedSong());
    }

    void settingFileTimesListsEachFileAsOnAReadOnlyDisk()
    {
        ReadOnlyDiskFixture fixture;
        fixture.add(QStringLiteral("a.txt"), "a");
        fixture.add(QStringLiteral("b.txt"), "b");
        if (!fixture.makeReadOnly())
            QSKIP("A read-only file system cannot be mounted here (mounting needs root)");
        const QDateTime written = QFileInfo(fixture.paths[0]).lastModified();
        appState().boolExpertMode = true;
        fixture.window().setExpertMode();
        ScriptedPrompt prompt;
        // The last write time from the fixed date the tool offers.
        ModalAnswer tool("frmFileAttributes", [](QWidget* dialog) {
            control<QAbstractButton>(dialog, "chkDate", 2)->click();
            control<QAbstractButton>(dialog, "cmdOK")->click();
        });
        fixture.item("mnuFileAttributes")->trigger();

        QVERIFY(tool.answered());
        QCOMPARE(prompt.askedTexts(), QStringList {fixture.readOnlyFailureList()});
        QCOMPARE(QFileInfo(fixture.paths[0]).lastModified(), written);
    }

    void deletingListedFilesListsEachFileAsOnAReadOnlyDisk()
    {
        ReadOnlyDiskFixture fixture;
        fixture.add(QStringLiteral("a.txt"), "a");
        fixture.add(QStringLiteral("b.txt"), "b");
        if (!fixture.makeReadOnly())
            QSKIP("A read-only file system cannot be mounted here (mounting needs root)");
        appState().boolExpertMode = true;
        fixture.window().setExpertMode();
        ScriptedPrompt prompt({PromptAnswer::Yes});
        fixture.item("mnuDeleteFiles2")->trigger();

        QCOMPARE(prompt.askedTexts().size(), 2);
        QCOMPARE(prompt.askedTexts().last(), fixture.readOnlyFailureList());
        QVERIFY(QFile::exists(fixture.paths[0]) && QFile::exists(fixture.paths[1]));
        QCOMPARE(fixture.window().store().rowCount(), 2);
    }
};

QTEST_MAIN(TestFrmMainReasons)
#include "test_frmMain_reasons.moc"
