/*
 * Adds real files, folders, links and list files from temporary folders through a FileIntake and
 * checks the rows that end up in its FileListStore. A path goes in by one of the intake's add
 * calls or by way of a list file; the store then holds one row per file found, keyed by its path.
 * Hooks given to the intake stand in for the window: they record messages, counts and refreshes,
 * answer for EXIF dates and ask for a cancel. Hook lambdas capture locals of the test by
 * reference, so those locals are declared before the intake that calls them.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTest>

#include "app/AppState.h"
#include "filelist/FileIntake.h"
#include "filelist/FileListStore.h"
#include "filelist/preview_refresh.h"
#include "media/clsMdlEXIF.h"
#include "platform/file_system.h"
#include "platform/text_codec.h"
#include "support/TestDir.h"

using namespace kalvo;

namespace {

// The keys come in row order, so comparing them checks the order of the list as well as its
// content.
QStringList keys(const FileListStore& store)
{
    QStringList result;
    for (int i = 0; i < store.rowCount(); ++i)
        result.push_back(store.row(i).key());
    return result;
}

QStringList currentNames(const FileListStore& store)
{
    QStringList result;
    for (int i = 0; i < store.rowCount(); ++i)
        result.push_back(store.row(i).currentName());
    return result;
}

// For tests in which the order of the rows does not matter.
QSet<QString> nameSet(const FileListStore& store)
{
    const QStringList names = currentNames(store);
    return QSet<QString>(names.begin(), names.end());
}

// Hooks that note every message as its key and first argument.
IntakeHooks messageRecorder(QStringList& told)
{
    // The lambda keeps a reference to `told`, which must outlive the intake using these hooks. A
    // message without arguments is noted as its key and a bare colon, since value(0) gives an
    // empty string past the end.
    IntakeHooks hooks;
    hooks.showMessage = [&told](const QString& key, const QStringList& arguments) {
        told.push_back(key + u':' + arguments.value(0));
    };
    return hooks;
}

// A symbolic link may point to something that does not exist, which is how the broken link below
// is made. False means that the link could not be created, for instance because its name is taken.
bool makeLink(const QString& target, const QString& link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

} // namespace

class TestFileIntake final : public QObject {
    Q_OBJECT

private slots:
    // Settings are global and one test turns the reading of EXIF dates off; without the reset that
    // would carry over into the tests after it.
    void init() { resetAppState(); }

    void addedFilesReadBackInTheListFormat()
    {
        test::TestDir dir;
        const QDateTime modified(QDate(2021, 6, 7), QTime(8, 9, 10));
        // The modification time is set explicitly and the size has seven digits, so that both the
        // grouping of digits and the zero padding show in the row.
        const QString path = dir.createFile("sub/a file.txt", QByteArray(1234567, 'x'), modified);
        FileListStore store;
        // The locale is fixed because the digit grouping of the size column would otherwise follow
        // the machine's settings.
        store.setNumberLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        QList<int> shownCounts;
        IntakeHooks hooks;
        hooks.showAddedCount = [&](int count) { shownCounts.push_back(count); };
        FileIntake intake(store, hooks);
        intake.addFileToList(path);

        QCOMPARE(store.rowCount(), 1);
        QCOMPARE(store.row(0).key(), path);
        QCOMPARE(store.text(0, SubItem::Folder), dir.path() + "sub/");
        QCOMPARE(store.text(0, SubItem::CurrentName), QString("a file.txt"));
        QCOMPARE(store.text(0, SubItem::NewName), QString("a file.txt"));
        QCOMPARE(store.text(0, SubItem::Snapshot), QString("a file.txt"));
        QCOMPARE(store.text(0, SubItem::Modified), modified.toString("yyyy-MM-dd hh:mm:ss"));
        // The birth time where the file system keeps one, else the default.
        const QDateTime born = QFileInfo(path).birthTime();
        QCOMPARE(store.text(0, SubItem::Created),
            born.isValid() ? born.toString("yyyy-MM-dd hh:mm:ss") : QString("1980-01-01 00:00:00"));
        QCOMPARE(store.text(0, SubItem::Size), QString("1,234,567"));
        // The size is padded to twelve digits, so comparing two tags as text orders them as
        // numbers.
        QCOMPARE(store.row(0).sizeTag(), QString("000001234567"));
        QCOMPARE(store.text(0, SubItem::ExifDate), QString());
        QCOMPARE(store.text(0, SubItem::Position), QString());
        QCOMPARE(shownCounts, QList<int>({1}));
        QCOMPARE(store.addedFilesCounter(), 1);
    }

    // The intake is given nine paths, several of them spellings of the same file, and must end
    // with two rows. The names a.txt and A.txt stand for two files, so this needs a file system
    // that tells case apart.
    void onePathGivesOneRow()
    {
        test::TestDir dir;
        const QString path = dir.createFile("a.txt");
        dir.createFile("A.txt");
        QVERIFY(QDir().mkpath(dir.filePath("sub")));
        FileListStore store;
        FileIntake intake(store);
        intake.addFileToList(path);
        intake.addFileToList(dir.path() + "./a.txt");
        // The folder's path already ends in a slash, so this spelling also holds a double slash.
        intake.addFileToList(dir.path() + "/sub/../a.txt");
        intake.addFileToList(dir.path() + "sub/./../a.txt");
        // These two paths end on the folder itself instead of a file; whatever they bring in must
        // not repeat a file under a second key.
        intake.addFileToList(dir.path() + "sub/..");
        intake.addFileToList(dir.path() + "sub/../.");
        // Relative paths are resolved against the current folder of the process, which is shared
        // by the whole test program, so it is put back once the three names have been added.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        intake.addFileToList("a.txt");
        intake.addFileToList("A.txt");
        intake.addFileToList("missing.txt");
        QDir::setCurrent(previous);
        QCOMPARE(keys(store), QStringList({path, dir.path() + "A.txt"}));
        // The counter follows the rows added, not the calls: repeats and the missing file leave it
        // at 2.
        QCOMPARE(store.addedFilesCounter(), 2);
    }

    void keysNeverNameAnotherFileThanTheOneFound()
    {
        // Both folders hold an a.txt, told apart by content. Shortening "top/link/../a.txt" as
        // mere text would give "top/a.txt", which exists too and would be the wrong file.
        test::TestDir dir;
        dir.createFile("real/a.txt", "real");
        dir.createFile("top/a.txt", "top");
        QVERIFY(QDir().mkpath(dir.filePath("real/inner")));
        QVERIFY(makeLink(dir.filePath("real/inner"), dir.filePath("top/link")));
        FileListStore store;
        FileIntake intake(store);
        // Through the link, ".." leads to "real", not to "top".
        intake.addFileToList(dir.filePath("top/link/../a.txt"));
        QCOMPARE(store.rowCount(), 1);
        // Reading through the key shows which file it names, however the key is spelled.
        QFile file(store.row(0).key());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("real"));
    }

    // The folder "d" is also reachable as "L". Because d/a is listed first, files reached through
    // the link are recognised by the folder's identity and take the spelling already in the list:
    // L/b becomes d/b.
    void oneFileHasOneRowWhateverFolderPathReachedIt()
    {
        test::TestDir dir;
        dir.createFile("d/a");
        dir.createFile("d/b");
        QVERIFY(makeLink(dir.filePath("d"), dir.filePath("L")));
        FileListStore store;
        FileIntake intake(store);
        intake.addFileToList(dir.filePath("d/a"));
        intake.addFileToList(dir.filePath("L/a"));
        intake.addFileToList(dir.filePath("L/b"));
        // Both files of the folder are listed by now, so walking it through the link adds no row.
        intake.addFolderToList(dir.filePath("L"));
        QCOMPARE(keys(store), (QStringList {dir.filePath("d/a"), dir.filePath("d/b")}));
        const FolderIdentity identity = folderIdentity(dir.filePath("d"));
        QVERIFY(identity.isKnown());
        QCOMPARE(store.row(0).folderIdentity(), identity);
        QCOMPARE(store.row(1).folderIdentity(), identity);
    }

    void namesThatAreNotUtf8AreSkippedAndCounted()
    {
        test::TestDir dir;
        dir.createFile("sub/good");
        QList<QByteArray> created;
        // Neither a lone 0xFF nor 0xFC followed by "l" is valid UTF-8. The files are made with the
        // system call from raw bytes, since a QString could not carry these names unchanged to the
        // file system.
        for (const QByteArray& name : {QByteArray("bad\xFF"), QByteArray("sub/M\xFCller")}) {
            const QByteArray path = QFile::encodeName(dir.path()) + name;
            created.push_back(path);
            const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0600);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        FileListStore store;
        QStringList told;
        FileIntake intake(store, messageRecorder(told));
        intake.addFolderToList(dir.path());
        QCOMPARE(currentNames(store), QStringList {"good"});
        // One message covers the whole walk: a name skipped in the top folder and one in "sub" are
        // told together as 2.
        QCOMPARE(told, QStringList {"MsgNamesSkipped:2"});
        // The count starts anew with the next walk, which meets just the one bad name in "sub".
        intake.addFolderToList(dir.filePath("sub"));
        QCOMPARE(told.last(), QStringLiteral("MsgNamesSkipped:1"));
        // QTemporaryDir cannot remove what it cannot name.
        for (const QByteArray& path : created)
            ::unlink(path.constData());
    }

    // A row added after some renaming steps must have text in the same undo columns as the older
    // rows, or stepping back would find nothing for it.
    void rowsAddedLaterTakeTheUndoLevelsInUse()
    {
        test::TestDir dir;
        FileListStore store;
        FileIntake intake(store);
        intake.addFileToList(dir.createFile("first"));
        for (const char* suffix : {"1", "2", "3"}) {
            // The new name grows to "first1", "first12" and "first123"; the refresh after each
            // change puts one more undo level into use.
            store.updateRows([&](FileRow& row) { row.setNewName(row.newName() + suffix); });
            refreshPreviewRows(store, ListViewStyle::Details);
        }
        intake.addFileToList(dir.createFile("late"));
        // The snapshot and the three levels after it hold the late file's own name, and the levels
        // not yet in use stay empty.
        for (int k = SubItem::Snapshot; k <= SubItem::LastUndoLevel; ++k)
            QCOMPARE(store.text(1, k), k <= SubItem::Snapshot + 3 ? QString("late") : QString());
    }

    // The walk goes depth first: a folder's own files, then each sub-folder with its whole tree
    // before the next one.
    void foldersGiveTheirOwnFilesFirstHiddenOnesIncluded()
    {
        test::TestDir dir;
        dir.createFile("top/b.txt");
        dir.createFile("top/.hidden");
        dir.createFile("top/sub/c.txt");
        dir.createFile("top/sub/deeper/d.txt");
        dir.createFile("top/zz/e.txt");
        FileListStore store;
        FileIntake intake(store);
        intake.addFileToList(dir.filePath("top"));
        const QStringList names = currentNames(store);
        QCOMPARE(names.size(), 5);
        // The first two rows are compared as a set, so this test leaves their order open.
        QCOMPARE(QSet<QString>(names.begin(), names.begin() + 2), QSet<QString>({"b.txt", ".hidden"}));
        // The file d.txt follows c.txt directly, which shows that "deeper" is walked before the
        // neighbouring folder "zz".
        QVERIFY(names.indexOf("d.txt") == names.indexOf("c.txt") + 1);
        QCOMPARE(store.row(0).folder(), dir.path() + "top/");
    }

    // Whatever order the file system lists a folder in, its files and sub-folders come in the
    // order a sort by the name column gives; paths given one by one keep their order.
    void aFoldersFilesComeInTheNameColumnsOrder_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("created");
        QTest::addColumn<QStringList>("expected");
        // Runs of digits compare as numbers, so IMG2 comes between img1 and img10. Names that
        // differ in case alone still have a fixed order, A.txt before a.txt.
        QTest::newRow("natural, without regard to case")
            << "C" << QStringList {"img10.jpg", "IMG2.jpg", "b.txt", "img1.jpg", "a.txt", "A.txt"}
            << QStringList {"A.txt", "a.txt", "b.txt", "img1.jpg", "IMG2.jpg", "img10.jpg"};
        QTest::newRow("umlauts with their base letters")
            << "de_DE" << QStringList {"zebra.txt", QString::fromUtf8("\u00d6l.txt"), "oma.txt", "Ofen.txt"}
            << QStringList {"Ofen.txt", QString::fromUtf8("\u00d6l.txt"), "oma.txt", "zebra.txt"};
    }
    void aFoldersFilesComeInTheNameColumnsOrder()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, created);
        QFETCH(QStringList, expected);
        test::TestDir dir;
        for (const QString& name : created)
            dir.createFile("top/" + name);
        // The sub-folders must come as S1, s2, s10. Each holds one file with a name of its own, so
        // their order can be read from the rows as z, y, x.
        dir.createFile("top/s10/x");
        dir.createFile("top/s2/y");
        dir.createFile("top/S1/z");
        const QString first = dir.createFile("first");
        const QString last = dir.createFile("last");
        FileListStore store;
        store.setNumberLocale(QLocale(locale));
        FileIntake intake(store);
        // As dropped: a file, the folder, another file.
        QVERIFY(!intake.addPathsToList({last, dir.filePath("top"), first}));
        QCOMPARE(
            currentNames(store), (QStringList {"last"} + expected + QStringList {"z", "y", "x", "first"}));
        // A walk that hands over a folder's files by name gets them in the same order.
        FileListStore walked;
        walked.setNumberLocale(QLocale(locale));
        FileIntake walk(walked);
        walk.addFilesOfFolder(dir.filePath("top"), created);
        QCOMPARE(currentNames(walked), expected);
        // The rows already stand in the name column's order, so sorting by it must move nothing.
        walked.sortList(SubItem::CurrentName + 1);
        QCOMPARE(currentNames(walked), expected);
    }

    // Following "loop" would lead back into "top" without end, and opening a pipe for reading
    // would block until someone writes to it. A link to a file does get a row, while a broken link
    // and the pipe get none.
    void walksFollowNoLinkToAFolderAndOpenNoSpecialFile()
    {
        test::TestDir dir;
        dir.createFile("top/real.txt");
        QVERIFY(makeLink(dir.filePath("top"), dir.filePath("top/loop")));
        QVERIFY(makeLink(dir.filePath("top/real.txt"), dir.filePath("top/link.txt")));
        QVERIFY(makeLink(dir.filePath("top/gone"), dir.filePath("top/broken.txt")));
        // The pipe has a JPEG name so that a test of the extension alone would pass it on to the
        // EXIF reader.
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("top/x.jpg")).constData(), 0600) == 0);
        FileListStore store;
        QStringList exifAsked;
        IntakeHooks hooks;
        hooks.exifDate = [&](const QString& path) {
            exifAsked.push_back(path);
            return QString();
        };
        FileIntake intake(store, hooks);
        intake.addFolderToList(dir.filePath("top"));
        // Naming the pipe directly must be as harmless as meeting it in a walk: no row and no
        // request for its date.
        intake.addFileToList(dir.filePath("top/x.jpg"));
        QCOMPARE(nameSet(store), QSet<QString>({"real.txt", "link.txt"}));
        QVERIFY(exifAsked.isEmpty());
    }

    // The extension decides, in any mix of case, and it is the last one that counts: d.jpg.txt is
    // not asked about.
    void exifDatesAreReadAtAddingForJpegNamesOnly()
    {
        test::TestDir dir;
        FileListStore store;
        QStringList asked;
        IntakeHooks hooks;
        hooks.exifDate = [&](const QString& path) {
            asked.push_back(QFileInfo(path).fileName());
            return QStringLiteral("2005-03-01 14:05:09");
        };
        FileIntake intake(store, hooks);
        for (const char* name : {"a.jpg", "b.JPEG", "c.txt", "d.jpg.txt", "e.Jpg"})
            intake.addFileToList(dir.createFile(name));
        QCOMPARE(asked, QStringList({"a.jpg", "b.JPEG", "e.Jpg"}));
        QCOMPARE(store.text(0, SubItem::ExifDate), QString("2005-03-01 14:05:09"));
        QCOMPARE(store.text(2, SubItem::ExifDate), QString());
        // With the setting off the hook is not called, so the number of requests stays at three
        // after another JPEG is added.
        appState().boolLoadEXIFDates = false;
        intake.addFileToList(dir.createFile("f.jpg"));
        QCOMPARE(asked.size(), 3);
    }

    // The program's own reader reads the dates of many photos at once, ahead of adding them:
    // each row still gets the date of its own file, across the parts read together.
    void readsTheExifDateOfEachPhotoOfAFolder()
    {
        test::TestDir dir;
        const QStringList samples {"camera-le.jpg", "plain.jpg", "camera-be.jpg", "zero-date-be.jpg"};
        QList<QByteArray> bytes;
        for (const QString& sample : samples) {
            QFile file(QStringLiteral(KALVO_FIXTURES "/exif/") + sample);
            QVERIFY(file.open(QIODevice::ReadOnly));
            bytes.append(file.readAll());
        }
        // The photos take the four samples in turn, so neighbours differ in content and a date
        // that slips to a nearby row is likely to show.
        constexpr int Photos = 600;
        for (int i = 0; i < Photos; ++i)
            dir.createFile(QStringLiteral("top/p%1.jpg").arg(i, 3, 10, QChar(u'0')), bytes[i % bytes.size()]);
        // This file holds the bytes of a photo under a text name, so its row must stay without a
        // date.
        dir.createFile("top/note.txt", bytes[0]);
        FileListStore store;
        // No hooks are passed, which leaves the reading of dates to the intake's own reader.
        FileIntake(store).addFolderToList(dir.filePath("top"));
        QCOMPARE(store.rowCount(), Photos + 1);
        int dated = 0;
        for (int i = 0; i < store.rowCount(); ++i) {
            const QString name = store.row(i).currentName();
            const QString expected = name.endsWith(u".jpg") ? readExifDate(store.row(i).key()) : QString();
            QCOMPARE(store.row(i).exifDate(), expected);
            dated += expected.isEmpty() ? 0 : 1;
        }
        // Two of the four samples yield a date, hence 300 of the 600 photos. The count also rules
        // out a run in which both sides of the comparison above are empty throughout.
        QCOMPARE(dated, Photos / 2);
    }

    // A folder walk reads the times, sizes and dates of its files ahead, on several threads;
    // each row must hold what adding its file alone gives, across parts, links, special
    // files and a file listed before the walk.
    void aFolderWalkListsWhatAddingEachFileAloneLists()
    {
        test::TestDir dir;
        QFile sample(QStringLiteral(KALVO_FIXTURES "/exif/camera-le.jpg"));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        const QByteArray photo = sample.readAll();
        constexpr int Files = 600;
        // Name and content vary independently: i = 1 is a photo named .jpg, i = 3 a photo named
        // .txt, and i = 4 a .jpg of four x's. Days stay within 1 to 28 and hours within 0 to 23,
        // so the times are valid and differ between neighbours.
        for (int i = 0; i < Files; ++i) {
            const QString name
                = QStringLiteral("top/p%1.%2").arg(i, 3, 10, QChar(u'0')).arg(i % 3 ? "jpg" : "txt");
            dir.createFile(name, i % 2 ? photo : QByteArray(i, 'x'),
                QDateTime(QDate(2001, 1, 1 + i % 28), QTime(i % 24, 5)));
        }
        QVERIFY(makeLink(dir.filePath("top/p001.jpg"), dir.filePath("top/link.jpg")));
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("top/pipe.jpg")).constData(), 0600) == 0);
        dir.createFile("top/sub/inner.jpg", photo);
        FileListStore walked;
        FileIntake walk(walked);
        // This file is in the list before the walk starts, so the walk must pass over it without
        // shifting the data read ahead for the others.
        walk.addFileToList(dir.filePath("top/p004.jpg"));
        walk.addFolderToList(dir.filePath("top"));
        // The 600 files, the link and the inner photo have rows. The pipe has none, and p004.jpg
        // is not listed twice.
        QCOMPARE(walked.rowCount(), Files + 2);
        FileListStore alone;
        FileIntake eachAlone(alone);
        // Adding in the order of the walked list gives the two stores matching row numbers, which
        // the comparison below relies on.
        for (int i = 0; i < walked.rowCount(); ++i)
            eachAlone.addFileToList(walked.row(i).key());
        QCOMPARE(keys(alone), keys(walked));
        // A caller's walk that hands over a folder's files by name reads them ahead alike,
        // also names that are no regular file or already listed.
        FileListStore named;
        FileIntake byName(named);
        byName.addFileToList(dir.filePath("top/p004.jpg"));
        QStringList names;
        // Cutting off the folder's path leaves names relative to it, among them "sub/inner.jpg"
        // with its sub-folder.
        for (int i = 0; i < walked.rowCount(); ++i)
            names.append(walked.row(i).key().mid(dir.filePath("top/").size()));
        // The pipe goes in near the front, so that results read ahead would be off by one for the
        // names after it if it were miscounted. The name p004.jpg is then given once more at the
        // end, though it is already listed.
        names.insert(3, QStringLiteral("pipe.jpg"));
        names.append(QStringLiteral("p004.jpg"));
        byName.addFilesOfFolder(dir.filePath("top"), names);
        QCOMPARE(keys(named), keys(walked));
        int dated = 0;
        for (int i = 0; i < walked.rowCount(); ++i) {
            const FileRow& a = walked.row(i);
            const FileRow& b = alone.row(i);
            QCOMPARE(a.folder(), b.folder());
            QCOMPARE(a.currentName(), b.currentName());
            QCOMPARE(a.size(), b.size());
            QCOMPARE(a.modified(), b.modified());
            QCOMPARE(a.created(), b.created());
            QCOMPARE(a.exifDate(), b.exifDate());
            QCOMPARE(a.exifDateRead(), b.exifDateRead());
            QCOMPARE(named.row(i).exifDate(), b.exifDate());
            QCOMPARE(named.row(i).modified(), b.modified());
            dated += a.exifDate().isEmpty() ? 0 : 1;
        }
        // Photos with a .jpg name are those with i odd and no multiple of 3, 200 in number; the
        // link and the inner photo make 202, well above 150.
        QVERIFY(dated > Files / 4);
    }

    void listFilesAddTheirEntries_data()
    {
        QTest::addColumn<QString>("listName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("added");
        // Relative entries start from the list's own folder. The #EXTM3U and #EXTINF lines are
        // skipped, yet "#b.mp3" is added because a file of that name exists, so a leading # alone
        // does not make a comment.
        QTest::newRow("m3u/relative, absolute, comments")
            << "list.m3u"
            << QByteArray(
                   "#EXTM3U\r\n#EXTINF:12,Song\r\na.mp3\r\n\r\n#b.mp3\r\n@ABS@music/c.mp3\r\nmissing.mp3\r\n")
            << QStringList {"a.mp3", "#b.mp3", "c.mp3"};
        QTest::newRow("m3u/extension in capitals")
            << "LIST.M3U" << QByteArray("#extinf:1,x\n../music/c.mp3\n") << QStringList {"c.mp3"};
        // The key may be written File or file; the title line is passed over although it names an
        // existing file, and "File3" without an equals sign gives no entry.
        QTest::newRow("pls/file lines only") << "list.pls"
                                             << QByteArray("[playlist]\nFile1=a.mp3\nTitle1=a.mp3\nfile2=@"
                                                           "ABS@music/c.mp3\nNumberOfEntries=2\nFile3\n")
                                             << QStringList {"a.mp3", "c.mp3"};
        QTest::newRow("plain/every line, a folder adds its tree")
            << "list.txt" << QByteArray("a.mp3\n../music\n\nnot there\n") << QStringList {"a.mp3", "c.mp3"};
        QTest::newRow("plain/windows-1252 names") << "list.lst" << QByteArray("caf\xe9.mp3\r\n")
                                                  << QStringList {QString::fromUtf8("caf\u00e9.mp3")};
    }
    void listFilesAddTheirEntries()
    {
        QFETCH(QString, listName);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, added);
        test::TestDir dir;
        dir.createFile("lists/a.mp3");
        dir.createFile("lists/#b.mp3");
        dir.createFile(QString::fromUtf8("lists/caf\u00e9.mp3"));
        dir.createFile("music/c.mp3");
        // The temporary folder is not known when the data rows are built, so a mark holds its
        // place until now. The folder's path ends in a slash, which is why the mark is followed
        // directly by "music".
        content.replace("@ABS@", QFile::encodeName(dir.path()));
        const QString list = dir.createFile("lists/" + listName, content);
        FileListStore store;
        int refreshes = 0;
        IntakeHooks hooks;
        hooks.refreshPreview = [&] { ++refreshes; };
        FileIntake intake(store, hooks);
        intake.openListFile(list);
        QCOMPARE(currentNames(store), added);
        // The preview is refreshed once for the whole list, not once per entry.
        QCOMPARE(refreshes, 1);
        // Entries such as "../music/c.mp3" must be resolved before they become keys, or the same
        // file could get a second row under another spelling.
        for (int i = 0; i < store.rowCount(); ++i)
            QVERIFY(!store.row(i).key().contains(u"/../"));
    }

    void missingListFileAddsNothingAndRefreshesNothing()
    {
        test::TestDir dir;
        FileListStore store;
        int refreshes = 0;
        IntakeHooks hooks;
        hooks.refreshPreview = [&] { ++refreshes; };
        FileIntake intake(store, hooks);
        intake.openListFile(dir.filePath("none.m3u"));
        // A folder given as the list file is treated like a missing one; it is not walked for
        // files.
        intake.openListFile(dir.path());
        QCOMPARE(store.rowCount(), 0);
        QCOMPARE(refreshes, 0);
    }

    void fileThatIsNoListIsRefusedWithAMessage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The literal is split after \x7F because a hex escape takes in all hex digits that
        // follow, and E is one. The zero bytes are added separately, as a plain literal would end
        // at the first of them.
        QTest::newRow("binary") << QByteArray("a.txt\r\n\x7F"
                                              "ELF")
                + QByteArray(3, '\0') + "\x01\r\n";
        QTest::newRow("no line breaks") << QByteArray(200 * 1024, 'x');
        // The first line is a good entry, so this row shows that one overlong line refuses the
        // whole list.
        QTest::newRow("one line too long") << QByteArray("a.txt\n") + QByteArray(70 * 1024, 'y') + "\n";
    }
    void fileThatIsNoListIsRefusedWithAMessage()
    {
        QFETCH(QByteArray, bytes);
        test::TestDir dir;
        // The file named in two of the lists does exist, so an empty store means that no entry was
        // added before the refusal.
        dir.createFile("a.txt");
        const QString list = dir.createFile("list.txt", bytes);
        FileListStore store;
        QStringList told;
        FileIntake intake(store, messageRecorder(told));
        intake.openListFile(list);
        QCOMPARE(store.rowCount(), 0);
        QCOMPARE(told, QStringList {"MsgNotAList:" + list});
    }

    // A list of files that are gone adds no row, so the added count alone would stand still.
    void aListShowsItsProgressEntryByEntry()
    {
        test::TestDir dir;
        const QString list = dir.createFile("list.txt",
            dir.filePath("gone1").toUtf8() + "\n" + dir.createFile("here").toUtf8() + "\ngone2\n");
        FileListStore store;
        std::vector<std::pair<qsizetype, qsizetype>> progress;
        IntakeHooks hooks;
        hooks.showListProgress = [&](qsizetype done, qsizetype total) { progress.emplace_back(done, total); };
        FileIntake(store, hooks).openListFile(list);
        // The total is known from the first call, and the two missing files move the progress on
        // just as the existing one does.
        const std::vector<std::pair<qsizetype, qsizetype>> expected {{1, 3}, {2, 3}, {3, 3}};
        QCOMPARE(progress, expected);
        QCOMPARE(store.rowCount(), 1);
    }

    // The intake yields at every hundredth call. The hook sets the cancel there, so 100 of the 150
    // files are listed, and the preview is still refreshed for them.
    void cancelStopsAListAfterTheEntryBeingAdded()
    {
        test::TestDir dir;
        QByteArray content;
        for (int i = 0; i < 150; ++i)
            content += dir.createFile(QString("f%1").arg(i)).toUtf8() + '\n';
        const QString list = dir.createFile("list.m3u", content);
        FileListStore store;
        int yields = 0;
        int refreshes = 0;
        bool cancel = false;
        IntakeHooks hooks;
        hooks.yieldToEvents = [&] {
            ++yields;
            cancel = true;
        };
        hooks.cancelled = [&] { return cancel; };
        hooks.refreshPreview = [&] { ++refreshes; };
        FileIntake intake(store, hooks);
        intake.openListFile(list);
        QCOMPARE(yields, 1);
        QCOMPARE(store.rowCount(), 100);
        QCOMPARE(refreshes, 1);
        // The next intake is not affected; the call counter runs on across intakes.
        intake.setHooks({});
        QVERIFY(!intake.addPathsToList({dir.filePath("f120"), dir.filePath("f140")}));
        QCOMPARE(store.rowCount(), 102);
        QCOMPARE(intake.callCount(), quint64(102));
    }

    // Folders that a caller's walk passes count as the files it adds do, so a walk through
    // folders holding nothing to add still yields now and then.
    void foldersPassedCountTowardsTheYield()
    {
        FileListStore store;
        int yields = 0;
        IntakeHooks hooks;
        hooks.yieldToEvents = [&] { ++yields; };
        FileIntake intake(store, hooks);
        // The first hundred folders bring one yield and the other 99 stop just short of the
        // second.
        for (int i = 0; i < 199; ++i)
            intake.passFolder();
        QCOMPARE(yields, 1);
        // The empty path adds no row but counts as call 200, which shows that folders and files
        // share one counter.
        intake.addFileToList(QString());
        QCOMPARE(yields, 2);
        QCOMPARE(store.rowCount(), 0);
    }

    // The cancel comes at the hundredth file of the dropped folder. The folder is still completed
    // to 120 rows, and the path after it is left out; the true result tells the caller that the
    // intake was cut short.
    void cancelLetsADroppedFolderFinishFirst()
    {
        test::TestDir dir;
        for (int i = 0; i < 120; ++i)
            dir.createFile(QString("drop/f%1").arg(i));
        const QString single = dir.createFile("single.txt");
        FileListStore store;
        bool cancel = false;
        IntakeHooks hooks;
        hooks.yieldToEvents = [&] { cancel = true; };
        hooks.cancelled = [&] { return cancel; };
        FileIntake intake(store, hooks);
        QVERIFY(intake.addPathsToList({dir.filePath("drop"), single}));
        QCOMPARE(store.rowCount(), 120);
        QVERIFY(!store.contains(single));
    }
};

// This main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestFileIntake)
#include "test_file_intake.moc"
